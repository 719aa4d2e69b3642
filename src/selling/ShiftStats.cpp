/*
 * Works out a lane's running totals after one more sale or No Sale opening, returning a changed
 * copy and leaving the original untouched.
 */
#include "ShiftStats.h"

namespace tillora {
ShiftStats ShiftStats::withSale(double total, double units, std::string_view method) const {
    ShiftStats stats = *this;
    stats.salesCount += 1;
    stats.totalRevenue += total;
    stats.itemsSold += units;
    // Needs both sums raised first: 45.00 over 3 sales gives 15.00.
    stats.avgSale = stats.totalRevenue / stats.salesCount;
    if (method == "cash")
        stats.cashTotal += total;
    else if (method == "card")
        stats.cardTotal += total;
    else
        stats.digitalTotal += total;
    return stats;
}

ShiftStats ShiftStats::withNoSale() const {
    ShiftStats stats = *this;
    stats.noSaleOpenings += 1;
    return stats;
}

} // namespace tillora
