#pragma once

#include <QString>

#include <optional>

namespace tillora {

// Beyond these a price or a stock count is a fault at the back office, not a product: selling it
// would make totals no drawer or receipt can hold.
constexpr double MaxUnitPrice = 1e9;
constexpr double MaxStockCount = 1e9;

// Why a catalogue entry cannot be sold, or nothing when it can. A missing price is a free item,
// as it always was; a negative stock is one sold out.
[[nodiscard]] std::optional<QString> unsellableReason(std::optional<double> price, double stock);

} // namespace tillora
