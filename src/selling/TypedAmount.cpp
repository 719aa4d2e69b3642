/*
 * Turns typed money into whole cents in one left-to-right pass: outer spaces go, the whole part is
 * gathered, then up to two decimals, and leftover characters refuse the text.
 */
#include "TypedAmount.h"

#include <cctype>

namespace tillora {
namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<Cents> typedAmount(std::string_view text, Cents ceiling) {
    text = trimmed(text);
    Cents whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        whole = whole * 10 + (text[i] - '0');
        // Tested at every digit, so a long number is refused on passing the ceiling, before more
        // digits can pile up.
        if (whole * 100 > ceiling)
            return std::nullopt;
    }
    const bool hasWhole = i > 0;
    Cents fraction = 0;
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++decimals) {
            if (decimals == 2)
                return std::nullopt;
            fraction = fraction * 10 + (text[i] - '0');
        }
    }
    // "5." and ".5" pass; "." and blank text have no digit and are refused.
    if (i != text.size() || (!hasWhole && decimals == 0))
        return std::nullopt;
    // "12.5" gives 1200 + 5 * 10 = 1250, while "12.05" gives 1205.
    const Cents amount = whole * 100 + (decimals == 1 ? fraction * 10 : fraction);
    if (amount > ceiling)
        return std::nullopt;
    return amount;
}

} // namespace tillora
