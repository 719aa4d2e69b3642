#pragma once

#include <map>

namespace tillora {

// Units of each product (by id) that open baskets hold. The catalogue shows every product's
// stored stock less these, whatever replaced its list.
class StockHolds {
public:
    virtual ~StockHolds() = default;
    [[nodiscard]] virtual std::map<double, double> heldUnits() const = 0;
};

} // namespace tillora
