#include "backoffice/TextFormats.h"
#include "selling/ShiftCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tillora;

namespace {

constexpr std::int64_t Opened = 1'765'000'000'000;

// The shift as a restart finds it again in the store.
Shift restarted(const Shift& shift) {
    const auto read = shiftFromText(shiftText(shift));
    EXPECT_TRUE(read.has_value());
    return read.value_or(Shift{});
}

} // namespace

// A day at one drawer: a float, sales by every method, cash in and out, No Sale, a change of
// cashier and two restarts, then the count. Every figure is the receipts' to the cent.
TEST(ShiftDay, EveryFigureIsTheReceiptsToTheCent) {
    struct Step {
        const char* what;
        std::function<Shift(const Shift&)> apply;
        double receiptTotal; // the sale's total as its receipt shows it; 0 for no sale
    };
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
        EXPECT_EQ(shift.takings.total(), receipts);
    }
    EXPECT_EQ(shift.takings.sales, 5);
    EXPECT_EQ(shift.takings.items, 8);
    EXPECT_EQ(shift.takings.cash, 1245);
    EXPECT_EQ(shift.takings.card, 750);
    EXPECT_EQ(shift.takings.digital, 333);
    EXPECT_EQ(shift.noSales, 1);
    EXPECT_EQ(shift.expectedCash(), 5000 + 1245 + 2000 - 525);
    EXPECT_EQ(shift.difference(), std::nullopt) << "nothing counted yet";
    ASSERT_EQ(shift.byCashier.size(), 2u);
    EXPECT_EQ(shift.byCashier[0].staff, "Ada");
    EXPECT_EQ(shift.byCashier[0].takings.total(), 2298);
    EXPECT_EQ(shift.byCashier[0].noSales, 1);
    EXPECT_EQ(shift.byCashier[1].staff, "Bayo");
    EXPECT_EQ(shift.byCashier[1].takings.cash, 30) << "0.1 + 0.2 is 30 cents, not 30.000000000000004";
    EXPECT_TRUE(shift.isOpen());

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
    EXPECT_EQ(shift.takings.cash, 100000);
    EXPECT_NE(asDoubles, 1000.0) << "what summing the shown totals as doubles would have given";
}

TEST(ShiftRecord, DamagedTextsAndTheTotalsKeptBeforeShifts) {
    EXPECT_FALSE(shiftFromText("not json"));
    EXPECT_FALSE(shiftFromText("[]"));
    EXPECT_FALSE(shiftFromText(R"({"opened_by":"Ada"})")) << "no id: no shift";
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
    running.cashTotal = 0.1 + 0.2;
    running.cardTotal = 19.99;
    running.digitalTotal = 5;
    running.noSaleOpenings = 2;
    const Shift carried = shiftFromRunningTotals(running, "shift-0", Opened);
    EXPECT_EQ(carried.takings, (Takings{3, 7, 30, 1999, 500}));
    EXPECT_EQ(carried.noSales, 2);
    EXPECT_EQ(carried.openedAtMs, Opened);
    EXPECT_TRUE(carried.isOpen());
}
