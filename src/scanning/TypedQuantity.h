#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tillora {

// "24*" or "24×" before a code: sell that many in one line.
struct TypedQuantity {
    static constexpr int Most = 9999;
    int units = 0;    // 0 when the number is not one from 1 to Most
    std::string code; // what follows the sign, trimmed; empty while the code is still to come
};

// The quantity in front of a typed code; nothing when the text does not begin with digits and a
// multiplication sign.
[[nodiscard]] std::optional<TypedQuantity> splitTypedQuantity(std::string_view typed);

} // namespace tillora
