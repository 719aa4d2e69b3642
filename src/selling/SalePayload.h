#pragma once

#include "Cart.h"
#include "Totals.h"
#include "backoffice/Sale.h"
#include "backoffice/SessionRecord.h"

#include <QString>

#include <optional>

namespace tillora {

// What a checkout knows of one sale.
struct SaleInputs {
    std::string transactionId;
    std::optional<StaffMember> staff; // the chosen staff member, if any
    QString paymentMethod;
    std::vector<CartLine> lines;
    std::vector<ScannedLabel> scannedLabels;
    Totals totals;
    QString customerName;
    QString customerPhone;
    QString customerEmail;
};

[[nodiscard]] Sale buildSale(const SaleInputs& inputs);

} // namespace tillora
