#include "Shift.h"

#include <algorithm>

namespace tillora {

void Takings::add(Cents amount, double units, std::string_view method) {
    ++sales;
    items += units;
    // The match is exact: "Cash" with a capital would be added to digital.
    if (method == "cash")
        cash += amount;
    else if (method == "card")
        card += amount;
    else
        digital += amount;
}

Shift Shift::opened(std::string id, std::int64_t atMs, std::string staff, Cents openingFloat) {
    Shift shift;
    shift.id = std::move(id);
    shift.openedAtMs = atMs;
    shift.openedBy = std::move(staff);
    shift.openingFloat = openingFloat;
    return shift;
}

// Amounts are summed as stored and the kind alone decides the direction; expectedCash() subtracts
// what cashOut() returns.
Cents Shift::cashIn() const {
    Cents sum = 0;
    for (const CashMovement& movement : movements)
        sum += movement.kind == CashMovement::Kind::In ? movement.amount : 0;
    return sum;
}

Cents Shift::cashOut() const {
    Cents sum = 0;
    for (const CashMovement& movement : movements)
        sum += movement.kind == CashMovement::Kind::Out ? movement.amount : 0;
    return sum;
}

std::optional<Cents> Shift::difference() const {
    if (!counted)
        return std::nullopt;
    // With 10250 counted and 10000 expected this is 250, over; with 9900 counted it is -100,
    // short.
    return *counted - expectedCash();
}

// Finds the cashier's share or appends an empty one. The reference points into byCashier, so use
// it before anything else is added there.
CashierShare& Shift::shareOf(const std::string& staff) {
    const auto it = std::find_if(byCashier.begin(), byCashier.end(),
                                 [&staff](const CashierShare& share) { return share.staff == staff; });
    if (it != byCashier.end())
        return *it;
    byCashier.push_back(CashierShare{staff, {}, 0});
    return byCashier.back();
}

Shift Shift::withSale(Cents amount, double units, std::string_view method, const std::string& staff) const {
    Shift shift = *this;
    shift.takings.add(amount, units, method);
    shift.shareOf(staff).takings.add(amount, units, method);
    return shift;
}

bool Shift::counts(const std::string& transactionId) const {
    return std::find(recentSales.begin(), recentSales.end(), transactionId) != recentSales.end();
}

Shift Shift::withSaleOnce(const std::string& transactionId, Cents amount, double units,
                          std::string_view method, const std::string& staff) const {
    if (counts(transactionId))
        return *this;
    Shift shift = withSale(amount, units, method, staff);
    shift.rememberCounted(transactionId);
    return shift;
}

Shift Shift::withNoSale(const std::string& staff) const {
    Shift shift = *this;
    ++shift.noSales;
    ++shift.shareOf(staff).noSales;
    return shift;
}

Shift Shift::withRefundOnce(const std::string& transactionId, Cents amount, double units,
                            std::string_view method, RefundBasis basis) const {
    if (counts(transactionId))
        return *this;
    Shift shift = *this;
    shift.refunds.add(amount, units, method);
    if (basis == RefundBasis::NoReceipt)
        shift.refundsWithoutReceipt.add(amount, units, method);
    shift.rememberCounted(transactionId);
    return shift;
}

void Shift::rememberCounted(const std::string& transactionId) {
    recentSales.push_back(transactionId);
    if (recentSales.size() > RecentSalesKept)
        recentSales.erase(recentSales.begin());
}

Shift Shift::withReprint() const {
    Shift shift = *this;
    ++shift.reprints;
    return shift;
}

Shift Shift::withMovement(CashMovement movement) const {
    Shift shift = *this;
    shift.movements.push_back(std::move(movement));
    return shift;
}

Shift Shift::closed(Cents countedCash, std::string staff, std::int64_t atMs) const {
    Shift shift = *this;
    // Setting the count gives difference() a value; setting the closing time makes isOpen() false.
    shift.counted = countedCash;
    shift.closedBy = std::move(staff);
    shift.closedAtMs = atMs;
    return shift;
}

} // namespace tillora
