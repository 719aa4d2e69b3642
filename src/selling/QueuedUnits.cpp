#include "QueuedUnits.h"

#include "ProductTable.h"

#include <algorithm>

namespace tillora {

void subtractQueuedUnits(ProductTable& products, const QueuedSaleUnits& queued) {
    std::map<double, double> taken;
    for (const auto& [transactionId, units] : queued)
        for (const SoldUnits& line : units)
            taken[line.id] += line.quantity;
    if (taken.empty())
        return;
    for (std::size_t row = 0; row < products.size(); ++row) {
        const auto id = products.id(row);
        const auto units = id ? taken.find(*id) : taken.end();
        if (units == taken.end())
            continue;
        products.setAvailableStock(row, std::max(0.0, products.availableStock(row) - units->second));
        // The first product with an id carries its sales, as look-ups by id take the first.
        taken.erase(units);
    }
}

} // namespace tillora
