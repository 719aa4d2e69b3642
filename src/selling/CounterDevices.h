#pragma once

#include "platform/ReceiptPrinter.h"

#include <QCoroTask>

namespace tillora {

// The lane's drawer and printer as the shift's drawer events and reports use them.
class CounterDevices {
public:
    virtual ~CounterDevices() = default;
    // Opens the cash drawer; false when the lane has none or it did not open (the cashier is told).
    [[nodiscard]] virtual QCoro::Task<bool> openDrawer() = 0;
    // Prints on the lane's printer; the cashier is told how it went. Without a printer, nothing.
    virtual void printDocument(ReceiptDocument document) = 0;
};

} // namespace tillora
