#include "SalePayload.h"

#include <cmath>

namespace tillora {
namespace {

// A number, or 0 when it is not a finite one.
Json amount(double value) {
    return std::isfinite(value) ? numberJson(value) : Json(0);
}

Json textOrNull(const QString& text) {
    return text.isEmpty() ? Json(nullptr) : Json(text.toStdString());
}

// The staff record's client id, or null when it is missing, empty, 0 or false.
Json clientIdOf(const Json& staff) {
    const auto it = staff.find("client_id");
    if (it == staff.end() || it->is_null())
        return nullptr;
    const Json& value = *it;
    if ((value.is_string() && value.get<std::string>().empty()) ||
        (value.is_number() && value.get<double>() == 0) || (value.is_boolean() && !value.get<bool>()))
        return nullptr;
    return value;
}

Json saleLine(const CartLine& line) {
    Json entry = Json::object();
    entry["id"] = line.product.id ? numberJson(*line.product.id) : Json(nullptr);
    entry["quantity"] = line.quantity;
    entry["price"] = amount(line.product.salePrice.value_or(0));
    entry["discount"] = line.discount.is_number() ? amount(line.discount.get<double>()) : Json(0);
    return entry;
}

} // namespace

Json buildSalePayload(const SaleInputs& inputs) {
    Json payload = Json::object();
    payload["transaction_id"] = inputs.transactionId;
    if (inputs.staff.is_object()) {
        const auto id = inputs.staff.find("id");
        payload["user_id"] = id != inputs.staff.end() ? *id : Json(nullptr);
    }
    payload["client_id"] = inputs.staff.is_object() ? clientIdOf(inputs.staff) : Json(nullptr);
    payload["payment_method"] = inputs.paymentMethod.toStdString();
    payload["is_refund"] = false;
    Json products = Json::array();
    for (const CartLine& line : inputs.lines)
        products.push_back(saleLine(line));
    payload["products"] = std::move(products);
    payload["labels"] = inputs.scannedLabels.is_array() ? inputs.scannedLabels : Json::array();
    payload["subtotal"] = amount(inputs.totals.subtotal);
    payload["discount_total"] = amount(inputs.totals.discountTotal);
    payload["total"] = amount(inputs.totals.total);
    payload["customer_name"] = textOrNull(inputs.customerName);
    payload["customer_phone"] = textOrNull(inputs.customerPhone);
    payload["customer_email"] = textOrNull(inputs.customerEmail);
    payload["state"] = "fresh";
    return payload;
}

} // namespace tillora
