#include "support/FailingLocalStore.h"
#include "support/QtPrinters.h"
#include "support/SellingDesk.h"

#include <gtest/gtest.h>

#include "backoffice/TextFormats.h"

#include <random>

using namespace tillora;
using namespace tillora::testing;

namespace {

constexpr const char* Shelf = R"([
  {"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":5,"sold":1},
  {"id":2,"uuid":"#P2","name":"Tea","sale_price":2.15,"available_stock":9}
])";

struct Counter : SellingDesk {
    Counter() {
        signIn();
        stock(Shelf);
        start();
        baskets().addToCart(0);
        baskets().addToCart(0);
        baskets().addToCart(1);
    }
    void pay(const char* method, const char* cash) {
        checkout().openCheckout();
        checkout().setSelectedPayment(QString::fromLatin1(method));
        checkout().setCashGiven(QString::fromLatin1(cash));
        checkout().processCheckout();
    }
};

} // namespace

TEST(CheckoutOpen, CashFieldIsTheTotalRoundedUp) {
    Counter c;
    c.checkout().openCheckout();
    EXPECT_TRUE(c.checkout().showCheckoutModal());
    EXPECT_EQ(c.checkout().cashGiven(), "13") << "12.15 rounds up to 13";

    SellingDesk empty;
    empty.start();
    empty.checkout().openCheckout();
    EXPECT_FALSE(empty.checkout().showCheckoutModal());
}

TEST(CheckoutCash, BelowTheTotalIsRefusedAndEqualIsAccepted) {
    Counter c;
    c.pay("cash", "12.14");
    EXPECT_EQ(c.toastTitles(), QStringList{"Insufficient Amount"});
    EXPECT_EQ(c.feedback.played.last(), "error");
    EXPECT_TRUE(c.checkout().showCheckoutModal());
    EXPECT_TRUE(c.transport.requests.empty());

    c.checkout().setCashGiven(QStringLiteral("12.15"));
    c.checkout().processCheckout();
    ASSERT_EQ(c.transport.requests.size(), 1u);
    EXPECT_EQ(c.checkout().lastReceipt()->change, 0);
}

TEST(CheckoutPost, PayloadInMemberOrderAtFullPrecision) {
    Counter c;
    c.baskets().setLineDiscount(1, QStringLiteral("0.5"));
    const std::string transactionId = c.baskets().activeCart().id;
    c.pay("card", "");
    ASSERT_EQ(c.transport.requests.size(), 1u);
    const HttpRequest& post = c.transport.requests[0];
    EXPECT_EQ(post.url.toString(), "https://bo.test/api/new-sale");
    EXPECT_EQ(
        post.body.toStdString(),
        R"({"transaction_id":")" + transactionId +
            R"(","user_id":4,"client_id":9,"payment_method":"card","is_refund":false,)"
            R"("products":[{"id":1,"quantity":2,"price":5,"discount":0},{"id":2,"quantity":1,"price":2.15,"discount":0.5}],)"
            R"("labels":[],"subtotal":12.15,"discount_total":0,"total":12.15,)"
            R"("customer_name":null,"customer_phone":null,"customer_email":null,"state":"fresh"})");
    EXPECT_EQ(c.transport.header(0, "Authorization"), "Bearer tok");
}

TEST(CheckoutPost, ScannedLabelsTravelWithTheSale) {
    Counter c;
    c.baskets().addScannedLabel(ScannedLabel{Verbatim{"7"}, "L-7", std::nullopt, 3, 1000});
    c.pay("card", "");
    ASSERT_EQ(c.transport.requests.size(), 1u);
    const Json posted = Json::parse(c.transport.requests[0].body.toStdString());
    EXPECT_EQ(posted["labels"],
              Json::parse(R"([{"id":7,"uuid":"L-7","code":"L-7","product_id":3,"scanned_at":1000}])"));
}

