#include "Totals.h"

#include "backoffice/TextFormats.h"

#include <algorithm>
#include <cmath>

namespace tillora {

Totals Totals::of(const std::vector<CartLine>& lines, double orderDiscountPercent, double taxRate) {
    Totals totals;
    // What each line shows is what it charges; a line without a price counts 0.
    for (const CartLine& line : lines)
        totals.subtotal += lineAmount(line);
    totals.discountTotal = orderDiscountPercent != 0 ? totals.subtotal * orderDiscountPercent / 100 : 0;
    totals.taxTotal = (totals.subtotal - totals.discountTotal) * taxRate;
    totals.total = totals.subtotal - totals.discountTotal + totals.taxTotal;
    return totals;
}

// The total keeps full precision (it is posted so); what the cashier reads, types and counts is
// the total to the cent.
double Totals::changeFor(double cashGiven) const {
    return static_cast<double>(std::max(0LL, cents(cashGiven) - cents(total))) / 100;
}

bool Totals::paidBy(double cashGiven) const {
    return cashGiven >= shownAmount(total);
}

double Totals::wholeCashToOffer() const {
    return std::ceil(shownAmount(total));
}

} // namespace tillora
