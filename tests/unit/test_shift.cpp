#include "backoffice/TextFormats.h"
#include "selling/CounterDevices.h"
#include "selling/ReceiptHeader.h"
#include "selling/ShiftBook.h"
#include "selling/ShiftCodec.h"
#include "selling/ShiftDesk.h"
#include "selling/ShiftReport.h"
#include "selling/TypedAmount.h"
#include "support/FailingLocalStore.h"
#include "support/SellingDesk.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tillora;
using namespace tillora::testing;

namespace {

// Milliseconds. Later moments are written as offsets from it: Opened + 60'000 is one minute into
// the shift.
constexpr std::int64_t Opened = 1'765'000'000'000;

// The shift as a restart finds it again in the store.
Shift restarted(const Shift& shift) {
    // A text that does not read back fails the test here but hands on an empty Shift, so the empty
    // optional is never dereferenced and the figures after it fail as well.
    const auto read = shiftFromText(shiftText(shift));
    EXPECT_TRUE(read.has_value());
    return read.value_or(Shift{});
}

} // namespace

// A day at one drawer: a float, sales by every method, cash in and out, No Sale, a change of
// cashier and two restarts, then the count. Every figure is the receipts' to the cent.
TEST(ShiftDay, EveryFigureIsTheReceiptsToTheCent) {
    // One event of the day. apply gets the shift so far and returns the next one without changing
    // its argument, so restarted() fits in as a step like any other.
    struct Step {
        const char* what;
        std::function<Shift(const Shift&)> apply;
        double receiptTotal; // the sale's total as its receipt shows it; 0 for no sale
    };
    // The first restart stands before the second cashier's sales, so those are added to a shift
    // that was read back from text. The second comes last, so the totals below are also checked
    // after a read.
    const std::vector<Step> day{
        {"cash sale", [](const Shift& s) { return s.withSale(cents(12.15), 3, "cash", "Ada"); }, 12.15},
        {"card sale", [](const Shift& s) { return s.withSale(cents(7.5), 1, "card", "Ada"); }, 7.5},
        {"qr sale", [](const Shift& s) { return s.withSale(cents(3.33), 2, "qr", "Ada"); }, 3.33},
        {"cash in",
         [](const Shift& s) {
             return s.withMovement(
                 {CashMovement::Kind::In, 2000, "change from the bank", "Ada", Opened + 60'000});
         },
         0},
        {"no sale", [](const Shift& s) { return s.withNoSale("Ada"); }, 0},
        {"restart", restarted, 0},
        {"next cashier's sale", [](const Shift& s) { return s.withSale(cents(0.1), 1, "cash", "Bayo"); },
         0.1},
        {"and another", [](const Shift& s) { return s.withSale(cents(0.2), 1, "cash", "Bayo"); }, 0.2},
        {"cash out",
         [](const Shift& s) {
             // The amount is positive here too: the kind gives the direction, and expectedCash()
             // takes it off.
             return s.withMovement(
                 {CashMovement::Kind::Out, 525, "window cleaner", "Bayo", Opened + 120'000});
         },
         0},
        {"restart again", restarted, 0},
    };
    Shift shift = Shift::opened("shift-1", Opened, "Ada", 5000);
    Cents receipts = 0;
    for (const Step& step : day) {
        SCOPED_TRACE(step.what);
        shift = step.apply(shift);
        receipts += cents(step.receiptTotal);
        // Compared after every step, so that the trace names the one that broke the sum. Steps
        // that are no sale add 0 to the receipts, which also proves that cash movements, No Sale
        // and restarts leave the takings alone.
        EXPECT_EQ(shift.takings.total(), receipts);
    }
    EXPECT_EQ(shift.takings.sales, 5);
    // 3 + 1 + 2 items sold by Ada and 1 + 1 by Bayo.
    EXPECT_EQ(shift.takings.items, 8);
    // 12.15 + 0.10 + 0.20 in cash. The two cash movements are not takings and show up only in
    // expectedCash().
    EXPECT_EQ(shift.takings.cash, 1245);
    EXPECT_EQ(shift.takings.card, 750);
    EXPECT_EQ(shift.takings.digital, 333);
    EXPECT_EQ(shift.noSales, 1);
    // 77.20. Card and QR takings are left out because that money never enters the drawer.
    EXPECT_EQ(shift.expectedCash(), 5000 + 1245 + 2000 - 525);
    EXPECT_EQ(shift.difference(), std::nullopt) << "nothing counted yet";
    ASSERT_EQ(shift.byCashier.size(), 2u);
    EXPECT_EQ(shift.byCashier[0].staff, "Ada");
    // 1215 + 750 + 333. A cashier's share covers all payment methods, not just the cash.
    EXPECT_EQ(shift.byCashier[0].takings.total(), 2298);
    EXPECT_EQ(shift.byCashier[0].noSales, 1);
    EXPECT_EQ(shift.byCashier[1].staff, "Bayo");
    EXPECT_EQ(shift.byCashier[1].takings.cash, 30) << "0.1 + 0.2 is 30 cents, not 30.000000000000004";
    EXPECT_TRUE(shift.isOpen());

    // closed() returns a closed copy and leaves shift open, which is why the same shift can be
    // closed again below with another count: 7700 - 7720 = -20.
    const Shift over = restarted(shift.closed(8000, "Bayo", Opened + 3'600'000));
    EXPECT_FALSE(over.isOpen());
    EXPECT_EQ(over.difference(), 280) << "80.00 counted against 77.20 expected";
    EXPECT_EQ(over.closedBy, "Bayo");
    EXPECT_EQ(restarted(shift.closed(7700, "Bayo", Opened)).difference(), -20) << "short";
    EXPECT_EQ(over, shift.closed(8000, "Bayo", Opened + 3'600'000)) << "nothing lost in the store";
}

TEST(ShiftDay, ManySmallSalesKeepEveryCent) {
    Shift shift = Shift::opened("shift-2", Opened, "Ada", 0);
    double asDoubles = 0;
    for (int i = 0; i < 10000; ++i) {
        shift = shift.withSale(cents(0.1), 1, "cash", "Ada");
        asDoubles += 0.1;
    }
    // 0.1 has no exact binary form. Each sale is turned into 10 cents before it is added, so ten
    // thousand of them make exactly 100000, while the running double drifts away from 1000.
    EXPECT_EQ(shift.takings.cash, 100000);
    EXPECT_NE(asDoubles, 1000.0) << "what summing the shown totals as doubles would have given";
}

TEST(ShiftRecord, DamagedTextsAndTheTotalsKeptBeforeShifts) {
    EXPECT_FALSE(shiftFromText("not json"));
    EXPECT_FALSE(shiftFromText("[]"));
    EXPECT_FALSE(shiftFromText(R"({"opened_by":"Ada"})")) << "no id: no shift";
    // With an id present the shift is kept, and each damaged field falls back to its default. The
    // takings text becomes zero takings, the quoted "5000" is not taken for a number, and the
    // stray 1 among the cashiers is skipped while the entry for A stays.
    const auto sparse = shiftFromText(R"({"id":"s","takings":"x","movements":{},"cashiers":[1,{"staff":"A"}],
                                          "opening_float_cents":"5000"})");
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->takings, Takings{});
    EXPECT_EQ(sparse->openingFloat, 0);
    ASSERT_EQ(sparse->byCashier.size(), 1u);
    EXPECT_TRUE(sparse->isOpen());

    ShiftStats running;
    running.salesCount = 3;
    running.itemsSold = 7;
    // The old totals are doubles. The carried shift must hold 30 cents for this one, not the
    // fraction the addition leaves behind.
    running.cashTotal = 0.1 + 0.2;
    running.cardTotal = 19.99;
    running.digitalTotal = 5;
    running.noSaleOpenings = 2;
    const Shift carried = shiftFromRunningTotals(running, "shift-0", Opened);
    // In the order sales, items, cash, card, digital; all the money is in cents.
    EXPECT_EQ(carried.takings, (Takings{3, 7, 30, 1999, 500}));
    EXPECT_EQ(carried.noSales, 2);
    EXPECT_EQ(carried.openedAtMs, Opened);
    EXPECT_TRUE(carried.isOpen());
}

TEST(TypedAmounts, OnlyWhatACashierMeansIsRead) {
    struct Case {
        const char* typed;
        std::optional<Cents> read;
    };
    const std::vector<Case> cases{
        {"50", 5000},
        {"50.5", 5050},
        {"50.05", 5005},
        {" 7.25 ", 725},
        {"0", 0},
        {".5", 50},
        {"5.", 500},
        {"", {}},
        {".", {}},
        {"5,000", {}},
        {"1e4", {}},
        {"5000abc", {}},
        {"-5", {}},
        {"+5", {}},
        {"5.001", {}},
        {"1.2.3", {}},
        {"0x10", {}},
        {"٥", {}},
        {"nan", {}},
        {"1000000000", 100'000'000'000},
        {"1000000000.01", {}},
        {"99999999999999999999", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typedAmount(c.typed, 100'000'000'000), c.read) << '"' << c.typed << '"';
        EXPECT_EQ(typedAmountFault(c.typed, 100'000'000'000) == TypedAmountFault::None, c.read.has_value())
            << '"' << c.typed << '"';
    }
    // What the cashier is told is wrong.
    EXPECT_EQ(typedAmountFault("  ", 100), TypedAmountFault::Empty);
    EXPECT_EQ(typedAmountFault("5,000", 100), TypedAmountFault::NotAnAmount);
    EXPECT_EQ(typedAmountFault("1.001", 100), TypedAmountFault::NotAnAmount);
    EXPECT_EQ(typedAmountFault("1.01", 100), TypedAmountFault::AboveCeiling);
    EXPECT_EQ(typedAmountFault("99999999999999999999", 100), TypedAmountFault::AboveCeiling);
}

namespace {

// The tests name products by their place in this list, counted from 0, not by id: 0 is Soap at
// 5.00, 1 is Tea at 2.15, 2 is Salt at 0.10.
constexpr const char* Shelf = R"([
  {"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":500},
  {"id":2,"uuid":"#P2","name":"Tea","sale_price":2.15,"available_stock":900},
  {"id":3,"uuid":"#P3","name":"Salt","sale_price":0.1,"available_stock":900}
])";

// The drawer and printer as the shift uses them: every kick opens, every document is kept.
struct RecordedDevices final : CounterDevices {
    std::vector<ReceiptDocument> printed;
    int drawerOpenings = 0;
    QCoro::Task<bool> openDrawer() override {
        ++drawerOpenings;
        co_return true;
    }
    void printDocument(ReceiptDocument document) override { printed.push_back(std::move(document)); }
};

// The selling units with the shift's desk on top, started from what is stored.
struct ShopHeader final : ReceiptHeaderSource {
    ReceiptHeader receiptHeader() const override { return {QStringLiteral("Shop"), {}}; }
};

// Keeps sums of the receipts beside the shift's own takings, so a sale counted twice or not at all
// makes the two differ. What is stored outlives begin(), and calling it again therefore plays a
// restart of the terminal.
struct ShiftCounter : SellingDesk {
    RecordedDevices devices;
    ShopHeader header;
    std::unique_ptr<ShiftDesk> desk;
    Cents receipts = 0; // every receipt of the shift, as printed
    Cents cashReceipts = 0;

    ShiftCounter() {
        signIn();
        stock(Shelf);
        begin();
    }
    ~ShiftCounter() { desk.reset(); }
    ShiftCounter(const ShiftCounter&) = delete;
    ShiftCounter& operator=(const ShiftCounter&) = delete;

    // The old desk is dropped first because it was built on the selling units that start() sets up
    // anew.
    void begin() {
        desk.reset();
        start();
        desk = std::make_unique<ShiftDesk>(
            ShiftDesk::Parts{shifts(), *session, queue(), devices, header, feedback, clock, Currency});
    }
    // Runs one sale from basket to finished popup. A product is listed once per unit, so {2, 2, 2}
    // is three Salt for 0.30. The reply is scripted before processCheckout(), which posts the sale
    // at once, and the clock then runs past the success popup so that the next sale does not begin
    // under it.
    void sell(std::vector<int> products, const char* method, const char* cash = "") {
        for (int product : products)
            baskets().addToCart(product);
        checkout().openCheckout();
        checkout().setSelectedPayment(QString::fromLatin1(method));
        checkout().setCashGiven(QString::fromLatin1(cash));
        transport.answer(201);
        checkout().processCheckout();
        // A failed assertion returns from sell() only. The calling test carries on, marked as
        // failed and with this receipt missing from the sums.
        ASSERT_TRUE(checkout().lastReceipt());
        count(*checkout().lastReceipt());
        clock.advance(Checkout::SuccessPopupMs);
    }
    void count(const Receipt& receipt) {
        receipts += cents(receipt.totals.total);
        // The receipt carries the method in capitals, although checkout was given "cash" in small
        // letters.
        if (receipt.paymentMethod == "CASH")
            cashReceipts += cents(receipt.totals.total);
    }
};

QStringList rowTexts(const QList<ReceiptDocument::Row>& rows) {
    QStringList texts;
    for (const auto& row : rows)
        texts.append(row.label + ' ' + row.value);
    return texts;
}

} // namespace

// A day at one lane through the real selling units: a float, sales by every method, cash in and
// out, No Sale, a change of cashier, a stop while a sale travels, restarts, the close and its Z
// report, every figure against the receipts to the cent.
TEST(ShiftDesk, ADayClosesToTheCentOfItsReceipts) {
    ShiftCounter t;
    EXPECT_FALSE(t.shift().takings.sales);
    ASSERT_TRUE(t.desk->openShift(QStringLiteral("50")));
    EXPECT_EQ(t.shift().openingFloat, 5000);
    EXPECT_EQ(t.shift().openedBy, "Ada");

    t.sell({0, 1}, "cash", "10");   // 7.15
    t.sell({2, 2, 2}, "cash", "1"); // 0.30
    t.sell({1}, "card");            // 2.15
    t.sell({0, 0}, "qr");           // 10.00
    ASSERT_TRUE(t.desk->moveCash(true, QStringLiteral("20"), QStringLiteral("change from the bank")));
    // Recorded in the shift book directly and not through the desk, so it does not add to the
    // drawer openings counted below.
    ASSERT_TRUE(t.shifts().recordNoSale("Ada"));
    ASSERT_TRUE(t.desk->moveCash(false, QStringLiteral("5.25"), QStringLiteral("window cleaner")));
    EXPECT_EQ(t.devices.drawerOpenings, 2) << "cash in and out open the drawer";
    EXPECT_EQ(t.devices.printed.size(), 2u) << "and print a slip each";

    // The next cashier signs in on the same lane: the same shift, a share of its own.
    t.storage.values["staff"] = R"({"id":5,"name":"Bayo","email":"bayo@shop.test","client_id":9})";
    t.begin();
    t.sell({2}, "cash", "0.1");
    // Stopped while a sale travels: the next start keeps the sale and counts it once.
    t.baskets().addToCart(1);
    t.checkout().openCheckout();
    // No payment method is picked for this sale, and it is taken as cash: the amount goes into
    // cashReceipts further down.
    t.checkout().setCashGiven(QStringLiteral("3"));
    t.transport.hang();
    t.checkout().processCheckout();
    ASSERT_TRUE(t.checkout().isProcessing());
    // One Tea at 2.15. The sale stops before there is a receipt to read, so its amount is written
    // out and added to both sums by hand.
    const Cents travelling = 215;
    // The terminal stops here; the post it left behind ends with it.
    t.desk.reset();
    t.stop();
    t.clock.advance(SaleSender::TimeoutMs);
    t.begin();
    t.receipts += travelling;
    t.cashReceipts += travelling;
    ASSERT_EQ(t.queue().count(), 1) << "the travelling sale waits to sync";
    t.begin(); // once more: still counted once
    t.sell({0}, "card");
    // Stopped while the sale's popup shows: counted already, and not again at the next start.
    t.baskets().addToCart(1);
    t.checkout().openCheckout();
    t.checkout().setSelectedPayment(QStringLiteral("qr"));
    t.transport.answer(201);
    t.checkout().processCheckout();
    ASSERT_TRUE(t.checkout().showSuccess());
    // Added to the sums before the restart. If the next start counted the sale again, the takings
    // would exceed the receipts by 2.15 and there would be nine sales.
    t.count(*t.checkout().lastReceipt());
    t.begin();
    ASSERT_TRUE(t.checkout().showReceiptModal()) << "the next start shows the sale it kept";

    const Shift open = t.shift();
    // Ada's sales make 19.60 and Bayo's 0.10 + 2.15 + 5.00 + 2.15 = 9.40, so 29.00 in all. Of that
    // 9.70 is cash, which puts the expected drawer at 50.00 + 9.70 + 20.00 - 5.25 = 74.45.
    EXPECT_EQ(open.takings.total(), t.receipts);
    EXPECT_EQ(open.takings.cash, t.cashReceipts);
    EXPECT_EQ(open.takings.sales, 8);
    EXPECT_EQ(open.expectedCash(), 5000 + t.cashReceipts + 2000 - 525);
    ASSERT_EQ(open.byCashier.size(), 2u);
    EXPECT_EQ(open.byCashier[0].takings.total() + open.byCashier[1].takings.total(), t.receipts);
    EXPECT_EQ(open.byCashier[1].staff, "Bayo");
    EXPECT_EQ(open.byCashier[1].takings.sales, 4);
    // Only the fixed beginning, 24 characters with the comma and the space, is compared.
    EXPECT_EQ(t.desk->waitingText().left(24), QStringLiteral("1 sale waiting to sync, "));

    // A count that cannot be read must block the close, not pass as zero and book the whole drawer
    // as missing.
    t.desk->setCountedText(QStringLiteral("not money"));
    EXPECT_FALSE(t.desk->canClose());
    EXPECT_FALSE(t.desk->closeShift());
    // 93.00 against 74.45 expected leaves the drawer 18.55 over.
    t.desk->setCountedText(QStringLiteral("93"));
    const Cents expected = open.expectedCash();
    EXPECT_EQ(t.desk->countDifferenceText(), differenceText(QStringLiteral("\u20A6"), 9300 - expected));
    ASSERT_TRUE(t.desk->closeShift());
    EXPECT_FALSE(t.shifts().current());
    EXPECT_TRUE(t.shifts().awaitingFloat());

    const ReceiptDocument& z = t.devices.printed.back();
    EXPECT_EQ(z.addressLines, QStringList{"Z REPORT - SHIFT CLOSED"});
    const QString n = QStringLiteral("\u20A6");
    EXPECT_EQ(z.grandTotal.value, centsText(n, t.receipts));
    EXPECT_TRUE(rowTexts(z.totals).contains("Cash: " + centsText(n, t.cashReceipts)));
    EXPECT_TRUE(rowTexts(z.totals).contains("Sales: 8"));
    EXPECT_TRUE(rowTexts(z.totals).contains("No Sale: 1"));
    EXPECT_TRUE(rowTexts(z.payment).contains("Opening float: " + centsText(n, 5000)));
    EXPECT_TRUE(rowTexts(z.payment).contains("Cash in: " + centsText(n, 2000)));
    EXPECT_TRUE(rowTexts(z.payment).contains("Cash out: -" + centsText(n, 525)));
    EXPECT_TRUE(rowTexts(z.payment).contains("Expected cash: " + centsText(n, expected)));
    EXPECT_TRUE(rowTexts(z.payment).contains("Counted cash: " + centsText(n, 9300)));
    EXPECT_TRUE(rowTexts(z.payment).contains("Difference: " + differenceText(n, 9300 - expected)));
    ASSERT_EQ(z.items.size(), 2) << "a line per cashier";
    EXPECT_TRUE(z.footerLines.last().startsWith("1 sale waiting to sync")) << "closing with sales waiting";

    // The closed shift stays in the history after a restart, and prints again the same.
    t.begin();
    const auto history = t.shifts().history();
    ASSERT_TRUE(history && history->size() == 1u);
    EXPECT_EQ(history->front().counted, 9300);
    EXPECT_EQ(history->front().takings.total(), t.receipts);
    t.desk->reprint(QString::fromStdString(history->front().id));
    EXPECT_EQ(t.devices.printed.back().grandTotal.value, z.grandTotal.value);
    EXPECT_TRUE(t.shifts().awaitingFloat()) << "the float is asked at the next sign-in";
    ASSERT_TRUE(t.desk->openShift(QString()));
    EXPECT_EQ(t.shift().openingFloat, 0) << "an empty float is no float";
    EXPECT_EQ(t.shift().takings, Takings{}) << "the next shift starts from nothing";
}

// An announcement that outlived its sale (its removal failed, as on a busy or full disk) is never
// counted again at a later start, however many sales came after it.
TEST(ShiftDesk, ASaleCountedBeforeAStopIsNotCountedAgain) {
    ShiftCounter t;
    t.baskets().addToCart(0);
    t.checkout().openCheckout();
    t.transport.answer(201);
    t.checkout().processCheckout();
    ASSERT_TRUE(t.checkout().showSuccess());
    // Copied while the success popup still shows and the record is in the store. Putting it back
    // after twenty more sales gives the state a failed removal would leave. One sale and those
    // twenty make 21; counting the old one again would make 22.
    const std::string announcement = t.storage.values.at(Checkout::UnshownSaleKey);
    t.clock.advance(Checkout::SuccessPopupMs);
    for (int sale = 0; sale < 20; ++sale)
        t.sell({2}, "cash", "1");
    t.storage.values[Checkout::UnshownSaleKey] = announcement;
    t.begin();
    EXPECT_EQ(t.shift().takings.sales, 21);
}

// A stop at any step of a close leaves the shift open or closed, never both or neither, and what
// the close said is what the store holds.
TEST(ShiftDesk, ACloseIsWholeOrNotAtAll) {
    // Each round moves the fault one operation further, on a new store with the same open shift.
    // There is no upper bound in the loop header: it ends once a round used fewer operations than
    // failAt, meaning that no fault was reached and every step has had its turn.
    for (int failAt = 1;; ++failAt) {
        MemoryLocalStore inner;
        VirtualClock clock;
        SequenceRandom random;
        // The seed writes straight to the inner store, so preparing the shift neither fails nor
        // uses up counted operations.
        ShiftBook seed({inner, clock, random});
        ASSERT_TRUE(seed.open(1000, "Ada"));
        ASSERT_TRUE(seed.recordSale("t1", 550, 2, "cash", "Ada"));

        FailingLocalStore failing(inner);
        // With reads counted, the fault can also strike in restore(), before the close has begun.
        // From failAt on everything fails, as on a store that does not recover.
        failing.countReads(true);
        failing.failFrom(failAt, true);
        ShiftBook book({failing, clock, random});
        book.restore();
        const auto closed = book.close(2000, "Ada");

        // Reads the inner store without faults, as the next start would find it. What counts is
        // the stored state, not what the failed book still holds in memory.
        ShiftBook after({inner, clock, random});
        after.restore();
        const auto history = after.history();
        ASSERT_TRUE(history) << failAt;
        if (closed) {
            EXPECT_FALSE(after.current()) << failAt;
            ASSERT_EQ(history->size(), 1u) << failAt;
            EXPECT_EQ(history->front(), *closed) << failAt;
        } else {
            ASSERT_TRUE(after.current()) << failAt << ": a close that failed leaves the shift open";
            EXPECT_EQ(after.current()->takings.cash, 550) << failAt;
            EXPECT_TRUE(history->empty()) << failAt;
        }
        if (failing.operations() < failAt) {
            EXPECT_TRUE(closed) << "with nothing failing the close lands";
            break;
        }
    }
}

TEST(ShiftDesk, ClosedShiftsAreKeptAHundredDaysAndTheDrawerFormsRefuseWhatIsNotMoney) {
    ShiftCounter t;
    constexpr std::int64_t Day = 24LL * 60 * 60 * 1000;
    for (int close = 0; close < 3; ++close) {
        ASSERT_TRUE(t.desk->openShift(QStringLiteral("10")));
        t.desk->setCountedText(QStringLiteral("10"));
        ASSERT_TRUE(t.desk->closeShift());
        // Gaps of 2, 99 and 99 days, which bring the clock to day 200.
        t.clock.advance(close == 0 ? 2 * Day : 99 * Day);
    }
    // Closes at days 0, 2 and 101, and now at day 200: those of days 0 and 2 are past their
    // hundred days, the one of day 101 is 99 days old and stays.
    ASSERT_TRUE(t.desk->openShift(QString()));
    t.desk->setCountedText(QStringLiteral("0"));
    ASSERT_TRUE(t.desk->closeShift());
    const auto history = t.shifts().history();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ(*history->front().closedAtMs - *history->back().closedAtMs, 99 * Day) << "newest first";

    ASSERT_TRUE(t.desk->openShift(QString()));
    // Gives the title of the last notice, or an empty text when none was shown. Older notices are
    // cleared first, so that one from an earlier refusal cannot pass for this one's.
    const auto refused = [&](bool in, const char* amount, const char* reason) {
        t.feedback.notices.clear();
        EXPECT_FALSE(t.desk->moveCash(in, QString::fromUtf8(amount), QString::fromUtf8(reason))) << amount;
        return t.feedback.notices.empty() ? QString() : t.feedback.notices.back().title;
    };
    EXPECT_EQ(refused(true, "5,000", "bank"), "Amount Not Read");
    EXPECT_EQ(refused(true, "0", "bank"), "Amount Not Read");
    // The amount is fine here. A reason made of spaces alone counts as none.
    EXPECT_EQ(refused(false, "10", "  "), "Reason Needed");
    EXPECT_TRUE(t.shift().movements.empty());
    // The empty float accepted a few lines up must now be refused, and the refusal must not leave
    // a shift open.
    t.desk->setFloatRequired(true);
    t.desk->setCountedText(QStringLiteral("0"));
    ASSERT_TRUE(t.desk->closeShift());
    EXPECT_FALSE(t.desk->openShift(QString())) << "a float the shop requires";
    EXPECT_FALSE(t.shifts().current());
}

// Refunds, with a receipt and without, come back from the store as they were counted, and once.
TEST(ShiftDay, RefundsComeBackFromTheStoreOnce) {
    Shift shift = Shift::opened("shift-1", Opened, "Ada", 5000);
    shift = shift.withRefundOnce("refund-1", 500, 1, "cash", Shift::RefundBasis::Receipt);
    shift = shift.withRefundOnce("refund-2", 1075, 2, "cash", Shift::RefundBasis::NoReceipt);
    shift = restarted(shift).withRefundOnce("refund-2", 1075, 2, "cash", Shift::RefundBasis::NoReceipt);
    EXPECT_EQ(shift.refunds.sales, 2);
    EXPECT_EQ(shift.refunds.cash, 1575);
    EXPECT_EQ(shift.refundsWithoutReceipt.sales, 1);
    EXPECT_EQ(shift.refundsWithoutReceipt.cash, 1075);
    EXPECT_EQ(shift.expectedCash(), 5000 - 1575);
    EXPECT_EQ(restarted(shift), shift);
}
