#include "backoffice/Json.h"
#include "backoffice/TextFormats.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tillora;

namespace {

Json fixture() {
    std::ifstream in(TILLORA_FIXTURES "/number_texts.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseJson(text).value_or(Json::object());
}

} // namespace

TEST(TextFormats, ToFixedMatchesJavaScript) {
    const Json table = fixture();
    ASSERT_GT(table["fixed"].size(), 20u);
    for (const auto& row : table["fixed"])
        EXPECT_EQ(toFixed(row["value"].get<double>(), 2), row["text"].get<std::string>()) << row.dump();
    EXPECT_EQ(toFixed(-0.0, 2), "0.00");
}

TEST(TextFormats, ShortestNumbersMatchJavaScript) {
    const Json table = fixture();
    ASSERT_GT(table["shortest"].size(), 1000u);
    for (const auto& row : table["shortest"])
        EXPECT_EQ(numberText(row["value"].get<double>()),
                  QString::fromStdString(row["text"].get<std::string>()))
            << row.dump();
}

TEST(TextFormats, SearchLowerCasingFollowsUnicodeEverywhere) {
    const std::pair<const char*, const char*> cases[] = {
        {"SOAP Bar", "soap bar"},
        {"ΟΔΟΣ", "οδος"},             // ΟΔΟΣ: the final sigma is ς
        {"ΣΟΦΙΑ", "σοφια"},           // ΣΟΦΙΑ: a sigma inside stays σ
        {"ISTANBUL İ", "istanbul i̇"}, // no dotless i, even on a Turkish desktop
        {"CAFÉ", "café"},
    };
    for (const auto& [text, lower] : cases)
        EXPECT_EQ(lowerForSearch(text), lower) << text;
}

TEST(TextFormats, TypedNumbersReadAsParseFloat) {
    const Json table = fixture();
    for (const auto& row : table["parsed"])
        EXPECT_EQ(readTypedNumber(QString::fromStdString(row["text"].get<std::string>())),
                  row["value"].get<double>())
            << row.dump();
}

TEST(TextFormats, MoneyHasTheSignAndNoGrouping) {
    EXPECT_EQ(moneyText(QStringLiteral("\u20A6"), 1234567.891), QStringLiteral("\u20A61234567.89"));
    EXPECT_EQ(moneyText(QStringLiteral("\u20A6"), 0), QStringLiteral("\u20A60.00"));
}
