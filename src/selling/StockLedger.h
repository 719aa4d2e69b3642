#pragma once

#include <vector>

namespace tillora {

// Units of one product that a sale took.
struct SoldUnits {
    double id;
    double quantity;
};

// The stock the catalogue keeps, lowered by what is sold.
class StockLedger {
public:
    virtual ~StockLedger() = default;
    // The stored counts lowered and shown; false when the store could not be written.
    [[nodiscard]] virtual bool recordSold(const std::vector<SoldUnits>& sold) = 0;
};

} // namespace tillora
