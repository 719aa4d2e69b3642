#pragma once

#include "Receipt.h"
#include "ShiftStats.h"
#include "backoffice/Sale.h"
#include "platform/JournalRecord.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// How selling's records are written in the local store's values.

// The running totals an older lane kept; members that are missing or not numbers read as 0.
// Nothing for text that is not a JSON object.
[[nodiscard]] std::optional<ShiftStats> shiftStatsFromText(std::string_view text);

// Sales a checkout is posting, in the order they were held. Nothing for text that is not a JSON
// object; entries that are not sales are left out.
struct HeldSale {
    std::string key;
    Sale sale;
};
[[nodiscard]] std::optional<std::vector<HeldSale>> heldSalesFromText(std::string_view text);
[[nodiscard]] std::string heldSalesText(const std::vector<HeldSale>& held);

// A queue of an earlier version: one list, with the back office's answers by transaction id
// beside it. Each sale is moved over member for member as it was. Nothing for a list that cannot
// be read.
struct EarlierQueuedSale {
    std::string key; // its transaction id
    std::string text;
    std::string answer;
};
struct EarlierQueue {
    std::vector<EarlierQueuedSale> sales;
    bool skippedEntries = false; // some entries were not sales
};
[[nodiscard]] std::optional<EarlierQueue> earlierQueueFromText(std::string_view list,
                                                               std::string_view answers);

// A confirmed sale whose receipt the cashier has not yet been shown, with when it was confirmed.
// Nothing for text that is not such a record.
struct UnshownSale {
    Receipt receipt;
    qint64 confirmedAtMs = 0;
    std::string transactionId; // empty in records kept before it was
    bool counted = false;      // already in the shift: a start after a stop must not count it again
};
[[nodiscard]] std::optional<UnshownSale> unshownSaleFromText(std::string_view text);
[[nodiscard]] std::string unshownSaleText(const UnshownSale& unshown);

// One sale of the lane's journal: its receipt as printed, and when it was confirmed.
struct JournalEntry {
    Receipt receipt;
    qint64 atMs = 0;
};
[[nodiscard]] std::optional<JournalEntry> journalEntryFromText(std::string_view text);
[[nodiscard]] std::string journalEntryText(const JournalEntry& entry);
// The entry as the journal keeps it, with what it is searched by.
[[nodiscard]] JournalRecord journalRecordOf(const JournalEntry& entry);

} // namespace tillora
