#pragma once

#include "Json.h"

#include <optional>
#include <string>
#include <vector>

namespace tillora {

// One physical, individually coded unit of a product.
struct ProductLabel {
    std::optional<Json> id;
    std::string uuid;
    std::optional<Json> status;
    std::string otherMembers; // compact JSON object of members not read here, or empty
};

// One packaging of a product.
struct SaleUnit {
    std::string code;
    std::string label;
    double quantity = 0;
    std::string otherMembers;
};

// One catalogue entry. Members the terminal reads are typed; the rest are kept as compact JSON
// text so that a record written back is whole while 100k of them stay small in memory. A known
// member that arrives with an unexpected type is kept as received among the other members.
struct Product {
    std::optional<double> id;
    std::string uuid;
    std::string name;
    std::optional<std::string> subTitle;
    std::optional<std::string> description;
    std::optional<std::string> category;
    std::optional<double> salePrice;
    std::optional<std::string> barcode;
    double availableStock = 0;
    std::optional<double> sold;
    std::optional<std::vector<ProductLabel>> labels;
    std::optional<std::string> image;
    std::optional<std::string> emoji;
    std::optional<std::vector<SaleUnit>> saleUnits;
    std::optional<double> discount;
    std::string otherMembers;

    [[nodiscard]] static Product fromJson(const Json& record);
    // The same, taking the members out of `record` instead of copying them.
    [[nodiscard]] static Product fromJson(Json&& record);
    [[nodiscard]] Json toJson() const;
};

// A list of products from JSON; entries that are not objects are skipped.
[[nodiscard]] std::vector<Product> productsFromJson(const Json& list);
[[nodiscard]] std::vector<Product> productsFromJson(Json&& list);
[[nodiscard]] Json productsToJson(const std::vector<Product>& products);

} // namespace tillora
