#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tillora {

// One product as the store's catalogue table holds it: the members the terminal reads in typed
// columns, nested lists and everything else as compact JSON text (the codec's business).
struct CatalogueRow {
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
    std::optional<std::string> labels;
    std::optional<std::string> image;
    std::optional<std::string> emoji;
    std::optional<std::string> saleUnits;
    std::optional<double> discount;
    std::string otherMembers;
};

// Units of the product `id` that a sale took off the stored stock.
struct StockTaken {
    double id = 0;
    double quantity = 0;
};

// A row's counts after a stock update, by its place in the catalogue.
struct StoredCounts {
    std::int64_t position = 0;
    std::optional<double> id;
    double availableStock = 0;
    std::optional<double> sold;
};

} // namespace tillora
