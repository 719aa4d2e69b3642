/*
 * Turns the back office's JSON answers into typed records, and those records back into JSON text
 * or Qt variants. The answer readers look at the result's success and then lean on the record and
 * list readers, which keep the received value whole beside the few members they type. Writing back
 * starts from that whole value, so members that have no typed field survive the round trip. No
 * state is kept between calls.
 */
#include "SessionRecordCodec.h"

#include "JsonVariant.h"

#include <QVariantList>

namespace tillora {
namespace {

std::string textOf(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// A text is returned without JSON quotes while a number is dumped, which is what lets 5 and "5"
// compare equal. Null gives an empty text, distinct from the missing optional of an entry without
// the member.
std::string identifierText(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return dumpJson(numberJson(value.get<double>()));
    return value.is_null() ? std::string{} : dumpJson(value);
}

// Only the empty text, the number 0, false and null mean no client; the text "0" still counts as
// one.
bool isNoClient(const Json& value) {
    return value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
           (value.is_number() && value.get<double>() == 0) || (value.is_boolean() && !value.get<bool>());
}

} // namespace

SessionRecord sessionRecordFromJson(const Json& value) {
    SessionRecord record;
    // Taken before the object check, so a value that is not a record is still passed on whole,
    // with isObject false.
    record.whole = verbatimOf(value);
    record.isObject = value.is_object();
    if (!record.isObject)
        return record;
    // Unlike client_id below, an id that is present but null or 0 still fills the optional.
    if (const auto id = value.find("id"); id != value.end())
        record.id = verbatimOf(*id);
    if (const auto clientId = value.find("client_id"); clientId != value.end() && !isNoClient(*clientId))
        record.clientId = verbatimOf(*clientId);
    record.name = textOf(value, "name");
    record.email = textOf(value, "email");
    record.address = textOf(value, "address");
    record.phone = textOf(value, "phone");
    return record;
}

std::vector<SessionRecord> sessionListFromJson(const Json& value) {
    std::vector<SessionRecord> list;
    if (!value.is_array())
        return list;
    list.reserve(value.size());
    // Entries that are not objects are kept too, so the list has the same length and order as the
    // one received.
    for (const Json& entry : value)
        list.push_back(sessionRecordFromJson(entry));
    return list;
}

// Written from `whole` alone: a change made to a typed member such as `name` does not reach this
// text.
std::string sessionListText(const std::vector<SessionRecord>& list) {
    Json out = Json::array();
    for (const SessionRecord& record : list)
        out.push_back(valueOf(record.whole));
    return dumpJson(out);
}

QVariant toVariant(const Verbatim& value) {
    return toVariant(valueOf(value));
}

QVariant toVariant(const std::vector<SessionRecord>& list) {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const SessionRecord& record : list)
        out.append(toVariant(record.whole));
    return out;
}

// Entries that are not texts are dropped one by one, so ["sell", 3] gives just "sell".
std::vector<std::string> abilitiesFromJson(const Json& value) {
    std::vector<std::string> abilities;
    if (value.is_array())
        for (const Json& entry : value)
            if (entry.is_string())
                abilities.push_back(entry.get<std::string>());
    return abilities;
}

std::string abilitiesText(const std::vector<std::string>& abilities) {
    return dumpJson(Json(abilities));
}

Json scanCodeToJson(const ScanCode& code) {
    Json out = Json::object();
    out["raw"] = code.raw;
    // Both identifiers are written even when absent, as null, so the object has the same three
    // keys for every code.
    out["productUuid"] = code.productUuid ? Json(*code.productUuid) : Json(nullptr);
    out["labelUuid"] = code.labelUuid ? Json(*code.labelUuid) : Json(nullptr);
    return out;
}

std::optional<SignInAnswer> signInAnswerIn(const ApiResult& result) {
    const Json& data = result.member("data");
    if (!result.success() || !data.is_object())
        return std::nullopt;
    SignInAnswer answer;
    answer.token = textOf(data, "token");
    const auto user = data.find("user");
    // A missing user becomes a record whose isNull() holds; the sign-in is still answered, so
    // callers check the user and the token themselves.
    answer.user = sessionRecordFromJson(user != data.end() ? *user : Json(nullptr));
    // A missing or null list leaves the optional empty, while a value of another kind, such as a
    // text, sets it to an empty list.
    if (const auto abilities = data.find("abilities"); abilities != data.end() && !abilities->is_null())
        answer.abilities = abilitiesFromJson(*abilities);
    return answer;
}

ActivationAnswer activationAnswerIn(const ApiResult& result) {
    ActivationAnswer answer;
    const Json& success = result.member("success");
    // Needs an explicit false: an answer without a boolean `success` is not taken as a withdrawn
    // pairing.
    answer.pairingWithdrawn = success.is_boolean() && !success.get<bool>() && result.statusIs("pairing");
    answer.active = !answer.pairingWithdrawn && result.success() && result.statusIs("active");
    // When neither flag is set the answer is simply not active. The lists, client and name keep
    // their defaults, so read them only when `active` is true.
    if (!answer.active)
        return answer;
    answer.branches = sessionListFromJson(result.member("branches"));
    answer.stores = sessionListFromJson(result.member("stores"));
    answer.staffs = sessionListFromJson(result.member("staffs"));
    const Json& client = result.member("client");
    answer.client = verbatimOf(client.is_null() ? Json::object() : client);
    const Json& name = result.member("terminal_name");
    answer.terminalName =
        name.is_string() && !name.get<std::string>().empty() ? name.get<std::string>() : "Terminal";
    return answer;
}

std::optional<std::string> pairingKeyIn(const ApiResult& result) {
    const Json& key = result.member("key");
    if (result.success() && key.is_string() && !key.get<std::string>().empty())
        return key.get<std::string>();
    return std::nullopt;
}

std::optional<std::vector<DeviceSession>> deviceSessionsIn(const ApiResult& result) {
    const Json& data = result.member("data");
    // Null data means no list was carried, whereas data of another wrong kind gives an empty list
    // below.
    if (!result.success() || data.is_null())
        return std::nullopt;
    std::vector<DeviceSession> sessions;
    if (!data.is_array())
        return sessions;
    for (const Json& entry : data) {
        // An entry that is not an object stays in the list without identifiers, so it can be shown
        // but matches no id.
        DeviceSession session{std::nullopt, std::nullopt, verbatimOf(entry)};
        if (entry.is_object()) {
            if (const auto id = entry.find("id"); id != entry.end())
                session.idText = identifierText(*id);
            if (const auto tokenId = entry.find("token_id"); tokenId != entry.end())
                session.tokenIdText = identifierText(*tokenId);
        }
        sessions.push_back(std::move(session));
    }
    return sessions;
}

DeviceSession thisTerminalOnly(const std::optional<std::string>& name) {
    Json entry = Json::object();
    entry["id"] = "dev-1";
    entry["device_name"] = name ? Json(*name) : Json(nullptr);
    entry["is_current"] = true;
    entry["last_active"] = "Just now";
    entry["ip_address"] = "127.0.0.1";
    // The text id repeats the entry's "id", so comparing by idText and reading the shown record
    // agree.
    return DeviceSession{"dev-1", {}, verbatimOf(entry)};
}

QVariant toVariant(const std::vector<DeviceSession>& sessions) {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(sessions.size()));
    for (const DeviceSession& session : sessions)
        out.append(toVariant(session.whole));
    return out;
}

} // namespace tillora
