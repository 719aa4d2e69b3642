#pragma once

#include "Cents.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// What one cashier, or the whole shift, took.
struct Takings {
    long long sales = 0;
    double items = 0;
    Cents cash = 0;
    Cents card = 0;
    Cents digital = 0; // every method that is neither cash nor card

    [[nodiscard]] Cents total() const { return cash + card + digital; }
    // One more sale of `amount` paid by `method` ("cash", "card", anything else is digital).
    void add(Cents amount, double units, std::string_view method);

    friend bool operator==(const Takings&, const Takings&) = default;
};

// Money put into the drawer or taken out of it without a sale.
struct CashMovement {
    enum class Kind { In, Out };
    Kind kind = Kind::In;
    Cents amount = 0;
    std::string reason;
    std::string staff;
    std::int64_t atMs = 0;

    friend bool operator==(const CashMovement&, const CashMovement&) = default;
};

struct CashierShare {
    std::string staff;
    Takings takings;
    long long noSales = 0;

    friend bool operator==(const CashierShare&, const CashierShare&) = default;
};

// One shift of this lane, from its opening float to the counted close. A change of cashier keeps
// the shift (one drawer, counted once) and each cashier's share is kept beside the whole.
struct Shift {
    std::string id;
    std::int64_t openedAtMs = 0;
    std::string openedBy;
    Cents openingFloat = 0;
    Takings takings;
    long long noSales = 0;
    long long reprints = 0;        // receipts printed again from the journal
    Takings refunds;               // money given back, by method: cash refunds leave the drawer
    Takings refundsWithoutReceipt; // of those, the ones a manager gave with no receipt to go by
    std::vector<CashMovement> movements;
    std::vector<CashierShare> byCashier;
    std::optional<std::int64_t> closedAtMs;
    std::string closedBy;
    std::optional<Cents> counted;
    // The last sales counted, by transaction id, newest last: a sale that a stop interrupted
    // before it was counted is counted at the next start, and never twice.
    std::vector<std::string> recentSales;

    [[nodiscard]] static Shift opened(std::string id, std::int64_t atMs, std::string staff,
                                      Cents openingFloat);

    [[nodiscard]] bool isOpen() const { return !closedAtMs; }
    [[nodiscard]] Cents cashIn() const;
    [[nodiscard]] Cents cashOut() const;
    // What the drawer should hold: the float, cash sales, cash in, less cash out.
    [[nodiscard]] Cents expectedCash() const {
        return openingFloat + takings.cash + cashIn() - cashOut() - refunds.cash;
    }
    // Counted less expected: over when above 0, short when below; none before the count.
    [[nodiscard]] std::optional<Cents> difference() const;

    [[nodiscard]] Shift withSale(Cents amount, double units, std::string_view method,
                                 const std::string& staff) const;
    // The same, once: a sale already counted leaves the shift as it is.
    [[nodiscard]] Shift withSaleOnce(const std::string& transactionId, Cents amount, double units,
                                     std::string_view method, const std::string& staff) const;
    [[nodiscard]] bool counts(const std::string& transactionId) const;
    // Remembers that `transactionId` is counted, forgetting the oldest past RecentSalesKept.
    void rememberCounted(const std::string& transactionId);
    [[nodiscard]] Shift withNoSale(const std::string& staff) const;
    [[nodiscard]] Shift withReprint() const;
    // A refund, once: one already counted leaves the shift as it is.
    enum class RefundBasis { Receipt, NoReceipt };
    [[nodiscard]] Shift withRefundOnce(const std::string& transactionId, Cents amount, double units,
                                       std::string_view method, RefundBasis basis) const;
    [[nodiscard]] Shift withMovement(CashMovement movement) const;
    [[nodiscard]] Shift closed(Cents countedCash, std::string staff, std::int64_t atMs) const;

    friend bool operator==(const Shift&, const Shift&) = default;

private:
    [[nodiscard]] CashierShare& shareOf(const std::string& staff);
    static constexpr std::size_t RecentSalesKept = 256;
};

} // namespace tillora
