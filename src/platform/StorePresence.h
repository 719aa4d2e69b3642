#pragma once

#include <filesystem>
#include <string>

namespace tillora {

// A file beside the store says a store was here at an earlier start. Without it, a store deleted
// or truncated to nothing (its queued sales with it) would start as a new terminal in silence.
enum class StoreAbsence { None, Missing, Emptied };

[[nodiscard]] std::filesystem::path storePresenceMarker(const std::filesystem::path& storeFile);

// Read before the store is opened (opening makes a missing or empty file a new store).
[[nodiscard]] StoreAbsence storeAbsence(const std::filesystem::path& storeFile);

// Once the store has been opened for writing. False when the marker could not be written.
[[nodiscard]] bool rememberStore(const std::filesystem::path& storeFile);

// The start-up warning for a store found missing or emptied; empty for None.
[[nodiscard]] std::string storeAbsenceReport(StoreAbsence absence, const std::filesystem::path& storeFile);

} // namespace tillora
