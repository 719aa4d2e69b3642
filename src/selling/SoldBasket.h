#pragma once

#include "Cart.h"

#include <QString>

#include <string>
#include <vector>

namespace tillora {

// What one finished sale took from its basket, as it was frozen when the cashier confirmed it.
struct SoldBasket {
    std::string basketId;
    std::vector<CartLine> lines;
    std::vector<ScannedLabel> labels;
    QString customerName;
    QString customerPhone;
    QString customerEmail;
};

} // namespace tillora
