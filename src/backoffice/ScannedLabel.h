#pragma once

#include "Verbatim.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tillora {

// A product's label scanned into a basket, as the sale carries it.
struct ScannedLabel {
    std::optional<Verbatim> id;
    std::string uuid;
    std::optional<Verbatim> status;
    std::optional<double> productId;
    std::int64_t scannedAt = 0;

    friend bool operator==(const ScannedLabel&, const ScannedLabel&) = default;
};

} // namespace tillora
