#include "Cart.h"

#include "platform/Clock.h"
#include "platform/Random.h"

#include <algorithm>

namespace tillora {

std::string newCartId(const Clock& clock, Random& random) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix.push_back(digits[std::min(35, static_cast<int>(random.fraction() * 36))]);
    return "cart-" + std::to_string(clock.nowMs()) + "-" + suffix;
}

double lineAmount(const CartLine& line) {
    const double gross = line.product.salePrice.value_or(0) * line.quantity;
    return std::max(0.0, gross - std::max(0.0, line.discount.value_or(0)));
}

Cart newCart(const Clock& clock, Random& random) {
    Cart cart;
    cart.id = newCartId(clock, random);
    return cart;
}

} // namespace tillora
