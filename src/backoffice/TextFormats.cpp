#include "TextFormats.h"

#include "Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tillora {

std::string toFixed(double value, int digits) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    // Enough digits to see the exact binary value past the rounding place.
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.*f", digits + 30, magnitude);
    std::string text = exact;
    const std::size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = text.substr(point + 1);
    const bool roundUp = fraction[static_cast<std::size_t>(digits)] >= '5';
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
    const std::size_t wholeLength = kept.size() - static_cast<std::size_t>(digits);
    std::string result = kept.substr(0, wholeLength);
    if (digits > 0)
        result += "." + kept.substr(wholeLength);
    return negative ? "-" + result : result;
}

QString moneyText(const QString& currency, double amount) {
    return currency + QString::fromStdString(toFixed(amount, 2));
}

QString numberText(double value) {
    return QString::fromStdString(dumpJson(numberJson(value)));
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
    if (i == digitsStart || (i == digitsStart + 1 && utf8[digitsStart] == '.'))
        return 0;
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
    const double value = std::strtod(utf8.substr(0, i).c_str(), nullptr);
    return std::isfinite(value) ? value : 0;
}

} // namespace tillora
