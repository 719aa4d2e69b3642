/*
 * Turns what a checkout gathered into the Sale that is sent and stored, copying totals as given
 * rather than adding the lines up again.
 */
#include "SalePayload.h"

namespace tillora {
namespace {

// An empty customer field becomes an absent one, so the sale never carries an empty string for it.
std::optional<std::string> textOrNothing(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
}

SaleLine saleLine(const CartLine& line) {
    return SaleLine{line.product.id, lineUnits(line), unitPrice(line), line.discount.value_or(0), {}};
}

} // namespace

Sale buildSale(const SaleInputs& inputs) {
    Sale sale;
    sale.transactionId = inputs.transactionId;
    // A chosen staff member without an id or client id gets the verbatim text null; with nobody
    // chosen, both fields keep Sale's own defaults.
    if (inputs.staff) {
        sale.userId = inputs.staff->id.value_or(Verbatim{"null"});
        sale.clientId = inputs.staff->clientId.value_or(Verbatim{"null"});
    }
    sale.paymentMethod = inputs.paymentMethod.toStdString();
    for (const CartLine& line : inputs.lines)
        sale.lines.push_back(saleLine(line));
    sale.labels = inputs.scannedLabels;
    sale.subtotal = inputs.totals.subtotal;
    sale.discountTotal = inputs.totals.discountTotal;
    sale.total = inputs.totals.total;
    sale.customerName = textOrNothing(inputs.customerName);
    sale.customerPhone = textOrNothing(inputs.customerPhone);
    sale.customerEmail = textOrNothing(inputs.customerEmail);
    return sale;
}

} // namespace tillora
