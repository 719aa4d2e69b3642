#pragma once

#include "Verbatim.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace tillora {

// Records keep the member order they arrive with.
using Json = nlohmann::ordered_json;

// Parses JSON text; nothing for text that is not JSON or nests deeper than 256 levels. Never
// throws.
[[nodiscard]] std::optional<Json> parseJson(std::string_view text);

// Reads JSON text event by event into `reader`, making no value: false for a text parseJson
// refuses, or when the reader stops. Never throws.
[[nodiscard]] bool readJsonEvents(std::string_view text, nlohmann::json_sax<Json>& reader);

// A number as JavaScript writes it: whole values without a fraction (7, not 7.0).
[[nodiscard]] Json numberJson(double value);

// Compact JSON text, with invalid UTF-8 replaced rather than thrown on.
[[nodiscard]] std::string dumpJson(const Json& value);

// The members of a record the terminal does not read, as compact text (empty for none), and
// those members laid back over a record written again.
[[nodiscard]] std::string otherMembersText(const Json& rest);
void putOtherMembers(Json& out, const std::string& otherMembers);

[[nodiscard]] Verbatim verbatimOf(const Json& value);
// The value again; null for an empty or unreadable text.
[[nodiscard]] Json valueOf(const Verbatim& value);

} // namespace tillora
