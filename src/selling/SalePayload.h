#pragma once

#include "Cart.h"
#include "Totals.h"

#include <QString>

namespace tillora {

// The body of one sale, members in the order the back office documents.
struct SaleInputs {
    std::string transactionId;
    Json staff; // the chosen staff record, or null
    QString paymentMethod;
    std::vector<CartLine> lines;
    Json scannedLabels;
    Totals totals;
    QString customerName;
    QString customerPhone;
    QString customerEmail;
};

[[nodiscard]] Json buildSalePayload(const SaleInputs& inputs);

} // namespace tillora
