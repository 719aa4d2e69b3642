/*
 * Parses the shop's scale label setting into layouts and reads 13-digit codes against them.
 * parseScaleLabels gives each comma-separated part to readLayout, which fills a layout or returns
 * the reason it cannot; one bad part empties the whole list. readScaleLabel picks the first layout
 * whose prefix range holds the code's first two digits, cuts out the item code and value by
 * position, and then tests the check digits.
 */
#include "ScaleLabels.h"

#include <array>
#include <charconv>

namespace tillora {
namespace {

constexpr int CodeLength = 13;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Empty parts are kept, so the result has at least one entry, and a trailing comma in the setting
// yields an empty layout text, which readLayout rejects.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        parts.push_back(trimmed(text.substr(start, at - start)));
        start = at + 1;
    }
    parts.push_back(trimmed(text.substr(start)));
    return parts;
}

std::optional<int> smallNumber(std::string_view text) {
    int value = 0;
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    // from_chars stops at the first character it cannot use, so the end is compared too: "5x" is
    // refused rather than read as 5.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "itemN", "priceN", "weightN": N after the word.
std::optional<int> digitsAfter(std::string_view token, std::string_view word) {
    if (token.substr(0, word.size()) != word)
        return std::nullopt;
    return smallNumber(token.substr(word.size()));
}

bool readPrefixes(std::string_view text, ScaleLayout& layout) {
    const auto dash = text.find('-');
    // Without a dash substr takes the whole text, so "22" becomes the range 22 to 22.
    const auto first = smallNumber(text.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : smallNumber(text.substr(dash + 1));
    if (!first || !last || *first < 20 || *last > 29 || *first > *last)
        return false;
    layout.firstPrefix = *first;
    layout.lastPrefix = *last;
    return true;
}

// Why one layout is not one; empty when it is.
std::string readLayout(std::string_view text, ScaleLayout& layout) {
    std::vector<std::string_view> tokens = split(text, ':');
    if (tokens.size() != 4 && tokens.size() != 5)
        return "needs four or five parts, like 20-23:item5:price5:2";
    if (!readPrefixes(tokens[0], layout))
        return "needs a prefix from 20 to 29 or a range of them first, like 20-23";
    const auto item = digitsAfter(tokens[1], "item");
    if (!item || *item < 1 || *item > 6)
        return "needs the item code's digits second, itemN with N from 1 to 6";
    layout.itemDigits = *item;
    layout.valueCheck = tokens.size() == 5;
    if (layout.valueCheck && tokens[2] != "check")
        return "needs \"check\" or nothing between the item and the value";
    // The value is second from the end in both forms, with or without "check".
    const std::string_view valueToken = tokens[tokens.size() - 2];
    const auto price = digitsAfter(valueToken, "price");
    const auto weight = digitsAfter(valueToken, "weight");
    if (!price && !weight)
        return "needs the value as priceN or weightN";
    layout.carries = price ? ScaleLayout::Carries::Price : ScaleLayout::Carries::Weight;
    layout.valueDigits = price ? *price : *weight;
    const auto decimals = smallNumber(tokens.back());
    if (!decimals || *decimals > layout.valueDigits)
        return "needs to end with how many of the value's digits are decimals";
    layout.decimals = *decimals;
    // valueCheckDigit has weights for these two lengths only.
    if (layout.valueCheck && layout.valueDigits != 4 && layout.valueDigits != 5)
        return "can have a check digit only before a value of 4 or 5 digits";
    // readScaleLabel cuts by these widths without adding them up again. "20-23:item5:price5:2"
    // gives 2 + 5 + 5 + 1 = 13.
    if (2 + layout.itemDigits + (layout.valueCheck ? 1 : 0) + layout.valueDigits + 1 != CodeLength)
        return "does not make 13 digits: prefix 2, the item, the check, the value and 1";
    return {};
}

// Both ends belong to a range, so 20-23 and 23-25 overlap, while 20-22 and 23-25 do not.
bool overlaps(const ScaleLayout& a, const ScaleLayout& b) {
    return a.firstPrefix <= b.lastPrefix && b.firstPrefix <= a.lastPrefix;
}

// A parsed layout leaves at most nine digits for a value, which fit a 32-bit unsigned.
unsigned numberOf(std::string_view digits) {
    unsigned value = 0;
    for (const char digit : digits)
        value = value * 10 + static_cast<unsigned>(digit - '0');
    return value;
}

bool codeCheckRight(std::string_view digits) {
    int sum = 0;
    // With twelve digits before the check digit, weights 1 and 3 from the left equal 3 and 1 from
    // the right: "2012345012509" sums to 41, so its check digit is 9.
    for (std::size_t i = 0; i + 1 < digits.size(); ++i)
        sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == digits.back() - '0';
}

double scaled(unsigned value, int decimals) {
    double result = value;
    for (int i = 0; i < decimals; ++i)
        result /= 10;
    return result;
}

// The products of the weighting factors GS1 names 2-, 3, 5+ and 5-, by digit.
constexpr std::array<int, 10> TwoMinus{0, 2, 4, 6, 8, 9, 1, 3, 5, 7};
constexpr std::array<int, 10> Three{0, 3, 6, 9, 2, 5, 8, 1, 4, 7};
constexpr std::array<int, 10> FivePlus{0, 5, 1, 6, 2, 7, 3, 8, 4, 9};
// Holds each digit from 0 to 9 once, so the search in valueCheckDigit ends, and with a single
// answer.
constexpr std::array<int, 10> FiveMinus{0, 5, 9, 4, 8, 3, 7, 2, 6, 1};

} // namespace

ScaleLabelSetting parseScaleLabels(std::string_view text) {
    ScaleLabelSetting setting;
    if (trimmed(text).empty())
        return setting;
    for (const std::string_view part : split(text, ',')) {
        ScaleLayout layout;
        if (const std::string why = readLayout(part, layout); !why.empty()) {
            setting.layouts.clear();
            setting.problem = "\"" + std::string(part) + "\" " + why;
            return setting;
        }
        // readScaleLabel stops at the first layout with a matching prefix, so a shared prefix
        // would hide the later layout.
        for (const ScaleLayout& earlier : setting.layouts)
            if (overlaps(earlier, layout)) {
                setting.layouts.clear();
                setting.problem = "\"" + std::string(part) + "\" takes a prefix an earlier layout has";
                return setting;
            }
        setting.layouts.push_back(layout);
    }
    return setting;
}

int valueCheckDigit(std::string_view value) {
    const auto digit = [&value](std::size_t i) { return static_cast<std::size_t>(value[i] - '0'); };
    if (value.size() == 4) {
        // For "1250" this is 2 + 4 + 5 + 0 = 11, and 11 * 3 = 33 gives the check digit 3.
        const int sum = TwoMinus[digit(0)] + TwoMinus[digit(1)] + Three[digit(2)] + FiveMinus[digit(3)];
        return sum * 3 % 10;
    }
    const int sum = FivePlus[digit(0)] + TwoMinus[digit(1)] + FiveMinus[digit(2)] + FivePlus[digit(3)] +
                    TwoMinus[digit(4)];
    // For "01250" the sum is 0 + 2 + 9 + 7 + 0 = 18, so 2 is wanted; FiveMinus holds 2 at index 7,
    // and 7 is the check digit.
    const int wanted = (10 - sum % 10) % 10;
    int check = 0;
    while (FiveMinus[static_cast<std::size_t>(check)] != wanted)
        ++check;
    return check;
}

ScaleLabel readScaleLabel(const std::vector<ScaleLayout>& layouts, std::string_view text) {
    ScaleLabel label;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c < '0' || c > '9')
            return {};
        label.digits.push_back(c);
    }
    if (label.digits.size() != CodeLength)
        return {};
    const std::string_view digits = label.digits;
    const int prefix = static_cast<int>(numberOf(digits.substr(0, 2)));
    for (const ScaleLayout& layout : layouts) {
        if (prefix < layout.firstPrefix || prefix > layout.lastPrefix)
            continue;
        const auto item = static_cast<std::size_t>(layout.itemDigits);
        const std::size_t valueAt = 2 + item + (layout.valueCheck ? 1 : 0);
        const std::string_view value = digits.substr(valueAt, static_cast<std::size_t>(layout.valueDigits));
        label.carries = layout.carries;
        label.itemCode = numberOf(digits.substr(2, item));
        // Under 20-23:item5:price5:2, "2012345012509" has the item 12345 and the value 01250,
        // which becomes 12.5.
        label.value = scaled(numberOf(value), layout.decimals);
        // Item and value are already filled in when a check fails, so callers must look at status
        // before using them. The whole code is tested first, so that error is the one reported
        // when both are wrong.
        if (!codeCheckRight(digits))
            label.status = ScaleLabel::Status::WrongCheckDigit;
        else if (layout.valueCheck && valueCheckDigit(value) != digits[valueAt - 1] - '0')
            label.status = ScaleLabel::Status::WrongValueCheck;
        else
            label.status = ScaleLabel::Status::Valid;
        return label;
    }
    return {};
}

} // namespace tillora