TEST(CheckoutPost, OutcomesByAnswer) {
    struct Case {
        const char* name;
        std::function<void(ScriptedTransport&)> answer;
        qint64 waitMs;
        const char* queuedState; // nullptr: nothing queued
    };
    const Case cases[] = {
        {"accepted", [](ScriptedTransport& t) { t.answer(201); }, 0, nullptr},
        {"expired419", [](ScriptedTransport& t) { t.answer(419); }, 0, "pending"},
        {"serverError", [](ScriptedTransport& t) { t.answer(503); }, 0, "pending"},
        {"unauthorized", [](ScriptedTransport& t) { t.answer(401); }, 0, "failed"},
        {"validation", [](ScriptedTransport& t) { t.answer(422); }, 0, "failed"},
        {"noNetwork", [](ScriptedTransport& t) { t.fail(QStringLiteral("Network unreachable")); }, 0,
         "unresolved"},
        {"timeout", [](ScriptedTransport& t) { t.hang(); }, 5000, "unresolved"},
    };
    for (const Case& c : cases) {
        Counter counter;
        c.answer(counter.transport);
        const std::string firstId = counter.baskets().activeCart().id;
        counter.pay("cash", "20");
        EXPECT_TRUE(counter.checkout().isProcessing() == (c.waitMs > 0)) << c.name;
        counter.clock.advance(c.waitMs);
        EXPECT_FALSE(counter.checkout().isProcessing()) << c.name;
        EXPECT_TRUE(counter.checkout().showSuccess()) << c.name;
        EXPECT_EQ(counter.feedback.played.last(), "success") << c.name;
        const Json queue = counter.storedQueue();
        if (c.queuedState) {
            ASSERT_EQ(queue.size(), 1u) << c.name;
            EXPECT_EQ(queue[0]["state"], c.queuedState) << c.name;
            EXPECT_EQ(queue[0]["transaction_id"], firstId) << c.name;
            EXPECT_EQ(queue[0]["attempts"], 0) << c.name;
        } else {
            EXPECT_TRUE(queue.empty()) << c.name;
        }
        EXPECT_FALSE(counter.storage.values.contains("pending_sale_in_flight")) << c.name;
        EXPECT_EQ(counter.session->sessionStatus(), "authenticated") << "a 401 here locks nothing";
        EXPECT_EQ(counter.checkout().shiftStats().salesCount, 1) << c.name;
        EXPECT_TRUE(counter.toastTitles().isEmpty()) << c.name << ": the cashier is not told";
    }
}

TEST(CheckoutAfter, StockShiftReceiptAndANewBasketId) {
    Counter c;
    c.transport.answer(201);
    const std::string firstId = c.baskets().activeCart().id;
    c.pay("qr", "");
    const Json stored = c.storedProducts();
    EXPECT_EQ(stored[0]["available_stock"], 3);
    EXPECT_EQ(stored[0]["sold"], 3);
    EXPECT_EQ(stored[1]["available_stock"], 8);
    EXPECT_EQ(stored[1]["sold"], 1);
    EXPECT_EQ(c.stockOf(1), 1) << "while the popup shows, the sold units still count as held";

    const ShiftStats& shift = c.checkout().shiftStats();
    EXPECT_EQ(shift.salesCount, 1);
    EXPECT_EQ(shift.itemsSold, 3);
    EXPECT_DOUBLE_EQ(shift.digitalTotal, 12.15);
    EXPECT_DOUBLE_EQ(shift.avgSale, 12.15);
    EXPECT_EQ(Json::parse(c.storage.values["pos_shift_stats"])["salesCount"], 1);

    const Receipt& receipt = *c.checkout().lastReceipt();
    EXPECT_EQ(receipt.cashier, "Ada");
    EXPECT_EQ(receipt.customer, "Walk-in Customer");
    EXPECT_EQ(receipt.customerPhone, "-");
    EXPECT_EQ(receipt.paymentMethod, "QR");
    EXPECT_DOUBLE_EQ(receipt.cashGiven, 12.15) << "the total when no cash was typed";
    EXPECT_TRUE(receipt.id.startsWith("REC-"));
    EXPECT_EQ(receipt.items.size(), 2u);

    c.clock.advance(1199);
    EXPECT_TRUE(c.checkout().showSuccess());
    EXPECT_FALSE(c.baskets().lines().empty());
    c.clock.advance(1);
    EXPECT_FALSE(c.checkout().showSuccess());
    EXPECT_TRUE(c.checkout().showReceiptModal());
    EXPECT_TRUE(c.baskets().lines().empty());
    EXPECT_NE(c.baskets().activeCart().id, firstId);
    EXPECT_EQ(c.stockOf(1), 3) << "then the in-memory catalogue is the stored one";
}

