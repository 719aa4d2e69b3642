#pragma once

#include "backoffice/Json.h"
#include "backoffice/Product.h"

#include <string>
#include <vector>

namespace tillora {

class Clock;
class Random;

// One basket line: the product as it stood when the line was made, with its quantity and the
// line discount (an amount; an empty text counts as 0).
struct CartLine {
    Product product;
    int quantity = 1;
    Json discount = "";
};

// One customer basket.
struct Cart {
    std::string id;
    Json loyaltyCardUuid = nullptr;
    std::string customerName;
    std::string customerPhone;
    std::string customerEmail;
    std::vector<CartLine> items;
    double discount = 0;
    Json scannedLabels = Json::array();
    Json checkoutLabels = Json::array();
};

// "cart-" + now in ms + "-" + six random base-36 characters.
[[nodiscard]] std::string newCartId(const Clock& clock, Random& random);
[[nodiscard]] Cart newCart(const Clock& clock, Random& random);

} // namespace tillora
