#pragma once

#include <string>

namespace tillora {

// The running totals an older lane kept from its first sale on, before it kept shifts: read once,
// as its open shift.
struct ShiftStats {
    double salesCount = 0;
    double totalRevenue = 0;
    double itemsSold = 0;
    double avgSale = 0;
    double cashTotal = 0;
    double cardTotal = 0;
    double digitalTotal = 0;
    // Times the cash drawer was opened without a sale ("No Sale").
    double noSaleOpenings = 0;
    std::string startTime;

    bool operator==(const ShiftStats&) const = default;
};

} // namespace tillora
