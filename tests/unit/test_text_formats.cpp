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
