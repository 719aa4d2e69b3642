#pragma once

#include "ApiResult.h"
#include "Json.h"
#include "ScanCodeRecord.h"
#include "SessionRecord.h"

#include <QVariant>

#include <optional>
#include <string>
#include <vector>

namespace tillora {

[[nodiscard]] SessionRecord sessionRecordFromJson(const Json& value);
// Entries of a list; nothing read from a value that is not one.
[[nodiscard]] std::vector<SessionRecord> sessionListFromJson(const Json& value);
[[nodiscard]] std::string sessionListText(const std::vector<SessionRecord>& list);
[[nodiscard]] QVariant toVariant(const Verbatim& value);
[[nodiscard]] QVariant toVariant(const std::vector<SessionRecord>& list);

// The abilities a session is granted; texts only, nothing from a value that is not a list.
[[nodiscard]] std::vector<std::string> abilitiesFromJson(const Json& value);
[[nodiscard]] std::string abilitiesText(const std::vector<std::string>& abilities);

// The pairing code as "/auth/register-device" takes it.
[[nodiscard]] Json scanCodeToJson(const ScanCode& code);

// What a successful sign-in answer opens: nothing when it is not a success with a `data` record.
struct SignInAnswer {
    std::string token; // empty when missing or not a text
    SessionRecord user;
    std::optional<std::vector<std::string>> abilities; // none when missing or null
};
[[nodiscard]] std::optional<SignInAnswer> signInAnswerIn(const ApiResult& result);

// An activation answer.
struct ActivationAnswer {
    bool pairingWithdrawn = false; // success false with status "pairing"
    bool active = false;           // success with status "active"
    std::vector<Branch> branches;
    std::vector<Store> stores;
    std::vector<StaffMember> staffs;
    Verbatim client{"{}"}; // the business record, an empty record when none
    std::string terminalName;
};
[[nodiscard]] ActivationAnswer activationAnswerIn(const ApiResult& result);

// The terminal token a successful pairing answer carries.
[[nodiscard]] std::optional<std::string> pairingKeyIn(const ApiResult& result);

// One device session of the devices dialog; identifiers compare as text, so 5 and "5" name the
// same one.
struct DeviceSession {
    std::optional<std::string> idText;
    std::optional<std::string> tokenIdText;
    Verbatim whole;
};
// The list a successful answer carries; nothing when it carries none.
[[nodiscard]] std::optional<std::vector<DeviceSession>> deviceSessionsIn(const ApiResult& result);
// This terminal alone, when the back office could not list the sessions.
[[nodiscard]] DeviceSession thisTerminalOnly(const std::optional<std::string>& name);
[[nodiscard]] QVariant toVariant(const std::vector<DeviceSession>& sessions);

} // namespace tillora
