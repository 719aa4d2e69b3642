#pragma once

#include "StockLedger.h"

#include <map>
#include <string>
#include <vector>

namespace tillora {

class ProductTable;

// Sales still queued on this lane, by transaction id, with the units each took: sold here, and
// not yet in the back office's counts.
using QueuedSaleUnits = std::map<std::string, std::vector<SoldUnits>>;

class QueuedUnits {
public:
    virtual ~QueuedUnits() = default;
    [[nodiscard]] virtual QueuedSaleUnits queuedUnits() const = 0;
};

// A catalogue just loaded, less the units of the sales queued here (never below 0 a product): the
// back office counts a sale once it has taken it, and until then this lane must not sell its
// units twice.
void subtractQueuedUnits(ProductTable& products, const QueuedSaleUnits& queued);

} // namespace tillora