TEST(CheckoutConcurrency, UnitsAddedDuringThePostStayUnsoldInTheBasket) {
    Counter c;
    c.transport.hang();
    c.pay("cash", "20");
    c.baskets().addToCart(1); // scanned while the post waits
    c.clock.advance(5000);
    c.clock.advance(1200);
    EXPECT_EQ(c.checkout().lastReceipt()->items.size(), 2u);
    EXPECT_EQ(c.checkout().shiftStats().itemsSold, 3);
    ASSERT_EQ(c.baskets().lines().size(), 1u);
    EXPECT_EQ(c.baskets().lines()[0].product.name, "Tea");
    EXPECT_EQ(c.baskets().lines()[0].quantity, 1);
    EXPECT_EQ(c.storedProducts()[1]["available_stock"], 8) << "stored stock counts only the sale";
    EXPECT_EQ(c.stockOf(2), 7) << "and the unit still in the basket stays held";
}

TEST(CheckoutConcurrency, ASecondConfirmWhileThePostWaitsSendsNothing) {
    Counter c;
    const auto arrive = c.transport.answerLater(201);
    c.pay("cash", "20");
    c.checkout().processCheckout();
    c.checkout().processCheckout();
    arrive->cancel();
    EXPECT_EQ(c.transport.requests.size(), 1u);
    EXPECT_EQ(c.checkout().shiftStats().salesCount, 1);
}

TEST(CheckoutFailurePath, UnreadableStoredCatalogueStillPostsAndQueuesTheSale) {
    Counter c;
    c.storage.values["products"] = "{broken";
    c.transport.answer(503);
    c.pay("cash", "20");
    const Json queue = c.storedQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["state"], "pending");
    EXPECT_EQ(c.transport.requests.size(), 1u);
    EXPECT_TRUE(c.checkout().showSuccess());
    EXPECT_FALSE(c.checkout().isProcessing());
    ASSERT_TRUE(c.checkout().lastReceipt());
}

TEST(CheckoutFailurePath, WhenNothingCanBeWrittenTheCashierIsToldAndCheckoutEnds) {
    SellingDesk t;
    t.signIn();
    t.stock(Shelf);
    FailingLocalStore failing(t.storage);
    t.port = &failing;
    t.start();
    t.baskets().addToCart(0);
    failing.failFrom(failing.operations() + 1, true);
    t.transport.answer(503);
    t.checkout().openCheckout();
    t.checkout().setCashGiven(QStringLiteral("20"));
    t.checkout().processCheckout();
    EXPECT_FALSE(t.checkout().isProcessing());
    EXPECT_TRUE(t.toastTitles().contains("Sale Not Saved"));
}

TEST(CheckoutIds, TwoSalesFromOneBasketCarryTheirOwnIds) {
    Counter c;
    c.pay("cash", "20");
    c.clock.advance(1200);
    c.baskets().addToCart(1);
    c.pay("cash", "20");
    ASSERT_EQ(c.transport.requests.size(), 2u);
    EXPECT_NE(Json::parse(c.transport.requests[0].body.toStdString())["transaction_id"],
              Json::parse(c.transport.requests[1].body.toStdString())["transaction_id"]);
}

