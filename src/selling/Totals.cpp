#include "Totals.h"

#include <algorithm>

namespace tillora {

Totals Totals::of(const std::vector<CartLine>& lines, double orderDiscountPercent, double taxRate) {
    Totals totals;
    for (const CartLine& line : lines)
        // A line without a price counts 0, not as a poisoned total.
        totals.subtotal += line.product.salePrice.value_or(0) * line.quantity;
    totals.discountTotal = orderDiscountPercent != 0 ? totals.subtotal * orderDiscountPercent / 100 : 0;
    totals.taxTotal = (totals.subtotal - totals.discountTotal) * taxRate;
    totals.total = totals.subtotal - totals.discountTotal + totals.taxTotal;
    return totals;
}

double Totals::changeFor(double cashGiven) const {
    return std::max(0.0, cashGiven - total);
}

} // namespace tillora
