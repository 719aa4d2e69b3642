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

// Digits, then at most one point and two decimals, and a digit somewhere: of any size.
bool hasAmountShape(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const bool hasWhole = i > 0;
    std::size_t decimals = 0;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            ++decimals;
    return i == text.size() && decimals <= 2 && (hasWhole || decimals > 0);
}

} // namespace

std::optional<Cents> typedAmount(std::string_view text, Cents ceiling) {
    text = trimmed(text);
    if (!hasAmountShape(text))
        return std::nullopt;
    Cents whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        whole = whole * 10 + (text[i] - '0');
        if (whole * 100 > ceiling)
            return std::nullopt;
    }
    Cents fraction = 0;
    int decimals = 0;
    if (i < text.size())
        for (++i; i < text.size(); ++i, ++decimals)
            fraction = fraction * 10 + (text[i] - '0');
    const Cents amount = whole * 100 + (decimals == 1 ? fraction * 10 : fraction);
    if (amount > ceiling)
        return std::nullopt;
    return amount;
}

TypedAmountFault typedAmountFault(std::string_view text, Cents ceiling) {
    text = trimmed(text);
    if (text.empty())
        return TypedAmountFault::Empty;
    if (!hasAmountShape(text))
        return TypedAmountFault::NotAnAmount;
    return typedAmount(text, ceiling) ? TypedAmountFault::None : TypedAmountFault::AboveCeiling;
}

} // namespace tillora
