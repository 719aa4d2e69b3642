#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// One product as the store's catalogue table holds it: the members the terminal reads in typed
// columns, nested lists and everything else as compact JSON text (the codec's business). A view
// lends its texts for the length of one call.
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

// The same row owning its texts.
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

    CatalogueRow() = default;
    explicit CatalogueRow(const CatalogueRowView& row)
        : id(row.id)
        , uuid(row.uuid)
        , name(row.name)
        , subTitle(owned(row.subTitle))
        , description(owned(row.description))
        , category(owned(row.category))
        , salePrice(row.salePrice)
        , barcode(owned(row.barcode))
        , availableStock(row.availableStock)
        , sold(row.sold)
        , labels(owned(row.labels))
        , image(owned(row.image))
        , emoji(owned(row.emoji))
        , saleUnits(owned(row.saleUnits))
        , discount(row.discount)
        , otherMembers(row.otherMembers) {}

    [[nodiscard]] CatalogueRowView view() const {
        return {id,
                uuid,
                name,
                viewed(subTitle),
                viewed(description),
                viewed(category),
                salePrice,
                viewed(barcode),
                availableStock,
                sold,
                viewed(labels),
                viewed(image),
                viewed(emoji),
                viewed(saleUnits),
                discount,
                otherMembers};
    }

private:
    static std::optional<std::string> owned(std::optional<std::string_view> text) {
        return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
    }
    static std::optional<std::string_view> viewed(const std::optional<std::string>& text) {
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    }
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
