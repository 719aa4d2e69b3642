/*
 * Makes baskets with their ids and works out what a line charges, where a scale label's own price
 * or weight takes the place of the product's price or the line's quantity.
 */
#include "Cart.h"

#include "platform/Clock.h"
#include "platform/Random.h"

#include <algorithm>

namespace tillora {

std::string newCartId(const Clock& clock, Random& random) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    // A fraction of 0.5 gives index 18, the letter i; min keeps a fraction of 1 on index 35, the
    // last character.
    for (int i = 0; i < 6; ++i)
        suffix.push_back(digits[std::min(35, static_cast<int>(random.fraction() * 36))]);
    return "cart-" + std::to_string(clock.nowMs()) + "-" + suffix;
}

double unitPrice(const CartLine& line) {
    if (line.scale && line.scale->labelPrice)
        return *line.scale->labelPrice;
    return line.product.salePrice.value_or(0);
}

double lineUnits(const CartLine& line) {
    if (line.scale && line.scale->weightKg)
        return *line.scale->weightKg;
    return line.quantity;
}

double lineGross(const CartLine& line) {
    return unitPrice(line) * lineUnits(line);
}

double lineAmount(const CartLine& line) {
    return std::max(0.0, lineGross(line) - std::max(0.0, line.discount.value_or(0)));
}

Cart newCart(const Clock& clock, Random& random) {
    Cart cart;
    cart.id = newCartId(clock, random);
    return cart;
}

} // namespace tillora
