#pragma once

#include "Cart.h"

#include <vector>

namespace tillora {

// The active basket's amounts at full precision. Line discounts are not part of them.
struct Totals {
    double subtotal = 0;
    double discountTotal = 0;
    double taxTotal = 0;
    double total = 0;

    [[nodiscard]] static Totals of(const std::vector<CartLine>& lines, double orderDiscountPercent,
                                   double taxRate);
    // Cash tendered less the total, never below 0.
    [[nodiscard]] double changeFor(double cashGiven) const;
};

} // namespace tillora
