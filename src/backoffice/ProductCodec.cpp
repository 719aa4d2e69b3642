/*
 * Converts products, their labels and their sale units between JSON and typed structs, and finds
 * the product list inside a back office answer. A product is read in a single pass that sorts its
 * members into typed fields or a `rest` object, whereas labels and sale units are read by erasing
 * typed members from a copy. In both cases the leftovers end up as text in `otherMembers` and are
 * put back last when writing. The moving overloads avoid copying texts out of a large catalogue,
 * at the price of using up their input.
 */
#include "ProductCodec.h"

namespace tillora {
namespace {

// Moves `key` out of `rest` into `target` when it has the expected type.
bool takeText(Json& rest, const char* key, std::string& target) {
    auto it = rest.find(key);
    if (it == rest.end() || !it->is_string())
        return false;
    // Copy first, erase second: `it` is invalid once the member is gone.
    target = it->get<std::string>();
    rest.erase(key);
    return true;
}

bool takeNumber(Json& rest, const char* key, double& target) {
    auto it = rest.find(key);
    if (it == rest.end() || !it->is_number())
        return false;
    target = it->get<double>();
    rest.erase(key);
    return true;
}

// `id` and `status` are kept whatever their type. A null `id` still sets the field while an absent
// one does not, which lets labelToJson leave out just the absent one.
ProductLabel labelFromJson(const Json& record) {
    ProductLabel label;
    Json rest = record;
    if (auto it = rest.find("id"); it != rest.end()) {
        label.id = verbatimOf(*it);
        rest.erase("id");
    }
    takeText(rest, "uuid", label.uuid);
    if (auto it = rest.find("status"); it != rest.end()) {
        label.status = verbatimOf(*it);
        rest.erase("status");
    }
    label.otherMembers = otherMembersText(rest);
    return label;
}

Json labelToJson(const ProductLabel& label) {
    Json out = Json::object();
    if (label.id)
        out["id"] = valueOf(*label.id);
    out["uuid"] = label.uuid;
    if (label.status)
        out["status"] = valueOf(*label.status);
    putOtherMembers(out, label.otherMembers);
    return out;
}

SaleUnit saleUnitFromJson(const Json& record) {
    SaleUnit unit;
    // Members leave this copy as they are typed. A `quantity` that arrives as a text stays in it,
    // goes to the leftovers, and `unit.quantity` remains 0.
    Json rest = record;
    takeText(rest, "code", unit.code);
    takeText(rest, "label", unit.label);
    takeNumber(rest, "quantity", unit.quantity);
    unit.otherMembers = otherMembersText(rest);
    return unit;
}

Json saleUnitToJson(const SaleUnit& unit) {
    Json out = {{"code", unit.code}, {"label", unit.label}, {"quantity", numberJson(unit.quantity)}};
    putOtherMembers(out, unit.otherMembers);
    return out;
}

// Callers check for an array first, because iterating an object would walk its member values
// instead. The reserve counts the skipped entries too, so the result may be shorter than `list`.
template <typename T, typename Read> std::vector<T> listOf(const Json& list, Read read) {
    std::vector<T> items;
    items.reserve(list.size());
    for (const auto& entry : list)
        if (entry.is_object())
            items.push_back(read(entry));
    return items;
}

} // namespace

std::vector<ProductLabel> labelsFromJson(const Json& list) {
    return list.is_array() ? listOf<ProductLabel>(list, labelFromJson) : std::vector<ProductLabel>{};
}

Json labelsToJson(const std::vector<ProductLabel>& labels) {
    Json list = Json::array();
    for (const auto& label : labels)
        list.push_back(labelToJson(label));
    return list;
}

std::vector<SaleUnit> saleUnitsFromJson(const Json& list) {
    return list.is_array() ? listOf<SaleUnit>(list, saleUnitFromJson) : std::vector<SaleUnit>{};
}

Json saleUnitsToJson(const std::vector<SaleUnit>& units) {
    Json list = Json::array();
    for (const auto& unit : units)
        list.push_back(saleUnitToJson(unit));
    return list;
}

std::string labelsText(const std::vector<ProductLabel>& labels) {
    return dumpJson(labelsToJson(labels));
}

std::vector<ProductLabel> labelsFromText(std::string_view text) {
    // Unreadable text is replaced by `[]`, and readable text that is not an array also ends as an
    // empty list in labelsFromJson, so a caller cannot tell either from a stored empty list.
    return labelsFromJson(parseJson(text).value_or(Json::array()));
}

std::string saleUnitsText(const std::vector<SaleUnit>& units) {
    return dumpJson(saleUnitsToJson(units));
}

std::vector<SaleUnit> saleUnitsFromText(std::string_view text) {
    return saleUnitsFromJson(parseJson(text).value_or(Json::array()));
}

Product productFromJson(const Json& record) {
    Json copy = record;
    // The move selects the overload below; passing plain `copy` would pick this same function
    // again and recurse without end.
    return productFromJson(std::move(copy));
}

// Texts and leftovers are moved out of `record`, so a caller must not rely on its contents
// afterwards. A value that is not an object gives a default product.
Product productFromJson(Json&& record) {
    Product product;
    if (!record.is_object())
        return product;
    // One pass over the members: the known ones of the expected type are typed, the rest kept.
    Json rest = Json::object();
    for (auto& member : record.items()) {
        const std::string& key = member.key();
        Json& value = member.value();
        // Starts true for the branches that store the value themselves; the lambdas and the final
        // `else` set it otherwise.
        bool taken = true;
        // The type is checked before the text is moved, so a mistyped value is still intact when
        // it goes to `rest` below.
        const auto text = [&value, &taken](std::string& target) {
            taken = value.is_string();
            if (taken)
                target = std::move(value.get_ref<std::string&>());
        };
        const auto optionalText = [&value, &taken](std::optional<std::string>& target) {
            taken = value.is_string();
            if (taken)
                target = std::move(value.get_ref<std::string&>());
        };
        const auto optionalNumber = [&value, &taken](std::optional<double>& target) {
            taken = value.is_number();
            if (taken)
                target = value.get<double>();
        };
        // The stock and list branches test the type in their condition, so a mismatch falls
        // through to the final `else`. With "available_stock": "12" the stock stays 0 and the text
        // is kept in `rest`.
        if (key == "id")
            optionalNumber(product.id);
        else if (key == "uuid")
            text(product.uuid);
        else if (key == "name")
            text(product.name);
        else if (key == "sub_title")
            optionalText(product.subTitle);
        else if (key == "description")
            optionalText(product.description);
        else if (key == "category")
            optionalText(product.category);
        else if (key == "sale_price")
            optionalNumber(product.salePrice);
        else if (key == "barcode")
            optionalText(product.barcode);
        else if (key == "available_stock" && value.is_number())
            product.availableStock = value.get<double>();
        else if (key == "sold")
            optionalNumber(product.sold);
        else if (key == "labels" && value.is_array())
            product.labels = listOf<ProductLabel>(value, labelFromJson);
        else if (key == "image")
            optionalText(product.image);
        else if (key == "emoji")
            optionalText(product.emoji);
        else if (key == "sale_units" && value.is_array())
            product.saleUnits = listOf<SaleUnit>(value, saleUnitFromJson);
        else if (key == "discount")
            optionalNumber(product.discount);
        else
            taken = false;
        if (!taken)
            rest[key] = std::move(value);
    }
    product.otherMembers = otherMembersText(rest);
    return product;
}

Json productToJson(const Product& product) {
    // The binding must name every field in declaration order. Adding a field to Product stops this
    // from compiling until it is handled here, but swapping two fields of the same type would
    // compile and exchange their values.
    const auto& [id, uuid, name, subTitle, description, category, salePrice, barcode, availableStock, sold,
                 labels, image, emoji, saleUnits, discount, otherMembers] = product;
    Json out = Json::object();
    if (id)
        out["id"] = numberJson(*id);
    // `uuid`, `name` and the stock are written even when the record lacked them; the optional
    // members appear when set.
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
    out["available_stock"] = numberJson(availableStock);
    if (sold)
        out["sold"] = numberJson(*sold);
    if (labels)
        out["labels"] = labelsToJson(*labels);
    if (image)
        out["image"] = *image;
    if (emoji)
        out["emoji"] = *emoji;
    if (saleUnits)
        out["sale_units"] = saleUnitsToJson(*saleUnits);
    if (discount)
        out["discount"] = numberJson(*discount);
    // The leftovers can hold a key already written above, such as a stock that came as a text, so
    // their place after the typed members matters.
    putOtherMembers(out, otherMembers);
    return out;
}

std::vector<Product> productsFromJson(const Json& list) {
    std::vector<Product> products;
    if (!list.is_array())
        return products;
    products.reserve(list.size());
    for (const auto& entry : list)
        if (entry.is_object())
            products.push_back(productFromJson(entry));
    return products;
}

std::vector<Product> productsFromJson(Json&& list) {
    std::vector<Product> products;
    if (!list.is_array())
        return products;
    products.reserve(list.size());
    // The reference has to be non-const: moving a const entry would choose the copying overload of
    // productFromJson.
    for (auto& entry : list)
        if (entry.is_object())
            products.push_back(productFromJson(std::move(entry)));
    return products;
}

Json productsToJson(const std::vector<Product>& products) {
    Json list = Json::array();
    for (const auto& product : products)
        list.push_back(productToJson(product));
    return list;
}

// Nothing means the answer failed or held no list; a successful answer with `[]` gives a catalogue
// without products. Callers can thus tell an empty catalogue from a missing one.
std::optional<LoadedCatalogue> catalogueIn(const ApiResult& result) {
    if (!result.success())
        return std::nullopt;
    const Json& data = result.member("data");
    const Json* list = nullptr;
    // When `data` is neither array nor object, `data.end()` merely supplies an iterator of the
    // right type, and the repeated is_object test keeps it from being dereferenced.
    if (data.is_array())
        list = &data;
    else if (const auto products = data.is_object() ? data.find("products") : data.end();
             data.is_object() && products != data.end() && products->is_array())
        list = &*products;
    if (!list)
        return std::nullopt;
    // `*list` is const, so the records are copied and `result` keeps its data.
    return LoadedCatalogue{productsFromJson(*list)};
}

} // namespace tillora
