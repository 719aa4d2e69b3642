#pragma once

#include "Shift.h"
#include "platform/ReceiptPrinter.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace tillora {

// Sales still waiting to sync when a report is made: the shift's figures are the lane's, and the
// report says how many of them the back office does not hold yet.
struct WaitingSales {
    int count = 0;
    std::optional<std::int64_t> oldestAtMs;
};

// The shift's money as the screen and the reports write it.
[[nodiscard]] QString centsText(const QString& currency, Cents amount);
// "Over ₦5.00", "Short ₦3.00", "Even"; empty before the count.
[[nodiscard]] QString differenceText(const QString& currency, std::optional<Cents> difference);
// Local date and time, as the receipts write them.
[[nodiscard]] QString shiftTimeText(std::int64_t ms);
// "3 sales waiting to sync, the oldest from 14:02"; empty when none wait.
[[nodiscard]] QString waitingText(const WaitingSales& waiting);

// Ready texts of a shift for the screen: the figures, each cashier's share and the drawer.
[[nodiscard]] QVariantMap shiftFigures(const Shift& shift, const QString& currency);

// The X report (the shift stays open) or, for a closed shift, the Z report, as the till roll
// prints it.
[[nodiscard]] ReceiptDocument shiftReportDocument(const Shift& shift, const QString& storeName,
                                                  const QString& currency, const WaitingSales& waiting);
// The slip a cash in or cash out prints.
[[nodiscard]] ReceiptDocument cashSlipDocument(const CashMovement& movement, const QString& storeName,
                                               const QString& currency);

} // namespace tillora
