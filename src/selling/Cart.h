#pragma once

#include "backoffice/Product.h"
#include "backoffice/ScannedLabel.h"

#include <optional>

#include <string>
#include <vector>

namespace tillora {

class Clock;
class Random;

// One basket line: the product as it stood when the line was made, with its quantity and the
// line discount (an amount; none while its field is empty, which counts as 0).
struct CartLine {
    Product product;
    int quantity = 1;
    std::optional<double> discount;
};

// One customer basket.
struct Cart {
    std::string id;
    std::optional<std::string> loyaltyCardUuid;
    std::string customerName;
    std::string customerPhone;
    std::string customerEmail;
    std::vector<CartLine> items;
    double discount = 0;
    std::vector<ScannedLabel> scannedLabels;
};

// What a line charges: price × quantity less its discount, never below 0. A discount below 0 is
// none: it never adds to what the customer pays.
[[nodiscard]] double lineAmount(const CartLine& line);

// "cart-" + now in ms + "-" + six random base-36 characters.
[[nodiscard]] std::string newCartId(const Clock& clock, Random& random);
[[nodiscard]] Cart newCart(const Clock& clock, Random& random);

} // namespace tillora
