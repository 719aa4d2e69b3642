#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tillora {

// The number texts the terminal shares with its records and screens, written as the JavaScript
// the back office and receipts were designed around writes them.

// Number.prototype.toFixed: exact decimal value of the double, ties away from zero.
[[nodiscard]] std::string toFixed(double value, int digits);
// The currency sign directly followed by the amount with two decimals and no grouping.
[[nodiscard]] QString moneyText(const QString& currency, double amount);
// String(number): the shortest text that reads back as the same number (12.5, 15).
[[nodiscard]] QString numberText(double value);
// parseFloat of a typed text; 0 when it holds no number (NaN and empty read as 0).
[[nodiscard]] double readTypedNumber(const QString& text);

} // namespace tillora
