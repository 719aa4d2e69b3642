#include "OpenBasketsCodec.h"

#include "backoffice/Json.h"
#include "backoffice/ProductCodec.h"

namespace tillora {
namespace {

std::string textMember(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<double> numberMember(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_number() ? std::optional<double>(found->get<double>())
                                                       : std::nullopt;
}

Json scaleToJson(const ScaleSale& scale) {
    Json out = Json{{"label", scale.label}};
    if (scale.weightKg)
        out["weight_kg"] = numberJson(*scale.weightKg);
    if (scale.labelPrice)
        out["label_price"] = numberJson(*scale.labelPrice);
    return out;
}

Json lineToJson(const CartLine& line) {
    Json out = Json{{"product", productToJson(line.product)}, {"quantity", line.quantity}};
    if (line.discount)
        out["discount"] = numberJson(*line.discount);
    if (line.scale)
        out["scale"] = scaleToJson(*line.scale);
    return out;
}

std::optional<CartLine> lineFromJson(const Json& record) {
    if (!record.is_object())
        return std::nullopt;
    const auto product = record.find("product");
    const auto quantity = numberMember(record, "quantity");
    if (product == record.end() || !product->is_object() || !quantity || *quantity < 1 ||
        *quantity > 1'000'000 || *quantity != static_cast<double>(static_cast<int>(*quantity)))
        return std::nullopt;
    CartLine line;
    line.product = productFromJson(*product);
    line.quantity = static_cast<int>(*quantity);
    line.discount = numberMember(record, "discount");
    if (const auto scale = record.find("scale"); scale != record.end() && scale->is_object()) {
        ScaleSale sale;
        sale.label = textMember(*scale, "label");
        sale.weightKg = numberMember(*scale, "weight_kg");
        sale.labelPrice = numberMember(*scale, "label_price");
        line.scale = std::move(sale);
    }
    return line;
}

Json labelToJson(const ScannedLabel& label) {
    Json out = Json{{"uuid", label.uuid}, {"scanned_at", label.scannedAt}};
    if (label.id)
        out["id"] = valueOf(*label.id);
    if (label.status)
        out["status"] = valueOf(*label.status);
    if (label.productId)
        out["product_id"] = numberJson(*label.productId);
    return out;
}

std::optional<ScannedLabel> labelFromJson(const Json& record) {
    if (!record.is_object() || !record.contains("uuid") || !record["uuid"].is_string())
        return std::nullopt;
    ScannedLabel label;
    label.uuid = record["uuid"].get<std::string>();
    if (const auto at = numberMember(record, "scanned_at"))
        label.scannedAt = static_cast<std::int64_t>(*at);
    if (const auto id = record.find("id"); id != record.end())
        label.id = verbatimOf(*id);
    if (const auto status = record.find("status"); status != record.end())
        label.status = verbatimOf(*status);
    label.productId = numberMember(record, "product_id");
    return label;
}

Json cartToJson(const Cart& cart) {
    Json items = Json::array();
    for (const CartLine& line : cart.items)
        items.push_back(lineToJson(line));
    Json labels = Json::array();
    for (const ScannedLabel& label : cart.scannedLabels)
        labels.push_back(labelToJson(label));
    Json out = Json{{"id", cart.id},
                    {"customer_name", cart.customerName},
                    {"customer_phone", cart.customerPhone},
                    {"customer_email", cart.customerEmail},
                    {"discount", numberJson(cart.discount)},
                    {"items", std::move(items)},
                    {"scanned_labels", std::move(labels)}};
    if (cart.loyaltyCardUuid)
        out["loyalty_card_uuid"] = *cart.loyaltyCardUuid;
    return out;
}

std::optional<Cart> cartFromJson(const Json& record) {
    if (!record.is_object())
        return std::nullopt;
    Cart cart;
    cart.id = textMember(record, "id");
    if (cart.id.empty())
        return std::nullopt;
    cart.customerName = textMember(record, "customer_name");
    cart.customerPhone = textMember(record, "customer_phone");
    cart.customerEmail = textMember(record, "customer_email");
    cart.discount = numberMember(record, "discount").value_or(0);
    if (const auto loyalty = record.find("loyalty_card_uuid");
        loyalty != record.end() && loyalty->is_string())
        cart.loyaltyCardUuid = loyalty->get<std::string>();
    if (const auto items = record.find("items"); items != record.end() && items->is_array())
        for (const Json& entry : *items)
            if (auto line = lineFromJson(entry))
                cart.items.push_back(std::move(*line));
    if (const auto labels = record.find("scanned_labels"); labels != record.end() && labels->is_array())
        for (const Json& entry : *labels)
            if (auto label = labelFromJson(entry))
                cart.scannedLabels.push_back(std::move(*label));
    return cart;
}

} // namespace

std::string openBasketsText(const OpenBaskets& baskets) {
    Json carts = Json::array();
    for (const Cart& cart : baskets.carts)
        carts.push_back(cartToJson(cart));
    return dumpJson(
        Json{{"saved_at", baskets.savedAtMs}, {"active", baskets.active}, {"carts", std::move(carts)}});
}

std::optional<OpenBaskets> openBasketsFromText(std::string_view text) {
    const auto record = parseJson(text);
    if (!record || !record->is_object())
        return std::nullopt;
    const auto carts = record->find("carts");
    if (carts == record->end() || !carts->is_array())
        return std::nullopt;
    OpenBaskets baskets;
    baskets.savedAtMs = static_cast<std::int64_t>(numberMember(*record, "saved_at").value_or(0));
    for (const Json& entry : *carts)
        if (auto cart = cartFromJson(entry))
            baskets.carts.push_back(std::move(*cart));
    if (baskets.carts.empty())
        return std::nullopt;
    const double active = numberMember(*record, "active").value_or(0);
    baskets.active = active >= 0 && active < static_cast<double>(baskets.carts.size())
                         ? static_cast<std::size_t>(active)
                         : 0;
    return baskets;
}

} // namespace tillora