TEST(CheckoutCash, TheShownTotalAlwaysPaysAndACentLessNever) {
    // Totals that land a hair above or below a cent or a whole amount.
    struct Case {
        std::vector<std::pair<double, int>> lines; // price, quantity
        const char* shown;
        double offered;
    };
    const Case cases[] = {
        {{{0.10, 1}, {0.20, 1}}, "0.30", 1},
        {{{0.1, 3}}, "0.30", 1},
        {{{15.67, 3}}, "47.01", 48},
        {{{11.75, 4}}, "47.00", 47},
        {{{0.7, 1}, {0.1, 3}}, "1.00", 1},
        {{{2.675, 1}}, "2.67", 3},
        {{{1.005, 1}}, "1.00", 1},
        {{{19.99, 3}, {0.03, 1}}, "60.00", 60},
        {{{33.33, 3}, {0.01, 1}}, "100.00", 100},
    };
    const auto totalsOf = [](const std::vector<std::pair<double, int>>& lines) {
        std::vector<CartLine> cart;
        for (const auto& [price, quantity] : lines) {
            CartLine line;
            line.product.salePrice = price;
            line.quantity = quantity;
            cart.push_back(line);
        }
        return Totals::of(cart, 0, 0);
    };
    for (const Case& c : cases) {
        const Totals totals = totalsOf(c.lines);
        EXPECT_EQ(toFixed(totals.total, 2), c.shown);
        const double shown = readTypedNumber(QString::fromLatin1(c.shown));
        EXPECT_TRUE(totals.paidBy(shown)) << c.shown;
        EXPECT_FALSE(totals.paidBy(readTypedNumber(QString::fromStdString(toFixed(shown - 0.01, 2)))))
            << c.shown;
        EXPECT_EQ(moneyText(QStringLiteral("N"), totals.changeFor(shown)), "N0.00") << c.shown;
        EXPECT_EQ(totals.wholeCashToOffer(), c.offered) << c.shown;
    }

    // And a sweep of baskets of cent prices: the change is what the cashier counts from the
    // shown figures, never -0.00 and never a cent off.
    std::mt19937 pick(7);
    for (int basket = 0; basket < 20000; ++basket) {
        std::vector<std::pair<double, int>> lines;
        const int count = 1 + static_cast<int>(pick() % 5);
        for (int i = 0; i < count; ++i)
            lines.emplace_back(static_cast<double>(pick() % 100000) / 100, 1 + static_cast<int>(pick() % 4));
        const Totals totals = totalsOf(lines);
        const std::string shownText = toFixed(totals.total, 2);
        const double shown = readTypedNumber(QString::fromStdString(shownText));
        ASSERT_TRUE(totals.paidBy(shown)) << shownText;
        ASSERT_FALSE(totals.paidBy(readTypedNumber(QString::fromStdString(toFixed(shown - 0.01, 2)))));
        const long long tendered = static_cast<long long>(pick() % 200000);
        const double cash = static_cast<double>(tendered) / 100;
        const long long shownCents = std::llround(shown * 100);
        const long long expected = std::max(0LL, tendered - shownCents);
        const std::string change = toFixed(totals.changeFor(cash), 2);
        ASSERT_EQ(change, toFixed(static_cast<double>(expected) / 100, 2)) << shownText << " from " << cash;
        ASSERT_NE(change.front(), '-');
        ASSERT_GE(totals.wholeCashToOffer(), shown);
        ASSERT_LT(totals.wholeCashToOffer() - 1, shown);
    }
}

TEST(CheckoutCash, TypingTheShownTotalOfTenAndTwentyCentsPays) {
    SellingDesk t;
    t.signIn();
    t.stock(R"([{"id":1,"uuid":"#P1","name":"Gum","sale_price":0.1,"available_stock":9},
                {"id":2,"uuid":"#P2","name":"Mint","sale_price":0.2,"available_stock":9}])");
    t.start();
    t.baskets().addToCart(0);
    t.baskets().addToCart(1);
    t.checkout().openCheckout();
    EXPECT_EQ(t.checkout().cashGiven(), "1");
    t.checkout().setCashGiven(QStringLiteral("0.30"));
    EXPECT_EQ(t.checkout().changeText(), QStringLiteral("\u20A60.00"));
    t.transport.answer(201);
    t.checkout().processCheckout();
    EXPECT_TRUE(t.checkout().showSuccess()) << t.toastTitles().join(",").toStdString();
    const Json posted = Json::parse(t.transport.requests.at(0).body.toStdString());
    EXPECT_EQ(posted["total"].get<double>(), 0.1 + 0.2) << "posted at full precision";
    EXPECT_EQ(t.checkout().lastReceipt()->change, 0) << "the receipt counts change from the shown total";
}

