#pragma once

#include <string>
#include <string_view>

namespace tillora {

// Running totals since the terminal was first used; never reset.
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

    // These totals with one more sale: its total counts toward cash, card or (any other method)
    // digital.
    [[nodiscard]] ShiftStats withSale(double total, double units, std::string_view method) const;
    [[nodiscard]] ShiftStats withNoSale() const;
    bool operator==(const ShiftStats&) const = default;
};

} // namespace tillora
