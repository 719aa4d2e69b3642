#pragma once

#include "selling/Receipt.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tillora::testing {

// A receipt of `lines` lines, each two units at 12.50, paid by `method`; cash is tendered in the
// next whole hundred.
inline Receipt receiptOf(int lines, const QString& method, double discountTotal = 0) {
    Receipt receipt;
    receipt.id = QStringLiteral("REC-1");
    receipt.date = QStringLiteral("15 Dec 2026 10:00:00");
    receipt.cashier = QStringLiteral("Ada");
    receipt.customer = QStringLiteral("Walk-in Customer");
    for (int i = 0; i < lines; ++i) {
        CartLine line;
        line.product.name = "Item " + std::to_string(i + 1);
        line.product.salePrice = 12.5;
        line.quantity = 2;
        receipt.items.push_back(line);
    }
    receipt.totals = {25.0 * lines, discountTotal, 0, 25.0 * lines - discountTotal};
    receipt.paymentMethod = method;
    receipt.cashGiven = std::max(100.0, std::ceil(receipt.totals.total / 100) * 100);
    receipt.change = receipt.cashGiven - receipt.totals.total;
    return receipt;
}

} // namespace tillora::testing