TEST(CheckoutShift, SalesAcrossMethodsAddUpAndSurviveARestart) {
    Counter c; // 2 × 5 + 2.15
    const auto sell = [&c](const char* method, const char* cash) {
        c.transport.answer(201);
        c.pay(method, cash);
        ASSERT_TRUE(c.checkout().showSuccess()) << method;
        c.clock.advance(1200);
    };
    sell("cash", "20");
    c.baskets().addToCart(0);
    sell("card", "");
    c.baskets().addToCart(1);
    c.baskets().addToCart(1);
    sell("qr", "");
    c.baskets().addToCart(0);
    sell("cash", "5");

    const auto expectTotals = [](const ShiftStats& shift, const char* when) {
        EXPECT_EQ(shift.salesCount, 4) << when;
        EXPECT_EQ(shift.itemsSold, 7) << when;
        EXPECT_DOUBLE_EQ(shift.totalRevenue, 12.15 + 5 + 4.3 + 5) << when;
        EXPECT_DOUBLE_EQ(shift.cashTotal, 17.15) << when;
        EXPECT_DOUBLE_EQ(shift.cardTotal, 5) << when;
        EXPECT_DOUBLE_EQ(shift.digitalTotal, 4.3) << when;
        EXPECT_DOUBLE_EQ(shift.avgSale, 26.45 / 4) << when;
    };
    expectTotals(c.checkout().shiftStats(), "after the sales");
    const Json stored = c.storedProducts();
    EXPECT_EQ(stored[0]["available_stock"], 1);
    EXPECT_EQ(stored[0]["sold"], 5);
    EXPECT_EQ(stored[1]["available_stock"], 6);
    EXPECT_EQ(stored[1]["sold"], 3);

    c.start();
    expectTotals(c.checkout().shiftStats(), "after a restart");
    EXPECT_EQ(c.stockOf(1), 1);
}

TEST(CheckoutCash, AnOrderDiscountIsPaidByTheDiscountedTotalAndPosted) {
    Counter c; // 12.15 before the discount
    c.baskets().setOrderDiscount(20);
    c.checkout().openCheckout();
    EXPECT_EQ(c.checkout().cashGiven(), "10");
    c.checkout().setCashGiven(QStringLiteral("9.71"));
    c.checkout().processCheckout();
    EXPECT_TRUE(c.toastTitles().contains("Insufficient Amount"));
    EXPECT_TRUE(c.transport.requests.empty());

    c.transport.answer(201);
    c.checkout().setCashGiven(QStringLiteral("9.72"));
    c.checkout().processCheckout();
    ASSERT_EQ(c.transport.requests.size(), 1u);
    const Json posted = Json::parse(c.transport.requests[0].body.toStdString());
    EXPECT_DOUBLE_EQ(posted["subtotal"].get<double>(), 12.15);
    EXPECT_DOUBLE_EQ(posted["discount_total"].get<double>(), 2.43);
    EXPECT_DOUBLE_EQ(posted["total"].get<double>(), 9.72);
    EXPECT_EQ(c.checkout().lastReceipt()->change, 0);
    EXPECT_DOUBLE_EQ(c.checkout().shiftStats().cashTotal, 9.72);
}

TEST(CheckoutTotals, DiscountFirstThenTaxOnWhatIsLeft) {
    struct Case {
        double discountPercent, taxRate, discount, tax, total;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 12.15},        {20, 0, 2.43, 0, 9.72},
        {0, 0.1, 0, 1.215, 13.365}, {20, 0.1, 2.43, 0.972, 10.692},
        {100, 0.1, 12.15, 0, 0},
    };
    std::vector<CartLine> lines(2);
    lines[0].product.salePrice = 5;
    lines[0].quantity = 2;
    lines[1].product.salePrice = 2.15;
    lines[1].quantity = 1;
    for (const Case& c : cases) {
        const Totals totals = Totals::of(lines, c.discountPercent, c.taxRate);
        EXPECT_DOUBLE_EQ(totals.subtotal, 12.15);
        EXPECT_NEAR(totals.discountTotal, c.discount, 1e-9) << c.discountPercent << "% " << c.taxRate;
        EXPECT_NEAR(totals.taxTotal, c.tax, 1e-9) << c.discountPercent << "% " << c.taxRate;
        EXPECT_NEAR(totals.total, c.total, 1e-9) << c.discountPercent << "% " << c.taxRate;
    }
}
