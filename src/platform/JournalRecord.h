#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace tillora {

// One sale of this lane's journal as the store keeps it: the packed entry, with what the journal
// is searched and ordered by beside it.
struct JournalRecord {
    std::string transactionId; // one record per transaction id
    std::string receiptNumber;
    std::int64_t atMs = 0;
    std::int64_t totalCents = 0;
    std::string value;
    std::string refundOf; // a refund's original sale's transaction id; empty for a sale

    friend bool operator==(const JournalRecord&, const JournalRecord&) = default;
};

// The journal's order: newest first, and of two in one millisecond the later number first.
[[nodiscard]] inline bool newerInJournal(const JournalRecord& a, const JournalRecord& b) {
    return std::tie(a.atMs, a.receiptNumber) > std::tie(b.atMs, b.receiptNumber);
}

// Which records a journal read gives, newest first: those in [fromMs, toMs) that match every
// criterion set. A prefix matches the start of a receipt number or of a transaction id.
struct JournalQuery {
    std::int64_t fromMs = 0;
    std::int64_t toMs = INT64_MAX;
    std::optional<std::int64_t> totalCents;
    std::string receiptPrefix;
    std::string transactionPrefix;
    std::string refundOf; // only the refunds of this sale, when set
    std::int64_t offset = 0;
    std::int64_t limit = 100;
};

// A change to the journal made with another change to the store: a record added (a second add of
// the same transaction id keeps the first) or one taken out.
struct JournalEdit {
    std::optional<JournalRecord> add;
    std::string removeTransactionId;
};

} // namespace tillora
