/*
 * Follows a code from its raw text to a basket line: taking addresses and labels apart, matching
 * products, retail barcodes, typed quantities and scale labels. `Counter` signs in, fills a shelf
 * and starts selling, then feeds the same `CodeScanner` through the typed field or the camera;
 * `RetailCounter` and `DeliCounter` do it again with shelves of their own. Outcomes are read from
 * the basket, the field, the stock and the recorded notices and sounds. The parsers and the burst
 * detector are also tested alone, with tables that mark their limits.
 */
#include "backoffice/SessionRecordCodec.h"
#include "scanning/AbsoluteUrl.h"
#include "scanning/CodeScanner.h"
#include "scanning/Gtin.h"
#include "scanning/ReaderBurst.h"
#include "scanning/ScaleLabels.h"
#include "scanning/ScanCode.h"
#include "scanning/ScanField.h"
#include "support/BesideThisProgram.h"
#include "support/QtPrinters.h"
#include "support/SellingDesk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>
#include <vector>

using namespace tillora;
using namespace tillora::testing;

TEST(ScanCodeParsing, Table) {
    struct Case {
        const char* text;
        // The text after trimming and percent-decoding, which is what the parts are taken from.
        const char* raw;
        std::optional<std::string> product;
        std::optional<std::string> label;
    };
    // Decoding repeats while it changes something: "%2523A1" gives "%23A1" and then "#A1". Text
    // that does not decode stays as it is, such as "50%off" or "%C3", which alone is no complete
    // UTF-8 character. In an address the part after the first "#" is split at "/", so
    // "#P1/#L1/extra" gives the product "#P1" and the label "#L1", and the rest is ignored. A "#"
    // is put in front only where there is none.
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
    // A missing label is written as null, not left out.
    EXPECT_EQ(scanCodeToJson(*extractCodeFromUrl("A1")),
              Json::parse(R"({"raw":"A1","productUuid":"#A1","labelUuid":null})"));
}

namespace {

// Only the Lamp has labels, and each product starts with 5 in stock, which the quantity tests use
// as their limit.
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
        // Made after `start()`, because the scanner is handed the catalog and the baskets that
        // exist at that point.
        codes =
            std::make_unique<CodeScanner>(CodeScanner::Parts{catalog(), field, baskets(), feedback, clock});
    }
    // Replaces what was in the field. To add to a waiting quantity, as a reader does, a test
    // changes `field.text` itself.
    void type(const char* text) {
        field.text = QString::fromUtf8(text);
        codes->scanBarcode();
    }
    void camera(const char* text) { codes->scanQR(QString::fromUtf8(text), false); }
    // Needs at least one notice; tests that are not sure of that check `notices` first.
    [[nodiscard]] const RecordedFeedback::Notice& lastNotice() const { return feedback.notices.back(); }
};

} // namespace

