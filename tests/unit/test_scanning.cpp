#include "backoffice/SessionRecordCodec.h"
#include "scanning/AbsoluteUrl.h"
#include "scanning/CodeScanner.h"
#include "scanning/ReaderBurst.h"
#include "scanning/ScanCode.h"
#include "scanning/ScanField.h"
#include "support/BesideThisProgram.h"
#include "support/QtPrinters.h"
#include "support/SellingDesk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tillora;
using namespace tillora::testing;

TEST(ScanCodeParsing, Table) {
    struct Case {
        const char* text;
        const char* raw;
        std::optional<std::string> product;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {"A1", "A1", "#A1", std::nullopt},
        {"#A1", "#A1", "#A1", std::nullopt},
        {"##A1", "##A1", "##A1", std::nullopt},
        {"  A1  ", "A1", "#A1", std::nullopt},
        {"https://shop.test/p#P1/L1", "https://shop.test/p#P1/L1", "#P1", "#L1"},
        {"https://shop.test/p##P1/#L1/extra", "https://shop.test/p##P1/#L1/extra", "#P1", "#L1"},
        {"https://shop.test/p#/L9", "https://shop.test/p#/L9", std::nullopt, "#L9"},
        {"https://shop.test/p#P1", "https://shop.test/p#P1", "#P1", std::nullopt},
        {"https://shop.test/p", "https://shop.test/p", "#https://shop.test/p", std::nullopt},
        {"https%3A%2F%2Fshop.test%2Fp%23P2%2FL2", "https://shop.test/p#P2/L2", "#P2", "#L2"},
        {"%2523A1", "#A1", "#A1", std::nullopt},
        {"%25", "%", "#%", std::nullopt},
        {"%", "%", "#%", std::nullopt},
        {"50%off", "50%off", "#50%off", std::nullopt},
        {"%E2%82%A6", "\u20A6", "#\u20A6", std::nullopt},
        {"%C3", "%C3", "#%C3", std::nullopt},
        {"#https://x/#P1", "#https://x/#P1", "#https://x/#P1", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto code = extractCodeFromUrl(c.text);
        ASSERT_TRUE(code) << c.text;
        EXPECT_EQ(code->raw, c.raw) << c.text;
        EXPECT_EQ(code->productUuid, c.product) << c.text;
        EXPECT_EQ(code->labelUuid, c.label) << c.text;
    }
    EXPECT_FALSE(extractCodeFromUrl(""));
    EXPECT_EQ(scanCodeToJson(*extractCodeFromUrl("A1")),
              Json::parse(R"({"raw":"A1","productUuid":"#A1","labelUuid":null})"));
}

namespace {

constexpr const char* Shelf = R"([
  {"id":1,"uuid":"#A1","name":"Plain","sale_price":2,"available_stock":5},
  {"id":2,"uuid":"#P2","name":"Lamp","sale_price":9,"available_stock":5,
   "labels":[{"id":21,"uuid":"#L1","status":"in_stock"},{"id":22,"uuid":"#L2","status":"in_stock"}]},
  {"id":3,"uuid":"#P3","name":"Other","sale_price":1,"available_stock":5}
])";

// The code field as a cashier and a reader fill it, and how often the camera was restarted.
struct TypedField final : ScanField {
    QString text;
    int restarts = 0;
    [[nodiscard]] QString manualBarcode() const override { return text; }
    void setManualBarcode(const QString& value) override { text = value; }
    void restartSelling() override { ++restarts; }
};

// Selling signed in, with codes matched as the counter matches them.
struct Counter : SellingDesk {
    TypedField field;
    std::unique_ptr<CodeScanner> codes;

    Counter() {
        signIn();
        stock(Shelf);
        start();
        codes =
            std::make_unique<CodeScanner>(CodeScanner::Parts{catalog(), field, baskets(), feedback, clock});
    }
    void type(const char* text) {
        field.text = QString::fromUtf8(text);
        codes->scanBarcode();
    }
    void camera(const char* text) { codes->scanQR(QString::fromUtf8(text), false); }
    [[nodiscard]] const RecordedFeedback::Notice& lastNotice() const { return feedback.notices.back(); }
};

} // namespace

TEST(AbsoluteUrls, AgreeWithTheUrlStandardTable) {
    std::ifstream in(tillora::testing::besideThisProgram("fixtures/url_cases.json"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Json table = parseJson(text).value_or(Json::array());
    ASSERT_GT(table.size(), 300u);
    int disagreements = 0;
    for (const Json& row : table) {
        const std::string input = row["input"].get<std::string>();
        const auto url = parseAbsoluteUrl(input);
        const bool agrees = url.has_value() == row["valid"].get<bool>() &&
                            (!url || url->fragment == row["fragment"].get<std::string>());
        EXPECT_TRUE(agrees) << Json(input).dump() << " valid=" << row["valid"]
                            << " fragment=" << row["fragment"] << " ours: "
                            << (url ? "valid, fragment=" + url->fragment : std::string("invalid"));
        disagreements += agrees ? 0 : 1;
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(AbsoluteUrls, ReaderStyleLabelAddressesKeepTheirLabel) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://shop.example/l#P1/L2\n", "#L2"},    {"https://shop.example/l#P1/L2\r", "#L2"},
        {"https://shop.example/l#P1/L2\r\n", "#L2"},  {"https://shop.example/a b/#P1/L2", "#L2"},
        {"https://shop.example/a%20b/#P1/L2", "#L2"}, {"https://shop.example/{x}#P1/L2", "#L2"},
        {"https:\\\\shop.example\\l#P1/L2", "#L2"},
    };
    for (const auto& [text, label] : cases) {
        const auto code = extractCodeFromUrl(text);
        ASSERT_TRUE(code) << text;
        EXPECT_EQ(code->productUuid, "#P1") << text;
        EXPECT_EQ(code->labelUuid, label) << text;
    }
}

TEST(ScanMatching, TypedCodes) {
    Counter c;
    c.type("A1");
    ASSERT_EQ(c.baskets().lines().size(), 1u);
    EXPECT_EQ(c.feedback.played, (QStringList{"add", "scan"}));
    EXPECT_EQ(c.field.text, "") << "emptied on success";
    c.clock.advance(CodeScanner::CameraRestartMs);
    EXPECT_EQ(c.field.restarts, 0) << "a typed code leaves the camera alone";

    for (const char* missing : {"##A1", " A1", "https://shop.test/p#A1"}) {
        c.type(missing);
        EXPECT_EQ(c.lastNotice().title, "Not Found") << missing;
        EXPECT_EQ(c.field.text, QString::fromUtf8(missing)) << "kept after Not Found";
    }
    EXPECT_EQ(c.feedback.notices[0].message, "No product found (##A1)") << "a typed hash is not added to";
    c.type("A1   ");
    EXPECT_EQ(c.baskets().lines()[0].quantity, 2);
    c.type("#A1"); // as the card shows it
    EXPECT_EQ(c.baskets().lines()[0].quantity, 3);
}

TEST(ScanMatching, LabelsWinAndAreRecordedOncePerBasket) {
    Counter c;
    c.camera("https://shop.test/u#P3/L1");
    ASSERT_EQ(c.baskets().lines().size(), 1u);
    EXPECT_EQ(c.baskets().lines()[0].product.name, "Lamp") << "the label's owner, not the named product";
    ASSERT_EQ(c.baskets().scannedLabels().size(), 1u);
    const ScannedLabel& label = c.baskets().scannedLabels()[0];
    EXPECT_EQ(label.id, Verbatim{"21"});
    EXPECT_EQ(label.uuid, "#L1");
    EXPECT_EQ(label.productId, 2);
    EXPECT_EQ(label.scannedAt, c.clock.nowMs());
    c.clock.advance(CodeScanner::CameraRestartMs - 1);
    EXPECT_EQ(c.field.restarts, 0);
    c.clock.advance(1);
    EXPECT_EQ(c.field.restarts, 1) << "the camera looks again a second after a hit";

    c.camera("https://shop.test/u#P2/L1");
    EXPECT_EQ(c.toastTitles(), QStringList{"Already Scanned"});
    EXPECT_EQ(c.feedback.notices[0].message, "#L1");
    EXPECT_EQ(c.baskets().lines()[0].quantity, 1);

    c.baskets().create_cart();
    c.camera("https://shop.test/u#P2/L1");
    EXPECT_EQ(c.baskets().lines().size(), 1u) << "another basket takes the same label";

    c.camera("https://shop.test/u#/L404");
    EXPECT_EQ(c.lastNotice().message, "No product found (null)");
}

// A label belongs to the unit it came in with: refused units leave none, a removed line or a
// quantity stepped below its labels takes them (the latest scanned first), and a sale posts only
// its own labels.
TEST(ScanMatching, LabelsLiveAndLeaveWithTheirUnits) {
    const auto uuids = [](const Counter& c) {
        std::vector<std::string> held;
        for (const ScannedLabel& label : c.baskets().scannedLabels())
            held.push_back(label.uuid);
        return held;
    };
    {
        SCOPED_TRACE("a refused unit");
        Counter c;
        c.catalog().setAvailableStock(*c.catalog().findById(2), 0);
        c.camera("https://shop.test/u#P2/L1");
        EXPECT_TRUE(c.baskets().lines().empty());
        EXPECT_TRUE(uuids(c).empty()) << "no label without its unit";
    }
    {
        SCOPED_TRACE("a removed line");
        Counter c;
        c.camera("https://shop.test/u#P2/L1");
        c.baskets().removeFromCart(0);
        EXPECT_TRUE(uuids(c).empty());
        c.camera("https://shop.test/u#P2/L1");
        EXPECT_EQ(c.baskets().lines().size(), 1u) << "the lamp put back scans again";
    }
    {
        SCOPED_TRACE("a quantity stepped down");
        Counter c;
        c.type("P3");
        c.camera("https://shop.test/u#P2/L1");
        c.camera("https://shop.test/u#P2/L2");
        ASSERT_EQ(c.baskets().lines()[1].quantity, 2);
        c.baskets().updateQuantity(1, -1);
        EXPECT_EQ(uuids(c), std::vector<std::string>{"#L1"}) << "the latest label leaves first";
        c.baskets().updateQuantity(1, 1);
        EXPECT_EQ(uuids(c), std::vector<std::string>{"#L1"}) << "a unit stepped up carries no label";
        c.baskets().updateQuantity(0, 1);
        EXPECT_EQ(uuids(c), std::vector<std::string>{"#L1"}) << "other lines keep theirs";
    }
    {
        SCOPED_TRACE("a sale takes its labels");
        Counter c;
        c.camera("https://shop.test/u#P2/L1");
        c.transport.answer(201);
        c.checkout().openCheckout();
        c.checkout().processCheckout();
        c.clock.advance(Checkout::SuccessPopupMs);
        EXPECT_TRUE(uuids(c).empty());
        c.camera("https://shop.test/u#P2/L2");
        c.transport.answer(201);
        c.checkout().openCheckout();
        c.checkout().processCheckout();
        ASSERT_EQ(c.transport.requests.size(), 2u);
        const Json second = Json::parse(c.transport.requests.back().body.toStdString());
        ASSERT_EQ(second["labels"].size(), 1u) << "each sale posts its own labels only";
        EXPECT_EQ(second["labels"][0]["uuid"], "#L2");
    }
}

TEST(ScanMatching, ProductsWithoutLabelsScanAgainAndAgain) {
    Counter c;
    for (int i = 0; i < 3; ++i)
        c.type("P3");
    EXPECT_EQ(c.baskets().lines()[0].quantity, 3);
    EXPECT_TRUE(c.baskets().scannedLabels().empty());
}

namespace {

struct BurstCase {
    const char* name;
    std::string keys; // c: character, e: Enter, o: another key
    std::vector<qint64> stamps;
    bool burst;
};

void PrintTo(const BurstCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

std::vector<qint64> everyMs(int count, qint64 gap, qint64 from = 1000) {
    std::vector<qint64> stamps;
    for (int i = 0; i < count; ++i)
        stamps.push_back(from + i * gap);
    return stamps;
}

class ReaderBursts : public ::testing::TestWithParam<BurstCase> {};

} // namespace

TEST_P(ReaderBursts, OnlyAFastRunEndedByEnterIsAReader) {
    const BurstCase& c = GetParam();
    ASSERT_EQ(c.keys.size(), c.stamps.size());
    ReaderBurst detector;
    bool burst = false;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
        const auto key = c.keys[i] == 'c'   ? ReaderBurst::Key::Character
                         : c.keys[i] == 'e' ? ReaderBurst::Key::Enter
                                            : ReaderBurst::Key::Other;
        const auto seen = detector.feed(key, c.stamps[i]);
        EXPECT_TRUE(seen != ReaderBurst::Seen::Burst || i + 1 == c.keys.size())
            << "only the last Enter ends it";
        burst = seen == ReaderBurst::Seen::Burst;
    }
    EXPECT_EQ(burst, c.burst);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderBursts,
    ::testing::Values(BurstCase{"Ean13At8Ms", "ccccccccccccce", everyMs(14, 8), true},
                      BurstCase{"FourAt40Ms", "cccce", everyMs(5, 40), true},
                      BurstCase{"ThreeIsTooFewForAReader", "ccce", everyMs(4, 5), false},
                      BurstCase{"TypedAt41Ms", "cccce", everyMs(5, 41), false},
                      BurstCase{"PersonTypingFifty", "cce", {1000, 1130, 1260}, false},
                      BurstCase{"EnterAfterAPause", "cccce", {1000, 1005, 1010, 1015, 1200}, false},
                      BurstCase{
                          "PauseInsideTheRun", "cccccce", {1000, 1005, 1300, 1305, 1310, 1315, 1320}, true},
                      BurstCase{"AnotherKeyBreaksIt", "ccocce", everyMs(6, 5), false},
                      BurstCase{"StampsStepBack", "cccce", {1000, 1005, 10, 15, 20}, false},
                      BurstCase{"EnterOnItsOwn", "e", {1000}, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });
