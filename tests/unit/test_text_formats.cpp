/*
 * Compares number and text formatting with JavaScript results read from a JSON fixture, then
 * checks the parser's nesting limit on texts built in place. The three number tests each load the
 * table through fixture() and go row by row, printing the row's JSON on a mismatch. Search casing,
 * money and nesting use literals and need no fixture.
 */
#include "backoffice/Json.h"
#include "backoffice/TextFormats.h"
#include "support/BesideThisProgram.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace tillora;

namespace {

// A file that cannot be opened reads as empty text, and a text parseJson gives no value for
// becomes an empty object.
Json fixture() {
    std::ifstream in(tillora::testing::besideThisProgram("fixtures/number_texts.json"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseJson(text).value_or(Json::object());
}

} // namespace

TEST(TextFormats, ToFixedMatchesJavaScript) {
    const Json table = fixture();
    // A loop over an empty list passes without checking anything, so the row count is asserted
    // first.
    ASSERT_GT(table["fixed"].size(), 20u);
    for (const auto& row : table["fixed"])
        EXPECT_EQ(toFixed(row["value"].get<double>(), 2), row["text"].get<std::string>()) << row.dump();
    // Negative zero equals zero but carries a sign bit, which printf-style formatting would show
    // as -0.00.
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
    // Whole words are compared because the lower case of a sigma depends on the letters around it.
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
    // The third decimal is rounded away: .891 becomes .89.
    EXPECT_EQ(moneyText(QStringLiteral("\u20A6"), 1234567.891), QStringLiteral("\u20A61234567.89"));
    EXPECT_EQ(moneyText(QStringLiteral("\u20A6"), 0), QStringLiteral("\u20A60.00"));
}

namespace {

// nested(2, "1") gives [[1]]. Brackets inside inner add to the depth, and depth must not be
// negative, since the cast would make it a huge length.
std::string nested(int depth, const std::string& inner) {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

} // namespace

// Texts from the back office nest at most 256 deep (freeing a deeper value recurses past the
// stack); brackets inside strings do not count, and only a backslash that is itself unescaped
// escapes the next quote.
TEST(JsonNesting, OnlyBracketsOutsideStringsCount) {
    struct Row {
        const char* name;
        std::string text;
        bool parses;
    };
    // The refused rows that open with a short string put it inside one outer array, so the 256
    // arrays after it reach depth 257. A scanner that misreads where the string ends would take
    // those brackets for text and let the row through.
    const std::vector<Row> rows{
        {"at the limit", nested(256, "1"), true},
        {"one past it", nested(257, "1"), false},
        {"objects at the limit",
         [] {
             std::string text;
             for (int i = 0; i < 256; ++i)
                 text += R"({"a":)";
             return text + "1" + std::string(256, '}');
         }(),
         true},
        {"brackets in a string", nested(256, R"("[[[[{{{{")"), true},
        {"an escaped quote keeps the string open", nested(256, R"("\"[[[[")"), true},
        {"an escaped backslash then the quote closes it",
         "[" + std::string(R"("\\",)") + nested(256, "1") + "]", false},
        {"backslash, escaped quote, closing quote", "[" + std::string(R"("\\\"",)") + nested(256, "1") + "]",
         false},
        {"escaped backslashes then brackets in a string", nested(256, R"("\\\\[[[[\\")"), true},
        {"a quote after an escaped quote ends it", "[" + std::string(R"("\"",)") + nested(256, "1") + "]",
         false},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, as the text itself may run to hundreds of brackets.
        SCOPED_TRACE(row.name);
        const auto parsed = parseJson(row.text);
        EXPECT_EQ(parsed.has_value(), row.parses);
    }
}