TEST(AbsoluteUrls, AgreeWithTheUrlStandardTable) {
    std::ifstream in(tillora::testing::besideThisProgram("fixtures/url_cases.json"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or damaged fixture becomes an empty table, and the size check below turns that
    // into a failure instead of a test that passes without having compared anything.
    const Json table = parseJson(text).value_or(Json::array());
    ASSERT_GT(table.size(), 300u);
    int disagreements = 0;
    for (const Json& row : table) {
        const std::string input = row["input"].get<std::string>();
        const auto url = parseAbsoluteUrl(input);
        // Both sides have to agree on whether the address is valid. The fragment is compared only
        // when ours was accepted, since a refused address has none.
        const bool agrees = url.has_value() == row["valid"].get<bool>() &&
                            (!url || url->fragment == row["fragment"].get<std::string>());
        EXPECT_TRUE(agrees) << Json(input).dump() << " valid=" << row["valid"]
                            << " fragment=" << row["fragment"] << " ours: "
                            << (url ? "valid, fragment=" + url->fragment : std::string("invalid"));
        disagreements += agrees ? 0 : 1;
    }
    EXPECT_EQ(disagreements, 0);
}

// Readers may add a line end, and printed addresses may hold spaces, braces or backslashes. None
// of these may cost the label, so the parser drops the line ends, accepts the odd characters and
// treats a backslash in an https address as a slash.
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
    // Waits as long as a camera restart would take, so the zero below means that none was
    // scheduled.
    c.clock.advance(CodeScanner::CameraRestartMs);
    EXPECT_EQ(c.field.restarts, 0) << "a typed code leaves the camera alone";

    // The field is stricter than the camera path: a space in front, a second hash or a product
    // address finds nothing, though each contains the code A1. Spaces at the end are accepted, as
    // "A1   " shows further down.
    for (const char* missing : {"##A1", " A1", "https://shop.test/p#A1"}) {
        c.type(missing);
        EXPECT_EQ(c.lastNotice().title, "Not Found") << missing;
        EXPECT_EQ(c.field.text, QString::fromUtf8(missing)) << "kept after Not Found";
    }
    // Index 0 also shows that the successful scan before the loop gave no notice.
    EXPECT_EQ(c.feedback.notices[0].message, "No product found (##A1)") << "a typed hash is not added to";
    c.type("A1   ");
    EXPECT_EQ(c.baskets().lines()[0].quantity, 2);
    c.type("#A1"); // as the card shows it
    EXPECT_EQ(c.baskets().lines()[0].quantity, 3);
}

TEST(ScanMatching, LabelsWinAndAreRecordedOncePerBasket) {
    Counter c;
    // The address names product P3 but label L1, which belongs to the Lamp, so the two parts
    // disagree on purpose and the label decides.
    c.camera("https://shop.test/u#P3/L1");
    ASSERT_EQ(c.baskets().lines().size(), 1u);
    EXPECT_EQ(c.baskets().lines()[0].product.name, "Lamp") << "the label's owner, not the named product";
    ASSERT_EQ(c.baskets().scannedLabels().size(), 1u);
    const ScannedLabel& label = c.baskets().scannedLabels()[0];
    EXPECT_EQ(label.id, Verbatim{"21"});
    EXPECT_EQ(label.uuid, "#L1");
    EXPECT_EQ(label.productId, 2);
    // Compared before the clock moves on, so the stamp has to be the time of the scan itself.
    EXPECT_EQ(label.scannedAt, c.clock.nowMs());
    // One millisecond short and then exactly on time: this pins the delay from both sides.
    c.clock.advance(CodeScanner::CameraRestartMs - 1);
    EXPECT_EQ(c.field.restarts, 0);
    c.clock.advance(1);
    EXPECT_EQ(c.field.restarts, 1) << "the camera looks again a second after a hit";

    c.camera("https://shop.test/u#P2/L1");
    EXPECT_EQ(c.toastTitles(), QStringList{"Already Scanned"});
    EXPECT_EQ(c.feedback.notices[0].message, "#L1");
    EXPECT_EQ(c.baskets().lines()[0].quantity, 1);

    // Labels are remembered per basket, so in the new, empty basket L1 is not a repeat.
    c.baskets().create_cart();
    c.camera("https://shop.test/u#P2/L1");
    EXPECT_EQ(c.baskets().lines().size(), 1u) << "another basket takes the same label";

    // The product part is empty and no product owns the label, so there is no product code to show
    // and the message says null.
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
        // The Lamp is sold out before the scan, so the unit is refused. If its label were recorded
        // all the same, it would count as scanned without a line to belong to.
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
        // Two units with L1 and L2 go down to one, and L2 leaves. Stepping up again gives two
        // units with one label, so the number of labels may be lower than the quantity.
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
        // The basket is looked at after the popup's time, when the first sale is over and the next
        // one can begin.
        c.clock.advance(Checkout::SuccessPopupMs);
        EXPECT_TRUE(uuids(c).empty());
        c.camera("https://shop.test/u#P2/L2");
        c.transport.answer(201);
        c.checkout().openCheckout();
        c.checkout().processCheckout();
        // The body is there as soon as the second sale is sent, so the clock need not move again.
        ASSERT_EQ(c.transport.requests.size(), 2u);
        const Json second = Json::parse(c.transport.requests.back().body.toStdString());
        ASSERT_EQ(second["labels"].size(), 1u) << "each sale posts its own labels only";
        EXPECT_EQ(second["labels"][0]["uuid"], "#L2");
    }
}

