#include "ShiftCodec.h"

#include "backoffice/Json.h"
#include "backoffice/TextFormats.h"

#include <QDateTime>

namespace tillora {
namespace {

// Goes through double, so a fraction is cut toward zero: 12.7 reads as 12 and -12.7 as -12. A
// stored 1e300 stops at Limit.
std::int64_t wholeOr0(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number())
        return 0;
    const double value = it->get<double>();
    // Saturated as amounts are, so no stored figure converts out of range.
    constexpr double Limit = 9007199254740992.0;
    return static_cast<std::int64_t>(std::clamp(value, -Limit, Limit));
}

double numberOr0(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::string textOf(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns a reference to avoid copying the array. The fallback is static so that this reference
// stays valid after the return; a found array lives only as long as record does.
const Json& listOf(const Json& record, const char* key) {
    static const Json empty = Json::array();
    const auto it = record.find(key);
    return it != record.end() && it->is_array() ? *it : empty;
}

// Qt writes plain local time in ISO form without an offset, so the time is first given the offset
// that held at that moment, daylight saving included. With a local offset of one hour, ms 0 gives
// 1970-01-01T01:00:00+01:00.
std::string localTimeText(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toOffsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc())
        .toString(Qt::ISODate)
        .toStdString();
}

Json takingsJson(const Takings& takings) {
    return Json{{"sales", takings.sales},
                {"items", numberJson(takings.items)},
                {"cash_cents", takings.cash},
                {"card_cents", takings.card},
                {"digital_cents", takings.digital}};
}

Takings takingsFrom(const Json& record) {
    Takings takings;
    // Anything but an object gives zero takings, so callers can pass a member without checking its
    // type.
    if (!record.is_object())
        return takings;
    takings.sales = wholeOr0(record, "sales");
    takings.items = numberOr0(record, "items");
    takings.cash = wholeOr0(record, "cash_cents");
    takings.card = wholeOr0(record, "card_cents");
    takings.digital = wholeOr0(record, "digital_cents");
    return takings;
}

Json movementJson(const CashMovement& movement) {
    return Json{{"kind", movement.kind == CashMovement::Kind::In ? "in" : "out"},
                {"amount_cents", movement.amount},
                {"reason", movement.reason},
                {"staff", movement.staff},
                {"at_ms", movement.atMs},
                {"at", localTimeText(movement.atMs)}};
}

CashMovement movementFrom(const Json& record) {
    CashMovement movement;
    // Only the exact text "out" means cash taken out; a missing or different kind reads as cash
    // in.
    movement.kind = textOf(record, "kind") == "out" ? CashMovement::Kind::Out : CashMovement::Kind::In;
    movement.amount = wholeOr0(record, "amount_cents");
    movement.reason = textOf(record, "reason");
    movement.staff = textOf(record, "staff");
    movement.atMs = wholeOr0(record, "at_ms");
    return movement;
}

} // namespace

std::string shiftText(const Shift& shift) {
    Json movements = Json::array();
    for (const CashMovement& movement : shift.movements)
        movements.push_back(movementJson(movement));
    Json cashiers = Json::array();
    for (const CashierShare& share : shift.byCashier)
        cashiers.push_back(Json{
            {"staff", share.staff}, {"takings", takingsJson(share.takings)}, {"no_sales", share.noSales}});
    Json record{{"id", shift.id},
                {"opened_at_ms", shift.openedAtMs},
                {"opened_at", localTimeText(shift.openedAtMs)},
                {"opened_by", shift.openedBy},
                {"opening_float_cents", shift.openingFloat},
                {"takings", takingsJson(shift.takings)},
                {"no_sales", shift.noSales},
                {"reprints", shift.reprints},
                {"refunds", takingsJson(shift.refunds)},
                {"refunds_without_receipt", takingsJson(shift.refundsWithoutReceipt)},
                {"movements", std::move(movements)},
                {"cashiers", std::move(cashiers)},
                {"recent_sales", shift.recentSales}};
    if (shift.closedAtMs) {
        record["closed_at_ms"] = *shift.closedAtMs;
        record["closed_at"] = localTimeText(*shift.closedAtMs);
        record["closed_by"] = shift.closedBy;
    }
    if (shift.counted) {
        record["counted_cents"] = *shift.counted;
        record["expected_cents"] = shift.expectedCash();
        record["difference_cents"] = *shift.difference();
    }
    return dumpJson(record);
}

std::optional<Shift> shiftFromText(std::string_view text) {
    const auto record = parseJson(text);
    if (!record || !record->is_object() || !record->contains("id"))
        return std::nullopt;
    Shift shift;
    shift.id = textOf(*record, "id");
    shift.openedAtMs = wholeOr0(*record, "opened_at_ms");
    shift.openedBy = textOf(*record, "opened_by");
    shift.openingFloat = wholeOr0(*record, "opening_float_cents");
    if (const auto it = record->find("takings"); it != record->end())
        shift.takings = takingsFrom(*it);
    shift.noSales = wholeOr0(*record, "no_sales");
    shift.reprints = wholeOr0(*record, "reprints");
    if (const auto refunds = record->find("refunds"); refunds != record->end() && refunds->is_object())
        shift.refunds = takingsFrom(*refunds);
    if (const auto refunds = record->find("refunds_without_receipt");
        refunds != record->end() && refunds->is_object())
        shift.refundsWithoutReceipt = takingsFrom(*refunds);
    for (const Json& movement : listOf(*record, "movements"))
        if (movement.is_object())
            shift.movements.push_back(movementFrom(movement));
    for (const Json& share : listOf(*record, "cashiers"))
        if (share.is_object())
            shift.byCashier.push_back(CashierShare{
                textOf(share, "staff"), share.contains("takings") ? takingsFrom(share["takings"]) : Takings{},
                wholeOr0(share, "no_sales")});
    for (const Json& sale : listOf(*record, "recent_sales"))
        if (sale.is_string())
            shift.recentSales.push_back(sale.get<std::string>());
    if (record->contains("closed_at_ms")) {
        shift.closedAtMs = wholeOr0(*record, "closed_at_ms");
        shift.closedBy = textOf(*record, "closed_by");
    }
    if (record->contains("counted_cents"))
        shift.counted = wholeOr0(*record, "counted_cents");
    return shift;
}

Shift shiftFromRunningTotals(const ShiftStats& stats, std::string id, std::int64_t nowMs) {
    const QDateTime started =
        QDateTime::fromString(QString::fromStdString(stats.startTime), Qt::ISODateWithMs);
    // The old start time becomes the opening time: 2024-03-01T08:30:00.000Z gives 1709281800000.
    // When it does not parse, the shift opens at nowMs. No opener is named and the float is 0.
    Shift shift =
        Shift::opened(std::move(id), started.isValid() ? started.toMSecsSinceEpoch() : nowMs, {}, 0);
    shift.takings.sales = static_cast<long long>(stats.salesCount);
    // Items stay fractional, as units can be, while the money totals below go through cents().
    shift.takings.items = stats.itemsSold;
    shift.takings.cash = cents(stats.cashTotal);
    shift.takings.card = cents(stats.cardTotal);
    shift.takings.digital = cents(stats.digitalTotal);
    shift.noSales = static_cast<long long>(stats.noSaleOpenings);
    return shift;
}

} // namespace tillora
