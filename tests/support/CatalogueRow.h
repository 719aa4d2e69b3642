/*
 * Holds one product row that owns its strings and lends it out as a CatalogueRowView. The optional
 * texts of that view only point into the row, so a view is good just as long as the row lives and
 * its strings stay unchanged.
 */
#pragma once

#include "platform/CatalogueRow.h"

#include <optional>
#include <string>

namespace tillora::testing {

// A row of the older store form owning its texts, for stores that keep such rows.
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

    // Fills the view by position: the order here has to follow CatalogueRowView, and two optional
    // texts swapped by mistake would still compile.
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
    // Takes the text by reference, so the result points at the row's own string. An absent text
    // stays nullopt, while an empty one becomes a view of length 0.
    static std::optional<std::string_view> viewed(const std::optional<std::string>& text) {
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    }
};

} // namespace tillora::testing