// Without a label there is nothing to tell one unit from another, so a repeated code adds a unit
// and is not reported as already scanned.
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
    // One stamp in milliseconds for each key in `keys`; the test checks that the lengths match.
    std::vector<qint64> stamps;
    bool burst;
};

void PrintTo(const BurstCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

// Evenly spaced stamps: `everyMs(4, 5)` gives 1000, 1005, 1010 and 1015.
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
        // Overwritten at each key, so after the loop it holds the answer to the last key alone.
        burst = seen == ReaderBurst::Seen::Burst;
    }
    EXPECT_EQ(burst, c.burst);
}

// The pairs mark the limits: gaps of 40 ms pass and 41 ms do not, four characters pass and three
// do not. A pause starts the count anew, so in "PauseInsideTheRun" the four characters from 1300
// to 1315 are enough by themselves. In "StampsStepBack" only the two at 10 and 15 are left before
// Enter, and "AnotherKeyBreaksIt" has two on each side of the other key.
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

namespace {

// Packs with the maker's barcode in every printed form, a uuid that looks like a barcode, and two
// products that share one barcode.
constexpr const char* RetailShelf = R"([
  {"id":10,"uuid":"#R10","name":"Tea","barcode":"6150000001027","sale_price":2,"available_stock":50},
  {"id":11,"uuid":"#R11","name":"Gum","barcode":"96385074","sale_price":1,"available_stock":50},
  {"id":12,"uuid":"#R12","name":"Cola","barcode":"036000291452","sale_price":3,"available_stock":50},
  {"id":13,"uuid":"#R13","name":"Candy","barcode":"04252614","sale_price":1,"available_stock":50},
  {"id":14,"uuid":"#R14","name":"Case","barcode":"10614141000415","sale_price":30,"available_stock":50},
  {"id":15,"uuid":"#4006381333931","name":"Lookalike","sale_price":4,"available_stock":50},
  {"id":16,"uuid":"#R16","name":"Printed","barcode":"4006381333931","sale_price":4,"available_stock":50},
  {"id":17,"uuid":"#R17","name":"First","barcode":"5901234123457","sale_price":5,"available_stock":50},
  {"id":18,"uuid":"#R18","name":"Second","barcode":" 5901234123457 ","sale_price":5,"available_stock":50},
  {"id":19,"uuid":"#R19","name":"Internal","barcode":"ABC-123","sale_price":5,"available_stock":50}
])";

// The base constructor has already built a scanner for the plain shelf. Stock, start and scanner
// are therefore done over in that order, so that the codes are matched against this shelf.
struct RetailCounter : Counter {
    RetailCounter() {
        stock(RetailShelf);
        start();
        codes =
            std::make_unique<CodeScanner>(CodeScanner::Parts{catalog(), field, baskets(), feedback, clock});
    }
    // Names the last line, or gives an empty string when nothing was sold, so a comparison fails
    // instead of reading past the end.
    [[nodiscard]] std::string soldName() const {
        return baskets().lines().empty() ? std::string() : baskets().lines().back().product.name;
    }
};

} // namespace

// A pack sells by the barcode printed on it, in whichever form the reader, the camera or the
// cashier gives it; identifiers still win, and a misread check digit is told as such.
TEST(RetailCodes, EveryPrintedFormFindsItsPack) {
    struct Row {
        const char* code;
        const char* sold;   // nullptr: nothing sold
        const char* notice; // the notice's title when nothing is sold
    };
    // Forms match by their number, not their text: "06150000001027" and "6150000001027" are both
    // 6150000001027. The UPC-E code 04252614 is expanded to 042100005264, so a pack stored in one
    // form is found by the other. A uuid is tried before the barcode, which is why 4006381333931
    // sells Lookalike although Printed carries it as its barcode.
    const Row rows[] = {
        {"6150000001027", "Tea", nullptr},
        {"06150000001027", "Tea", nullptr},      // as GTIN-14
        {"615 0000 001027", "Tea", nullptr},     // typed with spaces
        {"6150000001027\r\n", "Tea", nullptr},   // a reader's line end
        {"96385074", "Gum", nullptr},            // EAN-8
        {"036000291452", "Cola", nullptr},       // UPC-A
        {"0036000291452", "Cola", nullptr},      // the same as EAN-13
        {"04252614", "Candy", nullptr},          // UPC-E, stored as UPC-E
        {"042100005264", "Candy", nullptr},      // its UPC-A
        {"10614141000415", "Case", nullptr},     // GTIN-14
        {"4006381333931", "Lookalike", nullptr}, // a uuid that looks like a barcode wins
        {"5901234123457", "First", nullptr},     // a shared barcode sells the first product
        {"6150000001021", nullptr, "Check Digit Wrong"},
        {"96385075", nullptr, "Check Digit Wrong"},
        {"10614141000416", nullptr, "Check Digit Wrong"},
        {"123456", nullptr, "Not Found"},        // no retail length
        {"ABC-123", nullptr, "Not Found"},       // a barcode that is no GTIN is found by search only
        {"6150000001034", nullptr, "Not Found"}, // a valid GTIN no product carries
    };
    // Each code goes through both ways in on a fresh counter, so no line or notice is left over
    // from the row before.
    for (const bool fromCamera : {false, true})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.code) + (fromCamera ? " (camera)" : " (typed)"));
            RetailCounter c;
            fromCamera ? c.camera(row.code) : c.type(row.code);
            if (row.sold) {
                ASSERT_EQ(c.baskets().lines().size(), 1u);
                EXPECT_EQ(c.soldName(), row.sold);
                EXPECT_EQ(c.feedback.played.back(), "scan");
                continue;
            }
            EXPECT_TRUE(c.baskets().lines().empty());
            ASSERT_FALSE(c.feedback.notices.empty());
            EXPECT_EQ(c.lastNotice().title, row.notice);
            EXPECT_EQ(c.feedback.played.back(), "error");
        }
}

TEST(RetailCodes, ACheckDigitMisreadIsToldWithTheCode) {
    RetailCounter c;
    c.type("6150000001021");
    EXPECT_EQ(c.lastNotice().message, "Check digit wrong: scan again (6150000001021)");
    EXPECT_EQ(c.field.text, "6150000001021") << "kept, to be corrected";
    // First and Second carry 5901234123457. The spaces around the second one do not hide the
    // match, and the pair counts as one shared code.
    EXPECT_EQ(c.catalog().sharedRetailCodes(), 1u) << "one barcode is on two products";
}

TEST(RetailCodes, ReadingTable) {
    using Status = RetailCode::Status;
    // Eight digits can be read in two ways. As an EAN-8, 04252614 has the weighted sum
    // 0+4+6+5+6+6+3 = 30, which calls for a 0 and not a 4, so its UPC-E reading alone remains.
    // Eight zeros pass both checks, and the number 0 is listed twice. Seven or fifteen digits, or
    // a letter O among them, are no retail code at all, which is a different answer from a wrong
    // check digit.
    const std::tuple<const char*, Status, std::vector<std::uint64_t>> rows[] = {
        {"6150000001027", Status::Valid, {6150000001027}},
        {"96385074", Status::Valid, {96385074}},
        {"04252614", Status::Valid, {42100005264}}, // UPC-E only: its EAN-8 digit is wrong
        {"036000291452", Status::Valid, {36000291452}},
        {"00000000", Status::Valid, {0, 0}}, // both readings, in order
        {"6150000001021", Status::WrongCheckDigit, {}},
        {"1234567", Status::NotRetail, {}},
        {"123456789012345", Status::NotRetail, {}},
        {"6150000O01027", Status::NotRetail, {}},
        {"", Status::NotRetail, {}},
    };
    for (const auto& [text, status, gtins] : rows) {
        const RetailCode code = readRetailCode(text);
        EXPECT_EQ(code.status, status) << text;
        EXPECT_EQ(code.gtins, gtins) << text;
    }
}

