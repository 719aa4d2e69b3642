#pragma once

#include "Shift.h"
#include "ShiftStats.h"

#include <optional>
#include <string>
#include <string_view>

namespace tillora {

// A shift as the store keeps it. The times are kept in ms and, for people and later for the back
// office, as local time with its date and offset.
[[nodiscard]] std::string shiftText(const Shift& shift);
// Nothing when the text is no shift; a member missing or of another type reads as empty or 0.
[[nodiscard]] std::optional<Shift> shiftFromText(std::string_view text);

// The running totals kept before shifts existed, as the open shift they become: nothing a lane
// took is dropped on the way.
[[nodiscard]] Shift shiftFromRunningTotals(const ShiftStats& stats, std::string id, std::int64_t nowMs);

} // namespace tillora
