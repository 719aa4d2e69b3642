#pragma once

#include "CashDrawer.h"
#include "PrinterSetting.h"
#include "ReceiptPrinter.h"

#include <QByteArray>

#include <chrono>

namespace tillora {

// Prints receipts on an ESC/POS printer and opens the cash drawer wired to it. The bytes are made
// on the calling thread; the connection, the paper check and the writing run on a worker thread,
// each within its limit, so a printer that is off or stuck never holds the interface.
class EscPosPrinter final : public ReceiptPrinter, public CashDrawer {
public:
    struct Limits {
        std::chrono::milliseconds connect{5000};
        std::chrono::milliseconds job{10000};
        // A printer that does not answer the paper query in time is printed to anyway.
        std::chrono::milliseconds paperAnswer{1000};
    };

    explicit EscPosPrinter(PrinterSetting setting);
    EscPosPrinter(PrinterSetting setting, Limits limits);

    [[nodiscard]] QCoro::Task<PrintOutcome> print(ReceiptDocument receipt) override;
    [[nodiscard]] QCoro::Task<PrintOutcome> openDrawer() override;

    // Sends `bytes` before it returns; on a network printer it first asks whether there is paper
    // when `checkPaper` is set.
    [[nodiscard]] static PrintOutcome deliver(const PrinterSetting& setting, const Limits& limits,
                                              const QByteArray& bytes, bool checkPaper);

private:
    QCoro::Task<PrintOutcome> deliverOffThread(QByteArray bytes, bool checkPaper);

    PrinterSetting m_setting;
    Limits m_limits;
};

} // namespace tillora
