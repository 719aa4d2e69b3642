#pragma once

#include "backoffice/Product.h"
#include "backoffice/ScannedLabel.h"

#include <optional>

#include <string>
#include <vector>

namespace tillora {

class Clock;
class Random;

// What a scale's label sold: one pack at the label's price, or a weight at the product's price per
// kg. Stock of a weighed product is counted in kg; a priced pack takes one unit.
struct ScaleSale {
    std::string label; // the label's 13 digits
    std::optional<double> weightKg;
    std::optional<double> labelPrice;

    friend bool operator==(const ScaleSale&, const ScaleSale&) = default;
};

// One basket line: the product as it stood when the line was made, with its quantity and the
// line discount (an amount; none while its field is empty, which counts as 0). A line from a
// scale's label stands alone with a quantity of 1: each label is its own line.
struct CartLine {
    Product product;
    int quantity = 1;
    std::optional<double> discount;
    std::optional<ScaleSale> scale;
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

// The price of one unit of the line (of one kg for a weighed line), and how many it holds (the
// weight for a weighed line): the numbers a sale posts.
[[nodiscard]] double unitPrice(const CartLine& line);
[[nodiscard]] double lineUnits(const CartLine& line);
// What a line costs before its discount.
[[nodiscard]] double lineGross(const CartLine& line);

// What a line charges: its gross less its discount, never below 0. A discount below 0 is
// none: it never adds to what the customer pays.
[[nodiscard]] double lineAmount(const CartLine& line);

// "cart-" + now in ms + "-" + six random base-36 characters.
[[nodiscard]] std::string newCartId(const Clock& clock, Random& random);
[[nodiscard]] Cart newCart(const Clock& clock, Random& random);

} // namespace tillora
