#pragma once

#include "Cents.h"

#include <optional>
#include <string_view>

namespace tillora {

// An amount of money a cashier typed: digits with at most one decimal point and two decimals,
// nothing else ("5,000", "1e4", "5000abc" and "-5" are refused rather than read as something the
// cashier did not mean). Nothing when the text is not such an amount or is above `ceiling`.
[[nodiscard]] std::optional<Cents> typedAmount(std::string_view text, Cents ceiling);

// What is wrong with a typed amount, to tell the cashier.
enum class TypedAmountFault { None, Empty, NotAnAmount, AboveCeiling };
[[nodiscard]] TypedAmountFault typedAmountFault(std::string_view text, Cents ceiling);

} // namespace tillora
