#pragma once

#include <string>

namespace tillora {

// A value passed on exactly as it was received (an id that may be a number or a text, a status,
// a staff record), held as its compact JSON text so that only the codecs read JSON.
struct Verbatim {
    std::string json;

    [[nodiscard]] bool isNull() const { return json.empty() || json == "null"; }
    friend bool operator==(const Verbatim&, const Verbatim&) = default;
};

} // namespace tillora
