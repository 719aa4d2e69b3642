#include "ShiftStats.h"

namespace tillora {
namespace {

double numberOr0(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

} // namespace

ShiftStats ShiftStats::fromJson(const Json& record) {
    ShiftStats stats;
    if (!record.is_object())
        return stats;
    stats.salesCount = numberOr0(record, "salesCount");
    stats.totalRevenue = numberOr0(record, "totalRevenue");
    stats.itemsSold = numberOr0(record, "itemsSold");
    stats.avgSale = numberOr0(record, "avgSale");
    stats.cashTotal = numberOr0(record, "cashTotal");
    stats.cardTotal = numberOr0(record, "cardTotal");
    stats.digitalTotal = numberOr0(record, "digitalTotal");
    if (const auto it = record.find("startTime"); it != record.end() && it->is_string())
        stats.startTime = it->get<std::string>();
    return stats;
}

Json ShiftStats::toJson() const {
    return Json{{"salesCount", numberJson(salesCount)},     {"totalRevenue", numberJson(totalRevenue)},
                {"itemsSold", numberJson(itemsSold)},       {"avgSale", numberJson(avgSale)},
                {"cashTotal", numberJson(cashTotal)},       {"cardTotal", numberJson(cardTotal)},
                {"digitalTotal", numberJson(digitalTotal)}, {"startTime", startTime}};
}

ShiftStats ShiftStats::withSale(double total, double units, std::string_view method) const {
    ShiftStats stats = *this;
    stats.salesCount += 1;
    stats.totalRevenue += total;
    stats.itemsSold += units;
    stats.avgSale = stats.totalRevenue / stats.salesCount;
    if (method == "cash")
        stats.cashTotal += total;
    else if (method == "card")
        stats.cardTotal += total;
    else
        stats.digitalTotal += total;
    return stats;
}

} // namespace tillora
