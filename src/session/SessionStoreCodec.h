#pragma once

#include "backoffice/SessionRecord.h"
#include "session/OfflineVerifier.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// How the session's records are written in the local store's values.

// A stored record; a null record when the text is missing, empty or does not parse.
[[nodiscard]] SessionRecord storedRecord(const std::optional<std::string>& text);
[[nodiscard]] std::string recordText(const SessionRecord& record);
// A stored list; nothing when missing, empty, unreadable or null.
[[nodiscard]] std::optional<std::vector<SessionRecord>> storedList(const std::optional<std::string>& text);

// Stored abilities; nothing when missing, empty or unreadable. A stored null grants nothing.
[[nodiscard]] std::optional<std::vector<std::string>> storedAbilities(const std::optional<std::string>& text);

[[nodiscard]] std::string verifierText(const OfflineVerifier::Record& verifier);
[[nodiscard]] std::optional<OfflineVerifier::Record> verifierFromText(std::string_view text);
// The verifiers of every staff member who signed in online here, by e-mail.
[[nodiscard]] std::optional<OfflineVerifier::Record> staffVerifierIn(std::string_view verifiers,
                                                                     const std::string& email);
// `verifiers` with this member's replaced; a record that cannot be read starts afresh.
[[nodiscard]] std::string withStaffVerifier(std::string_view verifiers,
                                            const OfflineVerifier::Record& verifier);

struct ThrottleRecord {
    std::int64_t failures = 0;
    std::int64_t lastFailureAt = 0;
};
// Nothing when the record cannot be read.
[[nodiscard]] std::optional<ThrottleRecord> throttleFromText(std::string_view text);
[[nodiscard]] std::string throttleText(const ThrottleRecord& record);

} // namespace tillora
