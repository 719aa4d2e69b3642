/*
 * Reads catalogue records from JSON into typed products and writes them back. Reading works on a
 * private copy of the record: a helper that finds a member of the expected type stores it and
 * erases it from the copy, so what remains at the end is what was not understood, and that is kept
 * as text. Writing goes the other way, typed members first and the kept text last. Labels and sale
 * units follow the same scheme one level down, with leftovers of their own.
 */
#include "Product.h"

namespace tillora {
namespace {

// Moves `key` out of `rest` into `target` when it has the expected type.
bool takeText(Json& rest, const char* key, std::string& target) {
    auto it = rest.find(key);
    if (it == rest.end() || !it->is_string())
        return false;
    // The value is copied out before the erase, which invalidates `it`.
    target = it->get<std::string>();
    rest.erase(key);
    return true;
}

// Goes through a temporary so that an absent or mistyped member leaves the optional untouched,
// while an empty text still sets it.
void takeText(Json& rest, const char* key, std::optional<std::string>& target) {
    std::string value;
    if (takeText(rest, key, value))
        target = std::move(value);
}

bool takeNumber(Json& rest, const char* key, double& target) {
    auto it = rest.find(key);
    if (it == rest.end() || !it->is_number())
        return false;
    target = it->get<double>();
    rest.erase(key);
    return true;
}

void takeNumber(Json& rest, const char* key, std::optional<double>& target) {
    double value = 0;
    if (takeNumber(rest, key, value))
        target = value;
}

// An empty text stands for no leftovers, which spares a "{}" per record and lets putRemainder
// return early.
std::string remainder(const Json& rest) { return rest.empty() ? std::string{} : dumpJson(rest); }

// Must run after the typed members are set, because its assignments replace them. A record with
// "available_stock": "12" reads as stock 0 and keeps that member as a leftover; writing puts 0
// first, then the text "12" over it. Text that does not parse to an object adds nothing.
void putRemainder(Json& out, const std::string& otherMembers) {
    if (otherMembers.empty())
        return;
    if (auto extra = parseJson(otherMembers); extra && extra->is_object())
        for (auto& [key, value] : extra->items())
            out[key] = value;
}

// `id` and `status` are taken whatever their type, so they do not reach the leftovers; a `uuid`
// that is not a text does.
ProductLabel labelFromJson(const Json& record) {
    ProductLabel label;
    Json rest = record;
    if (auto it = rest.find("id"); it != rest.end()) {
        label.id = *it;
        rest.erase("id");
    }
    takeText(rest, "uuid", label.uuid);
    if (auto it = rest.find("status"); it != rest.end()) {
        label.status = *it;
        rest.erase("status");
    }
    label.otherMembers = remainder(rest);
    return label;
}

Json labelToJson(const ProductLabel& label) {
    Json out = Json::object();
    if (label.id)
        out["id"] = *label.id;
    out["uuid"] = label.uuid;
    if (label.status)
        out["status"] = *label.status;
    putRemainder(out, label.otherMembers);
    return out;
}

SaleUnit saleUnitFromJson(const Json& record) {
    SaleUnit unit;
    Json rest = record;
    takeText(rest, "code", unit.code);
    takeText(rest, "label", unit.label);
    takeNumber(rest, "quantity", unit.quantity);
    unit.otherMembers = remainder(rest);
    return unit;
}

Json saleUnitToJson(const SaleUnit& unit) {
    Json out = {{"code", unit.code}, {"label", unit.label}, {"quantity", numberJson(unit.quantity)}};
    putRemainder(out, unit.otherMembers);
    return out;
}

// Gives nothing for a missing or non-array member, which then stays in `rest`, but an empty list
// for `[]`, so toJson can tell the two apart. Entries that are not objects are left out: `[{}, 5]`
// gives one item.
template <typename T, typename Read>
std::optional<std::vector<T>> takeList(Json& rest, const char* key, Read read) {
    auto it = rest.find(key);
    if (it == rest.end() || !it->is_array())
        return std::nullopt;
    std::vector<T> items;
    for (const auto& entry : *it)
        if (entry.is_object())
            items.push_back(read(entry));
    // `it` and the entries behind it belong to `rest`, so the erase waits until the loop is done.
    rest.erase(key);
    return items;
}

} // namespace

Product Product::fromJson(const Json& record) {
    Product product;
    // Anything but an object is read as `{}` and gives a product with default values and no
    // leftovers.
    Json rest = record.is_object() ? record : Json::object();
    takeNumber(rest, "id", product.id);
    takeText(rest, "uuid", product.uuid);
    takeText(rest, "name", product.name);
    takeText(rest, "sub_title", product.subTitle);
    takeText(rest, "description", product.description);
    takeText(rest, "category", product.category);
    takeNumber(rest, "sale_price", product.salePrice);
    takeText(rest, "barcode", product.barcode);
    takeNumber(rest, "available_stock", product.availableStock);
    takeNumber(rest, "sold", product.sold);
    product.labels = takeList<ProductLabel>(rest, "labels", labelFromJson);
    takeText(rest, "image", product.image);
    takeText(rest, "emoji", product.emoji);
    product.saleUnits = takeList<SaleUnit>(rest, "sale_units", saleUnitFromJson);
    takeNumber(rest, "discount", product.discount);
    // Has to follow the last take, or members already typed would be kept a second time as text.
    product.otherMembers = remainder(rest);
    return product;
}

Json Product::toJson() const {
    Json out = Json::object();
    if (id)
        out["id"] = numberJson(*id);
    out["uuid"] = uuid;
    out["name"] = name;
    if (subTitle)
        out["sub_title"] = *subTitle;
    if (description)
        out["description"] = *description;
    if (category)
        out["category"] = *category;
    if (salePrice)
        out["sale_price"] = numberJson(*salePrice);
    if (barcode)
        out["barcode"] = *barcode;
    // The stock is not optional, so a record that came without it is written with 0.
    out["available_stock"] = numberJson(availableStock);
    if (sold)
        out["sold"] = numberJson(*sold);
    if (labels) {
        Json list = Json::array();
        for (const auto& label : *labels)
            list.push_back(labelToJson(label));
        out["labels"] = std::move(list);
    }
    if (image)
        out["image"] = *image;
    if (emoji)
        out["emoji"] = *emoji;
    if (saleUnits) {
        Json list = Json::array();
        for (const auto& unit : *saleUnits)
            list.push_back(saleUnitToJson(unit));
        out["sale_units"] = std::move(list);
    }
    if (discount)
        out["discount"] = numberJson(*discount);
    putRemainder(out, otherMembers);
    return out;
}

std::vector<Product> productsFromJson(const Json& list) {
    std::vector<Product> products;
    if (!list.is_array())
        return products;
    products.reserve(list.size());
    for (const auto& entry : list)
        if (entry.is_object())
            products.push_back(Product::fromJson(entry));
    return products;
}

Json productsToJson(const std::vector<Product>& products) {
    Json list = Json::array();
    for (const auto& product : products)
        list.push_back(product.toJson());
    return list;
}

} // namespace tillora
