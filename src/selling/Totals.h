#pragma once

#include "Cart.h"

#include <vector>

namespace tillora {

// A basket's amounts at full precision: the lines after their own discounts, then the order
// discount, then tax on what is left.
struct Totals {
    double subtotal = 0;
    double discountTotal = 0;
    double taxTotal = 0;
    double total = 0;

    [[nodiscard]] static Totals of(const std::vector<CartLine>& lines, double orderDiscountPercent,
                                   double taxRate);
    // Cash tendered less the total as the cashier sees both (to the cent), never below 0.
    [[nodiscard]] double changeFor(double cashGiven) const;
    // Whether cash pays the total shown: the shown total itself always does, a cent less never.
    [[nodiscard]] bool paidBy(double cashGiven) const;
    // The smallest whole amount not below the shown total, to pre-fill the cash field.
    [[nodiscard]] double wholeCashToOffer() const;
};

} // namespace tillora
