#pragma once

#include "backoffice/Sale.h"

#include <string>

namespace tillora {

// Where a checkout leaves a sale so that it cannot be lost: held while it is posted, queued when
// the back office did not take it.
class SaleOutbox {
public:
    virtual ~SaleOutbox() = default;
    // Kept durably until released; false when the store could not take it.
    [[nodiscard]] virtual bool holdInFlight(const Sale& sale) = 0;
    virtual void releaseInFlight(const Sale& sale) = 0;
    // Queued for the next run, with the back office's answer when it refused the sale.
    [[nodiscard]] virtual bool add_pending(const Sale& sale, const std::string& answer) = 0;
};

} // namespace tillora
