/*
 * Writes numbers as text, reads typed text back into numbers and lower-cases text for searching,
 * without regard to the desktop's locale. toFixed is the one place where amounts are rounded: the
 * money text uses it directly, shownAmount parses its result back, and cents scales that, so the
 * printed, compared and counted amounts agree. The functions share no state and can be called in
 * any order.
 */
#include "TextFormats.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace tillora {

// `digits` must not be negative. The largest double has 309 whole digits, so the 512-byte buffer
// leaves ample room for the usual few decimals.
std::string toFixed(double value, int digits) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    // Negative zero is not below zero, so it is written without a sign.
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    // Enough digits to see the exact binary value past the rounding place. to_chars, never
    // printf: the desktop's language must not change the decimal point.
    char exact[512];
    const auto written =
        std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::fixed, digits + 30);
    std::string text(exact, written.ptr);
    if (text.find('.') == std::string::npos)
        text += '.';
    const std::size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = text.substr(point + 1);
    // One digit decides, because the text shows the stored value: 1.005 is held as
    // 1.00499999999999989..., so two decimals give "1.00", while 0.125 is exact and gives "0.13".
    const bool roundUp = fraction[static_cast<std::size_t>(digits)] >= '5';
    // The point is left out so that a carry can run from the decimals into the whole part. For
    // 9.999 with two digits, "999" turns to "000", gains a leading 1 and becomes "1000", which is
    // split into "10.00".
    std::string kept = whole + fraction.substr(0, static_cast<std::size_t>(digits));
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    // Counted from the end, since a carry may have made the whole part one digit longer.
    const std::size_t wholeLength = kept.size() - static_cast<std::size_t>(digits);
    std::string result = kept.substr(0, wholeLength);
    if (digits > 0)
        result += "." + kept.substr(wholeLength);
    // The sign survives rounding to zero, as in JavaScript: -0.001 gives "-0.00".
    return negative ? "-" + result : result;
}

// A minus sign lands after the currency sign, as in "$-5.00".
QString moneyText(const QString& currency, double amount) {
    return currency + QString::fromStdString(toFixed(amount, 2));
}

QString numberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Negative zero compares equal to 0 and so also reads "0".
    if (value == 0)
        return QStringLiteral("0");
    // The shortest digits that read back as the value, laid out by JavaScript's Number::toString.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, written.ptr);
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int k = static_cast<int>(digits.size());
    // `n` counts the digits before the decimal point: 12.5 is "1.25e+01", so the digits are "125",
    // n is 2 and the text splits after the second digit.
    const int n = std::stoi(scientific.substr(e + 1)) + 1;
    std::string text;
    // Zeros fill up to the point: 1500 has digits "15" and n = 4, giving "1500".
    if (k <= n && n <= 21) {
        text = digits + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        text =
            digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.05 has digit "5" and n = -1, so one zero follows the point.
        text = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        // Reached from 1e21 upwards and below 1e-6: 1e21 gives "1e+21" and 1e-7 gives "1e-7".
        const int exponent = n - 1;
        text = digits.substr(0, 1) + (k > 1 ? "." + digits.substr(1) : "") + "e" +
               (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
    }
    return QString::fromStdString(value < 0 ? "-" + text : text);
}

double readTypedNumber(const QString& text) {
    const std::string utf8 = text.trimmed().toStdString();
    if (utf8.empty())
        return 0;
    // parseFloat reads the longest decimal prefix; hexadecimal and "inf"/"nan" words are not numbers to it.
    std::size_t i = 0;
    if (utf8[i] == '+' || utf8[i] == '-')
        ++i;
    const std::size_t digitsStart = i;
    while (i < utf8.size() && std::isdigit(static_cast<unsigned char>(utf8[i])))
        ++i;
    if (i < utf8.size() && utf8[i] == '.')
        ++i;
    while (i < utf8.size() && std::isdigit(static_cast<unsigned char>(utf8[i])))
        ++i;
    // At least one digit is required, so "-" and "." give 0 while ".5" and "5." are read.
    if (i == digitsStart || (i == digitsStart + 1 && utf8[digitsStart] == '.'))
        return 0;
    // The exponent is taken only if a digit follows it; "12e" reads as 12.
    if (i < utf8.size() && (utf8[i] == 'e' || utf8[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < utf8.size() && (utf8[j] == '+' || utf8[j] == '-'))
            ++j;
        if (j < utf8.size() && std::isdigit(static_cast<unsigned char>(utf8[j]))) {
            while (j < utf8.size() && std::isdigit(static_cast<unsigned char>(utf8[j])))
                ++j;
            i = j;
        }
    }
    // from_chars takes no leading '+' and reads the C locale's form whatever the desktop's.
    const char* first = utf8.data();
    const bool negative = utf8[0] == '-';
    if (utf8[0] == '+' || negative)
        ++first;
    double value = 0;
    // Parsing stops at the prefix found above, so "1,5" reads as 1 and "0x1F" as 0. A number out
    // of range, such as 1e400, fails here and gives 0.
    const auto read = std::from_chars(first, utf8.data() + i, value);
    if (read.ec != std::errc())
        return 0;
    value = negative ? -value : value;
    return std::isfinite(value) ? value : 0;
}

void appendLowerForSearch(std::string& out, std::string_view utf8) {
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Plain ASCII needs no context rules, so it skips the conversion to UTF-16 and back.
    if (ascii) {
        for (const char c : utf8)
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        return;
    }
    // The root locale: no Turkish dotless i on a Turkish desktop, one answer everywhere.
    std::string lowered;
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    out += lowered;
}

std::string lowerForSearch(std::string_view utf8) {
    std::string lowered;
    appendLowerForSearch(lowered, utf8);
    return lowered;
}

double shownAmount(double value) {
    // Going through the text makes the result the very number that is printed: 1.005 becomes 1.
    // NaN and the infinities come back unchanged.
    const std::string text = toFixed(value, 2);
    double shown = 0;
    const bool negative = !text.empty() && text[0] == '-';
    const char* first = text.data() + (negative ? 1 : 0);
    if (std::from_chars(first, text.data() + text.size(), shown).ec != std::errc())
        return value;
    return negative ? -shown : shown;
}

long long cents(double value) {
    // Past 2^53 cents a double no longer holds whole cents, and llround of a larger value is
    // undefined: amounts saturate there, so differences of two of them never overflow.
    constexpr double Limit = 9007199254740992.0;
    const double scaled = shownAmount(value) * 100;
    // Clamping would let NaN through to llround, whose result is then unspecified; infinities are
    // handled by the clamp.
    if (std::isnan(scaled))
        return 0;
    // Rounds rather than truncates, because 0.29 * 100 is 28.999999999999996 and must count as 29.
    return std::llround(std::clamp(scaled, -Limit, Limit));
}

} // namespace tillora
