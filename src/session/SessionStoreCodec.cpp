/*
 * Translates between the local store's text values and the session's records. Readers answer
 * missing or malformed text with nothing or a null record, leaving the caller to choose the
 * fallback. Staff verifiers share one JSON object keyed by e-mail: staffVerifierIn takes one entry
 * out and withStaffVerifier puts one in, keeping the others.
 */
#include "SessionStoreCodec.h"

#include "backoffice/SessionRecordCodec.h"

namespace tillora {
namespace {

// A stored "null" is not the same as no text: it parses to a JSON null, which storedList turns
// into nothing and storedAbilities passes on for decoding.
std::optional<Json> parsedValue(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return std::nullopt;
    return parseJson(*text);
}

std::optional<OfflineVerifier::Record> verifierFromJson(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    const auto email = value.find("email");
    const auto hash = value.find("hash");
    // The end checks must come before the iterators are dereferenced, and the type checks before
    // get, which throws on a value that is not a string.
    if (email == value.end() || hash == value.end() || !email->is_string() || !hash->is_string())
        return std::nullopt;
    return OfflineVerifier::Record{email->get<std::string>(), hash->get<std::string>()};
}

Json verifierToJson(const OfflineVerifier::Record& verifier) {
    return Json{{"email", verifier.email}, {"hash", verifier.hash}};
}

} // namespace

SessionRecord storedRecord(const std::optional<std::string>& text) {
    return sessionRecordFromJson(parsedValue(text).value_or(Json(nullptr)));
}

std::string recordText(const SessionRecord& record) {
    // A record that carries no JSON text is written as a JSON null, which storedRecord decodes
    // just as it does a missing value.
    return record.whole.json.empty() ? std::string("null") : record.whole.json;
}

std::optional<std::vector<SessionRecord>> storedList(const std::optional<std::string>& text) {
    const auto value = parsedValue(text);
    if (!value || value->is_null())
        return std::nullopt;
    return sessionListFromJson(*value);
}

std::optional<std::vector<std::string>> storedAbilities(const std::optional<std::string>& text) {
    const auto value = parsedValue(text);
    if (!value)
        return std::nullopt;
    return abilitiesFromJson(*value);
}

std::string verifierText(const OfflineVerifier::Record& verifier) {
    return dumpJson(verifierToJson(verifier));
}

std::optional<OfflineVerifier::Record> verifierFromText(std::string_view text) {
    const auto value = parseJson(text);
    return value ? verifierFromJson(*value) : std::nullopt;
}

std::optional<OfflineVerifier::Record> staffVerifierIn(std::string_view verifiers, const std::string& email) {
    const auto all = parseJson(verifiers);
    if (!all || !all->is_object())
        return std::nullopt;
    // The key is matched exactly, so the same address in other letter case finds no entry.
    const auto member = all->find(email);
    return member != all->end() ? verifierFromJson(*member) : std::nullopt;
}

std::string withStaffVerifier(std::string_view verifiers, const OfflineVerifier::Record& verifier) {
    auto all = parseJson(verifiers);
    // Indexing by e-mail would throw on an array or a number, so such a value gives way to an
    // empty object first.
    if (!all || !all->is_object())
        all = Json::object();
    (*all)[verifier.email] = verifierToJson(verifier);
    return dumpJson(*all);
}

std::optional<ThrottleRecord> throttleFromText(std::string_view text) {
    const auto record = parseJson(text);
    if (!record || !record->is_object())
        return std::nullopt;
    // An absent field becomes null here and then fails the type checks below, so a record with
    // only "failures" is refused as a whole.
    const Json failures = record->value("failures", Json());
    const Json last = record->value("last_failure_at", Json());
    // A count of 5.0 is refused because it is not stored as an integer; the time may be a fraction
    // and is cut to whole milliseconds.
    if (!failures.is_number_integer() || !last.is_number())
        return std::nullopt;
    return ThrottleRecord{failures.get<std::int64_t>(), last.get<std::int64_t>()};
}

std::string throttleText(const ThrottleRecord& record) {
    Json out = Json::object();
    out["failures"] = record.failures;
    out["last_failure_at"] = record.lastFailureAt;
    return dumpJson(out);
}

} // namespace tillora
