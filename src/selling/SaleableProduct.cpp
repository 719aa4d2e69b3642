/*
 * Checks a catalogue price and stock against their limits and returns the first reason found,
 * price before stock.
 */
#include "SaleableProduct.h"

#include <cmath>

namespace tillora {

std::optional<QString> unsellableReason(std::optional<double> price, double stock) {
    // Must come before the range checks: NaN compares false with both bounds and would pass them.
    if (price && !std::isfinite(*price))
        return QStringLiteral("its price is not a number");
    if (price && *price < 0)
        return QStringLiteral("its price is below zero");
    if (price && *price > MaxUnitPrice)
        return QStringLiteral("its price is above 1000000000");
    if (!std::isfinite(stock))
        return QStringLiteral("its stock is not a number");
    if (stock > MaxStockCount)
        return QStringLiteral("its stock is above 1000000000");
    return std::nullopt;
}

} // namespace tillora
