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
// Unicode default lower-casing with its context rules (a final capital sigma becomes ς), the
// same on every desktop; for search.
[[nodiscard]] std::string lowerForSearch(std::string_view utf8);
// The same, appended to `out`.
void appendLowerForSearch(std::string& out, std::string_view utf8);
// The amount the cashier sees: `value` rounded to the cent as the money text rounds it.
[[nodiscard]] double shownAmount(double value);
// The same amount in whole cents.
[[nodiscard]] long long cents(double value);

// None of these depend on the desktop's language: a dot, never a comma, in every locale.

} // namespace tillora
