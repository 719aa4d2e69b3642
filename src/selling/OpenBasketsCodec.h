#pragma once

#include "Cart.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// The baskets open at the counter as the store keeps them between runs.
struct OpenBaskets {
    std::vector<Cart> carts;
    std::size_t active = 0;
    std::int64_t savedAtMs = 0;
};

[[nodiscard]] std::string openBasketsText(const OpenBaskets& baskets);
// Nothing for text that is not such a record; a line whose product cannot be read is left out.
[[nodiscard]] std::optional<OpenBaskets> openBasketsFromText(std::string_view text);

} // namespace tillora
