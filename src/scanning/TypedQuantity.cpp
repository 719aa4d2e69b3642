/*
 * Splits text such as "24 * 123" into a quantity and the code behind the sign, with spaces allowed
 * around each part. Text without leading digits or without a sign yields nothing, so the caller
 * can tell a plain code from a quantity.
 */
#include "TypedQuantity.h"

namespace tillora {
namespace {

constexpr std::string_view Times = "\xC3\x97"; // U+00D7 in UTF-8

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<TypedQuantity> splitTypedQuantity(std::string_view typed) {
    std::string_view text = trimmed(typed);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    std::string_view rest = trimmed(text.substr(digits));
    if (rest.starts_with('*'))
        rest.remove_prefix(1);
    else if (rest.starts_with(Times))
        rest.remove_prefix(Times.size());
    else
        return std::nullopt;
    TypedQuantity quantity;
    // The code is filled in even when the number is out of range: "12345*7" gives units 0 and code
    // "7". Stopping at four digits also keeps std::stoi from overflowing.
    quantity.code = std::string(trimmed(rest));
    // More digits than the largest quantity has can only be too many.
    if (digits <= 4) {
        const int units = std::stoi(std::string(text.substr(0, digits)));
        quantity.units = units >= 1 && units <= TypedQuantity::Most ? units : 0;
    }
    return quantity;
}

} // namespace tillora
