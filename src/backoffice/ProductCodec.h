#pragma once

#include "ApiResult.h"
#include "Json.h"

#include "Product.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tillora {

[[nodiscard]] Product productFromJson(const Json& record);
// The same, taking the members out of `record` instead of copying them.
[[nodiscard]] Product productFromJson(Json&& record);
[[nodiscard]] Json productToJson(const Product& product);

// A product's labelled units and packagings as lists; entries that are not objects are skipped.
[[nodiscard]] std::vector<ProductLabel> labelsFromJson(const Json& list);
[[nodiscard]] Json labelsToJson(const std::vector<ProductLabel>& labels);
[[nodiscard]] std::vector<SaleUnit> saleUnitsFromJson(const Json& list);
[[nodiscard]] Json saleUnitsToJson(const std::vector<SaleUnit>& units);

// The same lists as the compact JSON text the store keeps; text that does not read is no list.
[[nodiscard]] std::string labelsText(const std::vector<ProductLabel>& labels);
[[nodiscard]] std::vector<ProductLabel> labelsFromText(std::string_view text);
[[nodiscard]] std::string saleUnitsText(const std::vector<SaleUnit>& units);
[[nodiscard]] std::vector<SaleUnit> saleUnitsFromText(std::string_view text);

// A list of products from JSON; entries that are not objects are skipped.
[[nodiscard]] std::vector<Product> productsFromJson(const Json& list);
[[nodiscard]] std::vector<Product> productsFromJson(Json&& list);
[[nodiscard]] Json productsToJson(const std::vector<Product>& products);

struct LoadedCatalogue {
    std::vector<Product> products;
};

// A successful answer's catalogue: `data` itself or `data.products`, when a list.
[[nodiscard]] std::optional<LoadedCatalogue> catalogueIn(const ApiResult& result);

} // namespace tillora
