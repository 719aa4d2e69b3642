#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// How the shop's scales print their EAN-13 labels (the setting TILLORA_SCALE_LABELS): a
// comma-separated list of layouts, each `PREFIXES:itemN[:check]:priceN:D` or
// `PREFIXES:itemN[:check]:weightN:D`. PREFIXES is one two-digit prefix from 20 to 29 or a range
// ("20-23"); N counts digits; `check` is the price check digit some scales print before a 4- or
// 5-digit value; D is how many of the value's digits are decimals (a price in the currency, a
// weight in kg). Prefix, item, check, value and the code's own check digit make 13 digits.
struct ScaleLayout {
    enum class Carries { Price, Weight };
    int firstPrefix = 20;
    int lastPrefix = 20;
    int itemDigits = 5;
    bool valueCheck = false;
    Carries carries = Carries::Price;
    int valueDigits = 5;
    int decimals = 2;

    friend bool operator==(const ScaleLayout&, const ScaleLayout&) = default;
};

struct ScaleLabelSetting {
    std::vector<ScaleLayout> layouts;
    std::string problem; // why the text is not a setting, when it is not
};

[[nodiscard]] ScaleLabelSetting parseScaleLabels(std::string_view text);

// What one scale label says.
struct ScaleLabel {
    enum class Status {
        NotScale,        // not 13 digits, or no layout's prefix
        Valid,           // both check digits right
        WrongCheckDigit, // the code's own check digit is wrong
        WrongValueCheck, // the price check digit inside the label is wrong
    };
    Status status = Status::NotScale;
    ScaleLayout::Carries carries = ScaleLayout::Carries::Price;
    unsigned itemCode = 0;
    double value = 0;   // the price, or the weight in kg
    std::string digits; // the 13 digits as read
};

// Reads a typed or scanned code with the shop's layouts; spaces and a reader's CR/LF are ignored.
[[nodiscard]] ScaleLabel readScaleLabel(const std::vector<ScaleLayout>& layouts, std::string_view text);

// The price check digit scales print before a 4- or 5-digit value.
[[nodiscard]] int valueCheckDigit(std::string_view value);

} // namespace tillora
