#include "Json.h"

#include <cmath>
#include <cstdint>

namespace tillora {

namespace {

// Deeper than any record the terminal reads, and far below what copying, printing or freeing a
// value (all recursive) can survive on the smallest main-thread stack.
constexpr int MaxDepth = 256;

// Whether the brackets outside strings ever nest deeper than MaxDepth. A text that is not JSON
// may pass; the parser refuses it after.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > MaxDepth)
                return true;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

} // namespace

std::optional<Json> parseJson(std::string_view text) {
    if (nestsTooDeep(text))
        return std::nullopt;
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool readJsonEvents(std::string_view text, nlohmann::json_sax<Json>& reader) {
    if (nestsTooDeep(text))
        return false;
    return Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, /*strict=*/true);
}

Json numberJson(double value) {
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    if (std::trunc(value) == value && std::fabs(value) <= exactLimit)
        return static_cast<std::int64_t>(value);
    return value;
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string otherMembersText(const Json& rest) {
    return rest.empty() ? std::string{} : dumpJson(rest);
}

void putOtherMembers(Json& out, const std::string& otherMembers) {
    if (otherMembers.empty())
        return;
    if (auto extra = parseJson(otherMembers); extra && extra->is_object())
        for (auto& [key, value] : extra->items())
            out[key] = value;
}

Verbatim verbatimOf(const Json& value) {
    return Verbatim{dumpJson(value)};
}

Json valueOf(const Verbatim& value) {
    return value.json.empty() ? Json(nullptr) : parseJson(value.json).value_or(Json(nullptr));
}

} // namespace tillora