// "24*" before a code sells 24 in one line, or none of them; a quantity typed alone waits for the
// code the reader or the camera brings.
TEST(TypedQuantities, ManyUnitsInOneLineOrNone) {
    struct Row {
        const char* name;
        std::function<void(Counter&)> act;
        // Counts what the line holds at the end, not what was typed: A1 followed by 2*A1 gives 3.
        int quantity;       // of the one line; 0: no line
        const char* notice; // the last notice's title when nothing was sold
    };
    // A quantity is all or nothing: 6 of 5 sells none, not 5. Zero and 10000 are turned down as
    // quantities before stock matters. One label stands for one unit, so a waiting "2*" cannot be
    // applied to a labelled Lamp.
    const std::vector<Row> rows{
        {"star", [](Counter& c) { c.type("3*A1"); }, 3, nullptr},
        {"times sign", [](Counter& c) { c.type("3\u00D7A1"); }, 3, nullptr},
        {"spaces and a reader's end", [](Counter& c) { c.type(" 3 * A1\r\n"); }, 3, nullptr},
        {"all the stock", [](Counter& c) { c.type("5*A1"); }, 5, nullptr},
        {"onto a line already there",
         [](Counter& c) {
             c.type("A1");
             c.type("2*A1");
         },
         3, nullptr},
        {"more than the stock", [](Counter& c) { c.type("6*A1"); }, 0, "Stock Limit"},
        {"zero", [](Counter& c) { c.type("0*A1"); }, 0, "Quantity"},
        {"too many", [](Counter& c) { c.type("10000*A1"); }, 0, "Quantity"},
        {"then the camera",
         [](Counter& c) {
             // "3*" stays in the field, and the camera's code takes its quantity from there.
             c.type("3*");
             c.camera("A1");
         },
         3, nullptr},
        {"then the reader",
         [](Counter& c) {
             c.type("3*");
             // A reader types behind what is already in the field, which makes it "3*A1" before
             // the scan.
             c.field.text += "A1";
             c.codes->scanBarcode();
         },
         3, nullptr},
        {"a labelled unit",
         [](Counter& c) {
             c.type("2*");
             c.camera("https://shop.example/l#P2/L1");
         },
         0, "One At A Time"},
        {"not found", [](Counter& c) { c.type("2*ZZ"); }, 0, "Not Found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Counter c;
        row.act(c);
        if (row.quantity > 0) {
            ASSERT_EQ(c.baskets().lines().size(), 1u);
            EXPECT_EQ(c.baskets().lines()[0].quantity, row.quantity);
            // Plain starts with 5, so 3 in the basket leaves 2; refused rows must leave all 5.
            EXPECT_EQ(c.stockOf(1), 5 - row.quantity) << "the units are held from the shelf";
            EXPECT_EQ(c.field.text, "") << "the quantity is used once";
            continue;
        }
        EXPECT_TRUE(c.baskets().lines().empty());
        EXPECT_EQ(c.stockOf(1), 5);
        ASSERT_FALSE(c.feedback.notices.empty());
        EXPECT_EQ(c.lastNotice().title, row.notice);
    }
    Counter c;
    c.type("6*A1");
    EXPECT_EQ(c.lastNotice().message, "Only 5 of Plain available: 6 cannot be sold.");
    c.type("3*");
    // The one notice is from the refused 6*A1 above; "3*" adds none and stays in the field.
    EXPECT_TRUE(c.feedback.notices.size() == 1u) << "a quantity alone waits without a word";
    EXPECT_EQ(c.field.text, "3*");
}

TEST(TypedQuantities, RetailCodesTakeAQuantityToo) {
    RetailCounter c;
    // The shelf holds 50, so the 12 are within stock and the digits after the star are still read
    // as a barcode.
    c.type("12*6150000001027");
    ASSERT_EQ(c.baskets().lines().size(), 1u);
    EXPECT_EQ(c.baskets().lines()[0].quantity, 12);
}

namespace {

// EAN-13: the twelve digits given and their check digit.
std::string withCheckDigit(const std::string& twelve) {
    int sum = 0;
    for (std::size_t i = 0; i < twelve.size(); ++i)
        sum += (twelve[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return twelve + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Deli goods the scales know by item code, and one product whose uuid is a scale label.
constexpr const char* DeliShelf = R"([
  {"id":30,"uuid":"#D30","name":"Ham","barcode":"12345","sale_price":12,"available_stock":10},
  {"id":31,"uuid":"#D31","name":"Cheese","barcode":"00777","sale_price":20,"available_stock":0.3},
  {"id":32,"uuid":"#D32","name":"Olives","barcode":"42","sale_price":8,"available_stock":5},
  {"id":33,"uuid":"#2200001000005","name":"Voucher","sale_price":10,"available_stock":5}
])";

// Each layout gives a prefix or a range of them, the digits of the item code, a check digit for
// the value if there is one, the value's kind and length, and its decimals. With the final check
// digit each adds up to 13: 2 + 5 + 5 + 1, or 2 + 4 + 1 + 5 + 1 where there is a check.
constexpr const char* DeliLayouts = "20-23:item5:price5:2, 24-25:item5:weight5:3,28:item4:check:price5:2,"
                                    "29:item5:check:price4:2";

struct DeliCounter : Counter {
    DeliCounter() {
        stock(DeliShelf);
        start();
        codes =
            std::make_unique<CodeScanner>(CodeScanner::Parts{catalog(), field, baskets(), feedback, clock});
        // Set on the scanner made just above; the one from the base constructor is gone, and a new
        // scanner starts without these layouts.
        codes->setScaleLayouts(parseScaleLabels(DeliLayouts).layouts);
    }
};

} // namespace

TEST(ScaleLabels, TheSettingTable) {
    const auto layouts = parseScaleLabels(DeliLayouts);
    ASSERT_EQ(layouts.problem, "");
    ASSERT_EQ(layouts.layouts.size(), 4u);
    // The order is first and last prefix, item digits, whether the value has a check digit, what
    // it carries, value digits and decimals. A single prefix such as 28 fills both ends of the
    // range.
    EXPECT_EQ(layouts.layouts[1], (ScaleLayout{24, 25, 5, false, ScaleLayout::Carries::Weight, 5, 3}));
    EXPECT_EQ(layouts.layouts[2], (ScaleLayout{28, 28, 4, true, ScaleLayout::Carries::Price, 5, 2}));
    // An empty setting is allowed: it means no layouts and is not reported as a problem.
    EXPECT_TRUE(parseScaleLabels("").layouts.empty());
    EXPECT_EQ(parseScaleLabels("").problem, "");
    // One bad layout refuses the whole setting: the last row starts with a good layout and still
    // yields none. Adding up to 13 is not enough either, since "20:item6:check:price3:2" does (2 +
    // 6 + 1 + 3 + 1) but has a value too short for a check digit.
    const std::pair<const char*, const char*> refused[] = {
        {"20-23:item5:price5", "needs four or five parts"},
        {"19:item5:price5:2", "needs a prefix from 20 to 29"},
        {"23-20:item5:price5:2", "needs a prefix from 20 to 29"},
        {"20-30:item5:price5:2", "needs a prefix from 20 to 29"},
        {"2a:item5:price5:2", "needs a prefix from 20 to 29"},
        {"20:item:price5:2", "needs the item code's digits second"},
        {"20:item7:price3:2", "needs the item code's digits second"},
        {"20:item4:chk:price5:2", "needs \"check\" or nothing"},
        {"20:item5:cost5:2", "needs the value as priceN or weightN"},
        {"20:item5:price5:6", "needs to end with how many"},
        {"20:item5:price5:x", "needs to end with how many"},
        {"20:item6:check:price3:2", "can have a check digit only before a value of 4 or 5"},
        {"20:item5:price4:2", "does not make 13 digits"},
        {"20-23:item5:price5:2,23:item5:weight5:3", "takes a prefix an earlier layout has"},
    };
    for (const auto& [text, why] : refused) {
        const auto setting = parseScaleLabels(text);
        EXPECT_TRUE(setting.layouts.empty()) << text;
        EXPECT_NE(setting.problem.find(why), std::string::npos) << text << ": " << setting.problem;
    }
    EXPECT_EQ(
        parseScaleLabels("20:item5:price4:2").problem,
        "\"20:item5:price4:2\" does not make 13 digits: prefix 2, the item, the check, the value and 1");
}

TEST(ScaleLabels, PriceCheckDigitsOfFourAndFiveDigits) {
    // Worked examples of the weighting factors 2-, 3, 5+ and 5-.
    EXPECT_EQ(valueCheckDigit("2875"), 9);
    // The Olives label below carries this 6 in front of 14685, and one of the Ham labels carries
    // the 9 of the example above in front of 2875.
    EXPECT_EQ(valueCheckDigit("14685"), 6);
    EXPECT_EQ(valueCheckDigit("0000"), 0);
    EXPECT_EQ(valueCheckDigit("00000"), 0);
}

// Each layout of the setting sells through the code field and the camera; a wrong check digit,
// inside the label or its own, is told; a uuid still wins.
TEST(ScaleLabels, EveryLayoutSellsItsLine) {
    // A row gives either a weight or a printed price. Both are empty for an ordinary product and
    // for a code that sells nothing.
    struct Row {
        std::string code;
        const char* sold; // nullptr: nothing sold
        const char* notice;
        std::optional<double> weightKg;
        std::optional<double> labelPrice;
        double amount;
    };
    // Prefix 21, item 12345 and price 01234 with two decimals make 12.34, whatever the shelf's
    // price for Ham is.
    const std::string ham12_34 = withCheckDigit("211234501234");
    // Prefix 24 carries a weight: 00256 with three decimals is 0.256 kg, and at 20 per kg the line
    // comes to 5.12.
    const std::string cheese0_256 = withCheckDigit("240077700256");
    // The item is 0042, which still finds the barcode "42", so zeros in front do not matter. The 6
    // after it is the price's check digit, and 14685 is 146.85.
    const std::string olives146_85 = withCheckDigit("280042614685");
    const std::string ham28_75 = withCheckDigit("291234592875");
    std::string hamWrongCheck = ham12_34;
    // Moves the last digit on by one, with 9 going round to 0, so the label differs from a good
    // one in its check digit alone.
    hamWrongCheck.back() = static_cast<char>('0' + (hamWrongCheck.back() - '0' + 1) % 10);
    // Where the price's own check digit is wrong, `withCheckDigit` still makes the outer one
    // right, so only the inner check can refuse the label. The row for 0.4 kg is well formed and
    // fails on stock, because there is 0.3 kg of Cheese.
    const std::vector<Row> rows{
        {ham12_34, "Ham", nullptr, std::nullopt, 12.34, 12.34},
        {"21 12345 01234 " + ham12_34.substr(12) + "\r\n", "Ham", nullptr, std::nullopt, 12.34, 12.34},
        {cheese0_256, "Cheese", nullptr, 0.256, std::nullopt, 0.256 * 20},
        {olives146_85, "Olives", nullptr, std::nullopt, 146.85, 146.85},
        {ham28_75, "Ham", nullptr, std::nullopt, 28.75, 28.75},
        {"2200001000005", "Voucher", nullptr, std::nullopt, std::nullopt, 10}, // its uuid wins
        {hamWrongCheck, nullptr, "Check Digit Wrong", std::nullopt, std::nullopt, 0},
        {withCheckDigit("280042514685"), nullptr, "Check Digit Wrong", std::nullopt, std::nullopt,
         0}, // the price check digit
        {withCheckDigit("291234582875"), nullptr, "Check Digit Wrong", std::nullopt, std::nullopt, 0},
        {withCheckDigit("219999901234"), nullptr, "Not Found", std::nullopt, std::nullopt,
         0}, // no product has the item
        {withCheckDigit("240077700400"), nullptr, "Stock Limit", std::nullopt, std::nullopt,
         0}, // 0.4 kg of 0.3
        {withCheckDigit("261234501234"), nullptr, "Not Found", std::nullopt, std::nullopt,
         0}, // no layout: a GTIN nobody carries
    };
    for (const bool fromCamera : {false, true})
        for (const Row& row : rows) {
            SCOPED_TRACE(row.code + (fromCamera ? " (camera)" : " (typed)"));
            DeliCounter c;
            fromCamera ? c.camera(row.code.c_str()) : c.type(row.code.c_str());
            if (!row.sold) {
                EXPECT_TRUE(c.baskets().lines().empty());
                if (!c.feedback.notices.empty())
                    SCOPED_TRACE(c.lastNotice().message.toStdString());
                ASSERT_FALSE(c.feedback.notices.empty());
                EXPECT_EQ(c.lastNotice().title, row.notice);
                continue;
            }
            ASSERT_EQ(c.baskets().lines().size(), 1u)
                << (c.feedback.notices.empty() ? std::string() : c.lastNotice().message.toStdString());
            const CartLine& line = c.baskets().lines()[0];
            EXPECT_EQ(line.product.name, row.sold);
            EXPECT_DOUBLE_EQ(lineAmount(line), row.amount);
            EXPECT_EQ(line.quantity, 1);
            // Tests whether the row gives a weight or a price, not how large it is. The Voucher
            // gives neither and has to be an ordinary line, although its code has a scale prefix.
            EXPECT_EQ(line.scale.has_value(), row.weightKg || row.labelPrice);
            if (line.scale) {
                EXPECT_EQ(line.scale->weightKg, row.weightKg);
                EXPECT_EQ(line.scale->labelPrice, row.labelPrice);
            }
            EXPECT_EQ(c.field.text, "");
        }
}

TEST(ScaleLabels, EachLabelIsItsOwnLineAndHoldsItsWeightFromStock) {
    DeliCounter c;
    // The same label twice makes two lines: equal packs are told apart by being scanned
    // separately, so a repeat is neither merged nor refused.
    c.type(withCheckDigit("240077700100").c_str());
    c.type(withCheckDigit("240077700100").c_str()); // a second pack of the same weight
    c.type("12345");                                // the item code alone is no label
    ASSERT_EQ(c.baskets().lines().size(), 2u);
    // Compared with a tolerance because 0.1 and 0.3 have no exact binary form and the subtractions
    // leave a tiny remainder.
    EXPECT_NEAR(c.stockOf(31), 0.1, 1e-9) << "0.3 kg less two of 0.1 kg";
    // A label is one weighed pack, so its quantity cannot go up; for the same reason the "2*"
    // below is refused.
    EXPECT_FALSE(c.baskets().updateQuantity(0, 1));
    EXPECT_EQ(c.lastNotice().title, "Scale Label");
    const std::string twoLabels = "2*" + withCheckDigit("211234501234");
    c.type(twoLabels.c_str());
    EXPECT_EQ(c.lastNotice().title, "One At A Time");
    c.baskets().removeFromCart(0);
    EXPECT_NEAR(c.stockOf(31), 0.2, 1e-9) << "a removed label gives its weight back";
    // After the removal above, the second pack has moved up to index 0. Taking its one unit away
    // removes the line, and the stock is back at the full 0.3 kg.
    EXPECT_TRUE(c.baskets().updateQuantity(0, -1)) << "minus on a label's line removes it";
    EXPECT_NEAR(c.stockOf(31), 0.3, 1e-9);
}

// The same Ham label and shelf as above, but `setScaleLayouts` is not called. The code is then
// read as an ordinary EAN-13, its check digit is right and no product carries it, so the notice is
// "Not Found" and not a check digit error.
TEST(ScaleLabels, WithoutTheSettingAnInStoreCodeIsARetailCode) {
    Counter c;
    c.stock(DeliShelf);
    c.start();
    c.codes = std::make_unique<CodeScanner>(
        CodeScanner::Parts{c.catalog(), c.field, c.baskets(), c.feedback, c.clock});
    c.type(withCheckDigit("211234501234").c_str());
    EXPECT_EQ(c.lastNotice().title, "Not Found");
}
