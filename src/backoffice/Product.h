#pragma once

#include "Verbatim.h"

#include <optional>
#include <string>
#include <vector>

namespace tillora {

// One physical, individually coded unit of a product.
struct ProductLabel {
    std::optional<Verbatim> id;
    std::string uuid;
    std::optional<Verbatim> status;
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
};

} // namespace tillora
