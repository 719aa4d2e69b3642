#pragma once

#include "platform/JournalRecord.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tillora {

// What a cashier typed in the journal's search, as the reads that find it. `dayStartMs` and
// `dayEndMs` bound today, the day the journal lists; `lanePrefix` is this lane's receipt prefix.
//   ""                       today's sales
//   "14:32"                  today's sales confirmed in that minute
//   "42.50"                  today's sales of that total
//   "42"                     receipt 42 of this lane (LANE-000042), and today's sales of 42.00
//   "3FA2C91B-0000", "cart-1766…"  receipt numbers or transaction ids that begin so, any day kept
// Every query asks for at most `limit` records.
struct JournalDay {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};
[[nodiscard]] std::vector<JournalQuery> journalQueries(const QString& typed, JournalDay today,
                                                       const QString& lanePrefix, std::int64_t limit);

} // namespace tillora
