#include "StoreCodec.h"

#include "backoffice/Json.h"
#include "backoffice/SaleCodec.h"

namespace tillora {
namespace {

double numberOr0(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

} // namespace

std::optional<ShiftStats> shiftStatsFromText(std::string_view text) {
    const auto record = parseJson(text);
    if (!record || !record->is_object())
        return std::nullopt;
    ShiftStats stats;
    stats.salesCount = numberOr0(*record, "salesCount");
    stats.totalRevenue = numberOr0(*record, "totalRevenue");
    stats.itemsSold = numberOr0(*record, "itemsSold");
    stats.avgSale = numberOr0(*record, "avgSale");
    stats.cashTotal = numberOr0(*record, "cashTotal");
    stats.cardTotal = numberOr0(*record, "cardTotal");
    stats.digitalTotal = numberOr0(*record, "digitalTotal");
    stats.noSaleOpenings = numberOr0(*record, "noSaleOpenings");
    if (const auto it = record->find("startTime"); it != record->end() && it->is_string())
        stats.startTime = it->get<std::string>();
    return stats;
}

std::string shiftStatsText(const ShiftStats& stats) {
    return dumpJson(Json{{"salesCount", numberJson(stats.salesCount)},
                         {"totalRevenue", numberJson(stats.totalRevenue)},
                         {"itemsSold", numberJson(stats.itemsSold)},
                         {"avgSale", numberJson(stats.avgSale)},
                         {"cashTotal", numberJson(stats.cashTotal)},
                         {"cardTotal", numberJson(stats.cardTotal)},
                         {"digitalTotal", numberJson(stats.digitalTotal)},
                         {"noSaleOpenings", numberJson(stats.noSaleOpenings)},
                         {"startTime", stats.startTime}});
}

std::optional<std::vector<HeldSale>> heldSalesFromText(std::string_view text) {
    const auto record = parseJson(text);
    if (!record || !record->is_object())
        return std::nullopt;
    std::vector<HeldSale> held;
    for (const auto& [key, value] : record->items())
        if (auto sale = saleFromJson(value))
            held.push_back(HeldSale{key, std::move(*sale)});
    return held;
}

std::string heldSalesText(const std::vector<HeldSale>& held) {
    Json record = Json::object();
    for (const HeldSale& entry : held)
        record[entry.key] = saleToJson(entry.sale);
    return dumpJson(record);
}

std::optional<EarlierQueue> earlierQueueFromText(std::string_view list, std::string_view answers) {
    const auto sales = parseJson(list);
    if (!sales || !sales->is_array())
        return std::nullopt;
    const auto answerRecord = parseJson(answers);
    EarlierQueue queue;
    for (const Json& entry : *sales) {
        const auto queued = queuedSaleFromJson(entry);
        if (!queued) {
            queue.skippedEntries = true;
            continue;
        }
        EarlierQueuedSale earlier{queued->sale.transactionId, dumpJson(entry), {}};
        if (answerRecord && answerRecord->is_object())
            if (const auto it = answerRecord->find(earlier.key); it != answerRecord->end() && it->is_string())
                earlier.answer = it->get<std::string>();
        queue.sales.push_back(std::move(earlier));
    }
    return queue;
}

} // namespace tillora
