#pragma once

#include "ReceiptPrinter.h"

namespace tillora {

// The cash drawer wired to the receipt printer, opened by a printer command. The task ends with
// whether the printer took the command.
class CashDrawer {
public:
    virtual ~CashDrawer() = default;
    [[nodiscard]] virtual QCoro::Task<PrintOutcome> openDrawer() = 0;
};

} // namespace tillora
