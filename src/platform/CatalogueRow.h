#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// One product as a row: the members the terminal reads typed, nested lists and everything else as
// compact JSON text (the codec's business). The product table takes products so, and the older
// store form kept them so. A view lends its texts for the length of one call.
struct CatalogueRowView {
    std::optional<double> id;
    std::string_view uuid;
    std::string_view name;
    std::optional<std::string_view> subTitle;
    std::optional<std::string_view> description;
    std::optional<std::string_view> category;
    std::optional<double> salePrice;
    std::optional<std::string_view> barcode;
    double availableStock = 0;
    std::optional<double> sold;
    std::optional<std::string_view> labels;
    std::optional<std::string_view> image;
    std::optional<std::string_view> emoji;
    std::optional<std::string_view> saleUnits;
    std::optional<double> discount;
    std::string_view otherMembers;
};

// Units of the product `id` that a sale took off the stored stock.
struct StockTaken {
    double id = 0;
    double quantity = 0;
};

// A product's counts by its place in the catalogue, as the store keeps them beside the image.
struct StoredCounts {
    std::int64_t position = 0;
    std::optional<double> id;
    double availableStock = 0;
    std::optional<double> sold;
    bool soldHere = false; // a sale changed them since the image was written
};

// The stored catalogue as one read gives it: the image (lent for the length of the call), how many
// rows of counts there are (one per product when whole), and the counts a sale changed since.
struct CatalogueImage {
    std::string_view image;
    std::int64_t rows = 0;
    std::vector<StoredCounts> sold;
};

} // namespace tillora
