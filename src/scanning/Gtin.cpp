/*
 * Reads text as a pack barcode: it keeps the digits, checks their count and tests the check digit,
 * then stores each accepted reading as a number. Eight digits are tried as they stand and again
 * expanded to twelve, so they can give two numbers.
 */
#include "Gtin.h"

#include <string>

namespace tillora {
namespace {

// The GS1 check digit of `digits` without their last: weights 3 and 1 from the right.
int checkDigitFor(std::string_view digits) {
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin() + 1; it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    // For "96385074" the weighted sum of 9638507 is 86, so the check digit is 10 - 6 = 4. The
    // outer % 10 turns 10 into 0 when the sum is a multiple of ten.
    return (10 - sum % 10) % 10;
}

bool checkDigitRight(std::string_view digits) {
    return checkDigitFor(digits) == digits.back() - '0';
}

std::uint64_t numberOf(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char digit : digits)
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    return value;
}

// UPC-E (number system, six digits, check digit) written out as the UPC-A it abbreviates.
std::optional<std::string> expandedUpcE(std::string_view code) {
    if (code[0] != '0' && code[0] != '1')
        return std::nullopt;
    const std::string_view d = code.substr(1, 6);
    std::string body;
    // The sixth digit says where the zeros go back in: "04252614" has 425261, whose last digit 1
    // gives 421, 0000 and 526, so the result is "042100005264".
    switch (d[5]) {
    case '0':
    case '1':
    case '2':
        body = std::string{d[0], d[1], d[5]} + "0000" + std::string{d[2], d[3], d[4]};
        break;
    case '3':
        body = std::string{d[0], d[1], d[2]} + "00000" + std::string{d[3], d[4]};
        break;
    case '4':
        body = std::string{d[0], d[1], d[2], d[3]} + "00000" + std::string{d[4]};
        break;
    default:
        body = std::string(d.substr(0, 5)) + "0000" + std::string{d[5]};
        break;
    }
    return std::string{code[0]} + body + std::string{code[7]};
}

} // namespace

RetailCode readRetailCode(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c < '0' || c > '9')
            return {};
        digits.push_back(c);
    }
    const std::size_t length = digits.size();
    if (length != 8 && length != 12 && length != 13 && length != 14)
        return {};
    RetailCode code;
    // Stays so unless accept runs for at least one reading.
    code.status = RetailCode::Status::WrongCheckDigit;
    const auto accept = [&code](std::string_view valid) {
        code.status = RetailCode::Status::Valid;
        code.gtins.push_back(numberOf(valid));
    };
    if (checkDigitRight(digits))
        accept(digits);
    if (length == 8)
        if (const auto upcA = expandedUpcE(digits); upcA && checkDigitRight(*upcA))
            accept(*upcA);
    return code;
}

} // namespace tillora
