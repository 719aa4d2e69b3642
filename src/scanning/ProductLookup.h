#pragma once

#include "backoffice/Product.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tillora {

// Finding what a code names in the catalogue, by position.
class ProductLookup {
public:
    struct LabelMatch {
        std::size_t product = 0;
        ProductLabel label;
        std::optional<double> productId;
    };
    virtual ~ProductLookup() = default;
    // The first label with this uuid, searching products and their labels in order.
    [[nodiscard]] virtual std::optional<LabelMatch> findLabel(const std::string& labelUuid) const = 0;
    // The first product with this uuid.
    [[nodiscard]] virtual std::optional<std::size_t> findProduct(const std::string& productUuid) const = 0;
    // The first product whose barcode is this GTIN (14-digit form).
    [[nodiscard]] virtual std::optional<std::size_t> findRetailCode(std::uint64_t gtin) const = 0;
    // The first product whose barcode is this scale item code.
    [[nodiscard]] virtual std::optional<std::size_t> findScaleItem(unsigned itemCode) const = 0;
};

} // namespace tillora
