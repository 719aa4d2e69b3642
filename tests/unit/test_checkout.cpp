#include "support/FailingLocalStore.h"
#include "support/QtPrinters.h"
#include "support/SellingDesk.h"

#include <gtest/gtest.h>

#include "backoffice/TextFormats.h"
#include "selling/StoreCodec.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <random>
#include <string_view>

using namespace tillora;
using namespace tillora::testing;

namespace {

// The Soap starts with one unit sold and the Tea has no such member, so the tests see both a count
// that goes on and one that starts from nothing.
constexpr const char* Shelf = R"([
  {"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":5,"sold":1},
  {"id":2,"uuid":"#P2","name":"Tea","sale_price":2.15,"available_stock":9}
])";

// A desk with one basket of 2 Soap and 1 Tea: 2 × 5 + 2.15 = 12.15 for 3 items. The figures in the
// tests that use it derive from this basket.
struct Counter : SellingDesk {
    Counter() {
        signIn();
        stock(Shelf);
        start();
        baskets().addToCart(0);
        baskets().addToCart(0);
        baskets().addToCart(1);
    }
    // The order matters: opening the dialog selects cash and fills in the rounded total, so the
    // method and the amount have to be set after it. An empty amount clears that suggestion.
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

    // With an empty basket the dialog does not open, so there is nothing to confirm.
    SellingDesk empty;
    empty.start();
    empty.checkout().openCheckout();
    EXPECT_FALSE(empty.checkout().showCheckoutModal());
}

TEST(CheckoutOpen, EverySaleStartsOnCash) {
    Counter c;
    c.transport.answer(201);
    c.pay("qr", "");
    // Lets the popup run out, which settles the first sale and empties the basket. What is opened
    // next is then a new sale and not the same one again.
    c.clock.advance(Checkout::SuccessPopupMs);
    c.baskets().addToCart(0);
    c.checkout().openCheckout();
    EXPECT_EQ(c.checkout().selectedPayment(), "cash") << "the last customer's QR is not this one's";

    // A sale that may be at the back office opens again on the method it was posted with.
    SellingDesk t;
    FailingLocalStore failing(t.storage);
    t.port = &failing;
    t.signIn();
    t.stock(Shelf);
    t.start();
    t.baskets().addToCart(0);
    t.checkout().openCheckout();
    t.checkout().setSelectedPayment(QStringLiteral("card"));
    // The 503 leaves open whether the sale arrived, and the refused queue write means it is not
    // saved either. The basket therefore still stands for a sale already posted by card, and a
    // retry under cash would contradict it.
    failing.failQueueWrites();
    t.transport.answer(503);
    t.checkout().processCheckout();
    ASSERT_TRUE(t.toastTitles().contains("Sale Not Saved"));
    t.checkout().setShowCheckoutModal(false);
    t.checkout().openCheckout();
    EXPECT_EQ(t.checkout().selectedPayment(), "card");
}

TEST(CheckoutCash, BelowTheTotalIsRefusedAndEqualIsAccepted) {
    Counter c;
    // One cent below 12.15. The dialog stays open and nothing is sent, so the cashier can correct
    // the amount and confirm again, as the second half does.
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

// Cash that is not an amount is never read as one ("5000abc" is not 5000), and what keeps it from
// paying ₦12.15 is said before Confirm; a refused confirm posts nothing.
TEST(CheckoutCash, WhatTheFieldSaysAndWhatConfirmDoes) {
    struct Case {
        const char* typed;
        const char* problem; // "" when the cash pays
        const char* refusal; // the confirm's toast; nullptr when it is taken
    };
    const Case cases[] = {
        {"12.15", "", nullptr},
        {"20", "", nullptr},
        {"", "Enter the cash tendered", "Insufficient Amount"},
        {"12", "₦0.15 short", "Insufficient Amount"},
        {"5000abc", "Not an amount: digits and one decimal point only", "Not An Amount"},
        {"1e4", "Not an amount: digits and one decimal point only", "Not An Amount"},
        {"5,000", "Not an amount: digits and one decimal point only", "Not An Amount"},
        {"-20", "Not an amount: digits and one decimal point only", "Not An Amount"},
        {"1000000000.01", "Cash given cannot be more than ₦1000000000.00", "Amount Too Large"},
    };
    for (const Case& c : cases) {
        Counter counter;
        counter.checkout().openCheckout();
        counter.checkout().setCashGiven(QString::fromUtf8(c.typed));
        EXPECT_EQ(counter.checkout().cashProblem(), QString::fromUtf8(c.problem)) << c.typed;
        EXPECT_EQ(counter.checkout().canConfirm(), c.refusal == nullptr) << c.typed;
        counter.checkout().processCheckout();
        if (c.refusal) {
            EXPECT_EQ(counter.toastTitles(), QStringList{QString::fromUtf8(c.refusal)}) << c.typed;
            EXPECT_TRUE(counter.transport.requests.empty()) << c.typed;
        } else {
            EXPECT_EQ(counter.transport.requests.size(), 1u) << c.typed;
        }
    }
    Counter card;
    card.checkout().openCheckout();
    card.checkout().setCashGiven(QStringLiteral("abc"));
    card.checkout().setSelectedPayment(QStringLiteral("card"));
    EXPECT_EQ(card.checkout().cashProblem(), "") << "the cash field says nothing for a card sale";
}

// The card terminal's approval code is optional; typed, it is kept with the sale in the journal
// and printed, never posted; one that is not letters and digits is refused before anything moves.
TEST(CheckoutCard, TheApprovalCodeIsKeptAndPrinted) {
    struct Case {
        const char* method;
        const char* typed;
        const char* kept;    // on the receipt and in the journal
        const char* refusal; // nullptr: the sale goes
    };
    const Case cases[] = {
        {"card", "", "", nullptr},
        {"card", " a1b2c3 ", "A1B2C3", nullptr},
        {"card", "12-34", "", "Approval Code Not Read"},
        {"card", "ABCDEFGHIJKLM", "", "Approval Code Not Read"},
        {"qr", "12-34", "", nullptr},
    };
    for (const Case& c : cases) {
        Counter counter;
        counter.checkout().openCheckout();
        counter.checkout().setSelectedPayment(QString::fromLatin1(c.method));
        counter.checkout().setApprovalCode(QString::fromLatin1(c.typed));
        EXPECT_EQ(counter.checkout().canConfirm(), c.refusal == nullptr) << c.typed;
        counter.transport.answer(201);
        counter.checkout().processCheckout();
        if (c.refusal) {
            EXPECT_EQ(counter.toastTitles(), QStringList{QString::fromLatin1(c.refusal)}) << c.typed;
            EXPECT_TRUE(counter.transport.requests.empty()) << c.typed;
            continue;
        }
        ASSERT_TRUE(counter.checkout().lastReceipt()) << c.typed;
        const Receipt& receipt = *counter.checkout().lastReceipt();
        EXPECT_EQ(receipt.approvalCode, c.kept) << c.typed;
        EXPECT_EQ(counter.transport.requests[0].body.contains("approval"), false) << "not posted";
        const auto stored = journalEntryFromText(journalRecordOf(JournalEntry{receipt, 1}).value);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->receipt.approvalCode, c.kept) << c.typed;
        const auto payment = receipt.document({}, QStringLiteral("$"), QStringLiteral("0")).payment;
        const bool printed = std::any_of(payment.begin(), payment.end(), [&](const auto& row) {
            return row.label == "Approval:" && row.value == c.kept;
        });
        EXPECT_EQ(printed, std::string_view(c.kept) != "") << c.typed;
    }
}

TEST(CheckoutPost, PayloadInMemberOrderAtFullPrecision) {
    Counter c;
    // Takes 0.5 off the Tea, so the subtotal is 10 + 1.65 = 11.65. The discount is posted on its
    // line, and discount_total stays 0 because it counts only the discount on the whole order.
    c.baskets().setLineDiscount(1, QStringLiteral("0.5"));
    // Has to be read before paying, because the basket gets a new id once the sale is settled.
    const std::string transactionId = c.baskets().activeCart().id;
    c.pay("card", "");
    ASSERT_EQ(c.transport.requests.size(), 1u);
    const HttpRequest& post = c.transport.requests[0];
    EXPECT_EQ(post.url.toString(), "https://bo.test/api/new-sale");
    // Compares the body as text and not as parsed JSON, so a change in member order or in the way
    // numbers are written shows up as well.
    EXPECT_EQ(
        post.body.toStdString(),
        R"({"transaction_id":")" + transactionId +
            R"(","user_id":4,"client_id":9,"payment_method":"card","is_refund":false,)"
            R"("products":[{"id":1,"quantity":2,"price":5,"discount":0},{"id":2,"quantity":1,"price":2.15,"discount":0.5}],)"
            R"("labels":[],"subtotal":11.65,"discount_total":0,"total":11.65,)"
            R"("customer_name":null,"customer_phone":null,"customer_email":null,"state":"fresh"})");
    EXPECT_EQ(c.transport.header(0, "Authorization"), "Bearer tok");
}

TEST(CheckoutPost, ScannedLabelsTravelWithTheSale) {
    Counter c;
    // The id is kept as the text 7 and posted as the bare number, not as a string. The label has
    // no code of its own, so its uuid is posted in that place.
    c.baskets().addScannedLabel(ScannedLabel{Verbatim{"7"}, "L-7", std::nullopt, 3, 1000});
    c.pay("card", "");
    ASSERT_EQ(c.transport.requests.size(), 1u);
    const Json posted = Json::parse(c.transport.requests[0].body.toStdString());
    EXPECT_EQ(posted["labels"],
              Json::parse(R"([{"id":7,"uuid":"L-7","code":"L-7","product_id":3,"scanned_at":1000}])"));
}

// Whatever the back office answers, the customer has paid, so the popup, the success sound and the
// shift count are the same in each case. Only what stays in the queue differs.
TEST(CheckoutPost, OutcomesByAnswer) {
    struct Case {
        const char* name;
        std::function<void(ScriptedTransport&)> answer;
        qint64 waitMs;
        const char* queuedState; // nullptr: nothing queued
    };
    // An expired session or a server error queues the sale as pending, to be sent again. A 401 or
    // 422 is a refusal and queues it as failed. Without any answer it is unresolved, since the
    // back office may or may not have it.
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
        // Scripted before paying, because all answers but the timeout arrive inside pay().
        c.answer(counter.transport);
        const std::string firstId = counter.baskets().activeCart().id;
        counter.pay("cash", "20");
        // Only the hanging post is still processing at this point; for the others the advance
        // below is by 0 ms.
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
            // The post made by the checkout itself is not counted as an attempt.
            EXPECT_EQ(queue[0]["attempts"], 0) << c.name;
        } else {
            EXPECT_TRUE(queue.empty()) << c.name;
        }
        // The copy held while the post was under way has to be gone once the outcome is recorded,
        // or the next start would take the sale for one that was cut off.
        EXPECT_FALSE(counter.storage.values.contains("pending_sale_in_flight")) << c.name;
        EXPECT_EQ(counter.session->sessionStatus(), "authenticated") << "a 401 here locks nothing";
        EXPECT_EQ(counter.shift().takings.sales, 1) << c.name;
        // A refusal is told at once (the customer has paid: the receipt still shows); an answer
        // that only delays the sale is not.
        const bool refused = c.queuedState && std::string(c.queuedState) == "failed";
        EXPECT_EQ(counter.toastTitles(), refused ? QStringList{"Sale Refused"} : QStringList{}) << c.name;
    }
}

TEST(CheckoutAfter, StockShiftReceiptAndANewBasketId) {
    Counter c;
    c.transport.answer(201);
    const std::string firstId = c.baskets().activeCart().id;
    c.pay("qr", "");
    // Stored counts are settled as soon as the sale is kept: Soap 5 − 2 = 3 with 1 + 2 = 3 sold,
    // Tea 9 − 1 = 8 with its first unit sold.
    const Json stored = c.storedProducts();
    EXPECT_EQ(stored[0]["available_stock"], 3);
    EXPECT_EQ(stored[0]["sold"], 3);
    EXPECT_EQ(stored[1]["available_stock"], 8);
    EXPECT_EQ(stored[1]["sold"], 1);
    // The stored 3 less the 2 units that are still lines in the basket gives 1. When the popup
    // ends and the lines are gone, the same count shows 3.
    EXPECT_EQ(c.stockOf(1), 1) << "while the popup shows, the sold units still count as held";

    const Shift shift = c.shift();
    EXPECT_EQ(shift.takings.sales, 1);
    EXPECT_EQ(shift.takings.items, 3);
    // Takings are kept in whole cents, so 12.15 is 1215, and a QR payment counts as digital. The
    // next line reads the stored shift to show that it was written and not only held in memory.
    EXPECT_EQ(shift.takings.digital, 1215);
    EXPECT_EQ(Json::parse(c.storage.values[ShiftBook::OpenKey])["takings"]["sales"], 1);

    const Receipt& receipt = *c.checkout().lastReceipt();
    EXPECT_EQ(receipt.cashier, "Ada");
    EXPECT_EQ(receipt.customer, "Walk-in Customer");
    EXPECT_EQ(receipt.customerPhone, "-");
    EXPECT_EQ(receipt.paymentMethod, "QR");
    EXPECT_DOUBLE_EQ(receipt.cashGiven, 12.15) << "the total when no cash was typed";
    EXPECT_EQ(receipt.id, c.session->deviceId().toUpper() + "-000001") << "the lane's first receipt";
    EXPECT_EQ(receipt.transactionId.toStdString(), firstId);
    EXPECT_EQ(receipt.items.size(), 2u);

    // The popup lasts 1200 ms. At 1199 the basket is still full; the last millisecond clears it,
    // gives it a new id and brings up the receipt.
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
    // Raises the Tea line from 1 to 2 while only 1 is being sold. Settling has to take off the
    // sold unit and leave the other, rather than clear the basket.
    c.baskets().addToCart(1); // scanned while the post waits
    // The first advance lets the post time out, the second lets the popup that follows run its
    // course.
    c.clock.advance(5000);
    c.clock.advance(1200);
    EXPECT_EQ(c.checkout().lastReceipt()->items.size(), 2u);
    EXPECT_EQ(c.shift().takings.items, 3);
    ASSERT_EQ(c.baskets().lines().size(), 1u);
    EXPECT_EQ(c.baskets().lines()[0].product.name, "Tea");
    EXPECT_EQ(c.baskets().lines()[0].quantity, 1);
    EXPECT_EQ(c.storedProducts()[1]["available_stock"], 8) << "stored stock counts only the sale";
    // Stored stock is 9 − 1 = 8, and the unit waiting in the basket comes off what is shown,
    // leaving 7.
    EXPECT_EQ(c.stockOf(2), 7) << "and the unit still in the basket stays held";
}

TEST(CheckoutConcurrency, ASecondConfirmWhileThePostWaitsSendsNothing) {
    Counter c;
    // Keeps the post open so that both repeated confirms fall into the wait. An immediate answer
    // would have finished the sale before them.
    const auto arrive = c.transport.answerLater(201);
    c.pay("cash", "20");
    c.checkout().processCheckout();
    c.checkout().processCheckout();
    arrive->cancel();
    EXPECT_EQ(c.transport.requests.size(), 1u);
    EXPECT_EQ(c.shift().takings.sales, 1);
}

TEST(CheckoutFailurePath, UnreadableStoredCatalogueStillPostsAndQueuesTheSale) {
    Counter c;
    // Damaged after start-up, so the desk still sells from the list in memory and only the stock
    // update of this sale meets it. That update must not stop the post, the queue entry or the
    // receipt.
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
    // Everything up to here, including the basket, is written normally; from the next operation on
    // each write is refused. The 503 then asks for a queue entry that cannot be made, and the
    // checkout has to end with a notice instead of staying busy.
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
    // The id changes when the popup ends. Adding the next product before that would still belong
    // to the basket of the first sale.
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
    // Cash is compared with the total as displayed and not with the raw sum. The price 1.005 is
    // displayed as 1.00, so 1.00 pays and 1 is offered, although rounding up the raw value would
    // ask for 2. Likewise 4 × 11.75 must offer 47 and not 48.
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
    // Builds lines with only a price and a quantity, then totals them without discount or tax, so
    // that any deviation comes from the arithmetic of prices alone.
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
        // Goes through the reader used for typed input, so the number tested is the one a cashier
        // would produce by typing the displayed text.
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
        // One to five lines, each priced from 0.00 to 999.99 with a quantity of 1 to 4.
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
        // The expected change is worked out in whole cents, where nothing can drift. A tender
        // below the total gives 0, as the tender is drawn independently and may be too small.
        const long long expected = std::max(0LL, tendered - shownCents);
        const std::string change = toFixed(totals.changeFor(cash), 2);
        ASSERT_EQ(change, toFixed(static_cast<double>(expected) / 100, 2)) << shownText << " from " << cash;
        // A tiny negative difference would be formatted as -0.00, which this catches.
        ASSERT_NE(change.front(), '-');
        // Together these two lines say that the suggestion is the smallest whole amount that pays:
        // for 47.01 it is 48, since 47 would fall short.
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
    // The sum 0.1 + 0.2 is slightly above 0.3 in binary, so a direct comparison would refuse 0.30.
    // The post still carries the unrounded sum, while the change is counted from the displayed
    // 0.30.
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
    // One complete sale including its popup, so that the basket is empty before the next product
    // is added. A failed ASSERT leaves only this lambda; the test goes on and the totals then show
    // the gap.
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

    // Four sales of 1215, 500, 430 and 500 cents with 3 + 1 + 2 + 1 = 7 items. The first and the
    // last are cash, which makes 1715.
    const auto expectTotals = [](const Shift& shift, const char* when) {
        EXPECT_EQ(shift.takings.sales, 4) << when;
        EXPECT_EQ(shift.takings.items, 7) << when;
        EXPECT_EQ(shift.takings.total(), 1215 + 500 + 430 + 500) << when;
        EXPECT_EQ(shift.takings.cash, 1715) << when;
        EXPECT_EQ(shift.takings.card, 500) << when;
        EXPECT_EQ(shift.takings.digital, 430) << when;
    };
    expectTotals(c.shift(), "after the sales");
    const Json stored = c.storedProducts();
    // The Soap falls from 5 to 1 and its sold count rises from 1 to 5. The Tea falls from 9 to 6
    // with 3 sold.
    EXPECT_EQ(stored[0]["available_stock"], 1);
    EXPECT_EQ(stored[0]["sold"], 5);
    EXPECT_EQ(stored[1]["available_stock"], 6);
    EXPECT_EQ(stored[1]["sold"], 3);

    // A second start on the same storage is the restart: the shift has to come back from what was
    // saved, and with empty baskets the Soap shows its full stored count.
    c.start();
    expectTotals(c.shift(), "after a restart");
    EXPECT_EQ(c.stockOf(1), 1);
}

TEST(CheckoutCash, AnOrderDiscountIsPaidByTheDiscountedTotalAndPosted) {
    Counter c; // 12.15 before the discount
    // 20% of 12.15 is 2.43, which leaves 9.72. That is the figure cash is measured against, so 10
    // is suggested, 9.71 is refused and 9.72 is exact.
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
    EXPECT_EQ(c.shift().takings.cash, 972);
}

TEST(CheckoutTotals, DiscountFirstThenTaxOnWhatIsLeft) {
    struct Case {
        double discountPercent, taxRate, discount, tax, total;
    };
    // The discount is given in percent and the tax as a fraction. With 20 and 0.1 the tax is taken
    // on 12.15 − 2.43 = 9.72, giving 0.972 and a total of 10.692; taxing first would report 1.215.
    // A full discount leaves nothing to tax.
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

namespace {

// Two customers at the counter: basket A (2 Soap, 1 Tea, "Ada Obi") is being paid in cash while
// basket B (1 Tea, "Bola") waits. The store can be told to refuse queue writes.
struct TwoCustomers : SellingDesk {
    // Wraps the storage of the base class, which is constructed before this member. The tests read
    // storage directly to see what really got through.
    FailingLocalStore failing{storage};
    std::string paidId;
    std::string waitingId;
    int drawerOpenings = 0;

    // Units and names go to the active basket, so each basket is filled right after it becomes
    // active. The final switch puts the first one in front again as the one to be paid. The
    // failing store is set before start() so that the writes pass through it.
    TwoCustomers() {
        signIn();
        stock(Shelf);
        port = &failing;
        start();
        baskets().addToCart(0);
        baskets().addToCart(0);
        baskets().addToCart(1);
        baskets().setCustomerName(QStringLiteral("Ada Obi"));
        paidId = baskets().activeCart().id;
        baskets().create_cart();
        baskets().addToCart(1);
        baskets().setCustomerName(QStringLiteral("Bola"));
        waitingId = baskets().activeCart().id;
        baskets().switch_cart(0);
        // The signal stands for the drawer opening, and counting it shows that it opens once for a
        // kept cash sale and not at all for a lost one.
        QObject::connect(&checkout(), &Checkout::cashSaleKept, [this] { ++drawerOpenings; });
    }
    // Returns nullptr when no basket has the id, which is how the tests see that the paid basket
    // was given a new one. The pointer goes into the basket list, so it should not be held across
    // a change to the baskets.
    [[nodiscard]] const Cart* basket(const std::string& id) const {
        for (const Cart& cart : baskets().carts())
            if (cart.id == id)
                return &cart;
        return nullptr;
    }
    // Filters by path because the transport records other requests too, such as the catalogue load
    // that one of the actions starts.
    [[nodiscard]] std::vector<HttpRequest> salePosts() const {
        std::vector<HttpRequest> posts;
        for (const HttpRequest& request : transport.requests)
            if (request.url.path().endsWith(QLatin1String("/new-sale")))
                posts.push_back(request);
        return posts;
    }
};

// (product id, quantity) of each line, in order.
std::vector<std::pair<double, int>> unitsOf(const std::vector<CartLine>& lines) {
    std::vector<std::pair<double, int>> units;
    for (const CartLine& line : lines)
        units.emplace_back(line.product.id.value_or(-1), line.quantity);
    return units;
}

// Gives the same pairs for posted or queued JSON, so that payload, queue, receipt and basket can
// be compared with one expected list.
std::vector<std::pair<double, int>> unitsOf(const Json& products) {
    std::vector<std::pair<double, int>> units;
    for (const Json& line : products)
        units.emplace_back(line["id"].get<double>(), line["quantity"].get<int>());
    return units;
}

// The first customer's basket as it stands on confirming: two of product 1 and one of product 2.
const std::vector<std::pair<double, int>> ConfirmedUnits{{1, 2}, {2, 1}};

} // namespace

// Every cashier action at every point where checkout waits, against every answer: what is posted,
// queued, counted, printed and given to the drawer is the sale as confirmed, once, and the basket
// waiting beside it is never touched.
TEST(CheckoutFrozen, EveryActionAtEveryAwaitPointLeavesTheConfirmedSaleSoldOnce) {
    struct Action {
        const char* name;
        std::function<void(TwoCustomers&)> act;
        std::vector<std::pair<double, int>> leftInPaidBasket; // what stays for the next sale
    };
    // What stays is the basket after the action less the confirmed units, line by line and not
    // below zero. Adding a Tea makes 2 − 1 = 1 and stepping the Soap up makes 3 − 2 = 1. Stepping
    // it down leaves fewer than were sold, which must give an empty line and not a negative one.
    const Action actions[] = {
        {"nothing", [](TwoCustomers&) {}, {}},
        {"chooseCard", [](TwoCustomers& t) { t.checkout().setSelectedPayment(QStringLiteral("card")); }, {}},
        {"typeCash", [](TwoCustomers& t) { t.checkout().setCashGiven(QStringLiteral("50")); }, {}},
        {"closeDialog", [](TwoCustomers& t) { t.checkout().setShowCheckoutModal(false); }, {}},
        {"newBasket",
         [](TwoCustomers& t) {
             t.baskets().create_cart();
             t.baskets().addToCart(0);
         },
         {}},
        {"switchBasket", [](TwoCustomers& t) { t.baskets().switch_cart(1); }, {}},
        {"add", [](TwoCustomers& t) { t.baskets().addToCart(1); }, {{2, 1}}},
        {"stepUp", [](TwoCustomers& t) { t.baskets().updateQuantity(0, 1); }, {{1, 1}}},
        {"stepDown", [](TwoCustomers& t) { t.baskets().updateQuantity(0, -1); }, {}},
        {"removeLine", [](TwoCustomers& t) { t.baskets().removeFromCart(0); }, {}},
        {"clear", [](TwoCustomers& t) { t.baskets().clearCart(); }, {}},
        {"lock", [](TwoCustomers& t) { t.session->lockTerminal(); }, {}},
        {"signOut", [](TwoCustomers& t) { t.session->clearLocalSession(); }, {}},
        {"catalogueLoad",
         [](TwoCustomers& t) {
             // The new list reverses the rows and changes both prices. A sale that read its lines
             // again by row or by current price would no longer come to 12.15.
             t.transport.answer(
                 200, R"({"data":[{"id":2,"uuid":"#P2","name":"Tea","sale_price":3,"available_stock":9},
                                                {"id":1,"uuid":"#P1","name":"Soap","sale_price":6,"available_stock":7}]})");
             (void)t.loadStock();
         },
         {}},
    };
    // The last value is a server error combined with a store that refuses the queue entry: the
    // only outcome here in which the sale is not kept.
    enum class Answer { Accepted, Processed, ServerError, NoAnswer, QueueWriteFails };
    const std::pair<Answer, const char*> answers[] = {{Answer::Accepted, "accepted"},
                                                      {Answer::Processed, "409 processed"},
                                                      {Answer::ServerError, "503"},
                                                      {Answer::NoAnswer, "no answer"},
                                                      {Answer::QueueWriteFails, "503, queue write fails"}};
    for (const auto& [answer, answerName] : answers) {
        // Each action is tried once while the post waits and once while the popup shows. With
        // fourteen actions, four answers that have both phases and one that has only the first,
        // that makes 14 × 9 = 126 runs.
        for (const bool duringPopup : {false, true}) {
            const bool kept = answer != Answer::QueueWriteFails;
            if (duringPopup && !kept)
                continue; // an unsaved sale shows no popup
            for (const Action& action : actions) {
                const std::string row =
                    std::string(answerName) + (duringPopup ? ", popup, " : ", post, ") + action.name;
                TwoCustomers t;
                // Stays null when no answer will come, which later decides whether the wait ends
                // by delivering the answer or by the timeout.
                std::shared_ptr<Cancellation> arrive;
                if (answer == Answer::Accepted)
                    arrive = t.transport.answerLater(201);
                else if (answer == Answer::Processed)
                    arrive = t.transport.answerLater(409, R"({"already_processed":true})");
                else if (answer == Answer::NoAnswer)
                    t.transport.hang();
                else
                    arrive = t.transport.answerLater(503);
                t.checkout().openCheckout();
                t.checkout().setCashGiven(QStringLiteral("20"));
                t.checkout().processCheckout();
                ASSERT_TRUE(t.checkout().isProcessing()) << row;
                // Besides leaving the sale alone, an action during the post must not change the
                // dialog: choosing card, typing 50 or closing it has no visible effect until the
                // post is over.
                if (!duringPopup) {
                    action.act(t);
                    EXPECT_EQ(t.checkout().selectedPayment(), "cash") << row << ": the dialog shows the sale";
                    EXPECT_EQ(t.checkout().cashGiven(), "20") << row;
                    EXPECT_EQ(t.checkout().amountDueText(), QStringLiteral("\u20A612.15")) << row;
                    EXPECT_TRUE(t.checkout().showCheckoutModal()) << row;
                }
                // Switched on only now, after the confirm and the action have made their own
                // writes. The refusal then hits just the queue entry that the 503 calls for.
                if (answer == Answer::QueueWriteFails)
                    t.failing.failQueueWrites();
                if (arrive)
                    arrive->cancel();
                else
                    t.clock.advance(SaleSender::TimeoutMs);
                if (duringPopup) {
                    ASSERT_TRUE(t.checkout().showSuccess()) << row;
                    action.act(t);
                }
                // Ends the popup, which is when the sold units leave the basket. The basket checks
                // below would be too early without it.
                t.clock.advance(Checkout::SuccessPopupMs);

                const auto posts = t.salePosts();
                ASSERT_EQ(posts.size(), 1u) << row;
                const Json posted = Json::parse(posts[0].body.toStdString());
                EXPECT_EQ(posted["transaction_id"], t.paidId) << row;
                EXPECT_EQ(posted["payment_method"], "cash") << row;
                EXPECT_EQ(unitsOf(posted["products"]), ConfirmedUnits) << row;
                EXPECT_DOUBLE_EQ(posted["total"].get<double>(), 12.15) << row;
                EXPECT_EQ(posted["customer_name"], "Ada Obi") << row;

                // The second customer's basket is looked up by id, because an action may have made
                // another basket active.
                const Cart* waiting = t.basket(t.waitingId);
                ASSERT_NE(waiting, nullptr) << row;
                EXPECT_EQ(waiting->customerName, "Bola") << row;
                EXPECT_EQ(unitsOf(waiting->items), (std::vector<std::pair<double, int>>{{2, 1}})) << row;

                const Shift shift = t.shift();
                // Journalled once, with the hold, whatever came after.
                ASSERT_EQ(t.storage.journal.size(), 1u) << row;
                const JournalRecord& journalled = t.storage.journal.begin()->second;
                EXPECT_EQ(journalled.transactionId, t.paidId) << row;
                EXPECT_EQ(journalled.totalCents, 1215) << row;
                using Kind = SaleSyncState::Kind;
                // A 409 that says already_processed counts as accepted, just like a 201. A server
                // error or silence leaves the sale waiting in the queue. If it could not be queued
                // it still stands as being sent, because the held copy is all there is.
                const Kind expected = !kept ? Kind::Sending
                                      : answer == Answer::ServerError || answer == Answer::NoAnswer
                                          ? Kind::Waiting
                                          : Kind::Accepted;
                EXPECT_EQ(t.queue().syncStateOf(t.paidId).kind, expected) << row;
                // For an unsaved sale nothing may look finished: no takings, no drawer and no
                // receipt, with the dialog still open for another try. The later checks assume a
                // kept sale, so this branch leaves the run early.
                if (!kept) {
                    EXPECT_TRUE(t.toastTitles().contains("Sale Not Saved")) << row;
                    EXPECT_EQ(shift.takings.sales, 0) << row;
                    EXPECT_EQ(t.drawerOpenings, 0) << row << ": no drawer for a sale neither sent nor saved";
                    EXPECT_FALSE(t.checkout().lastReceipt()) << row;
                    EXPECT_TRUE(t.checkout().showCheckoutModal()) << row;
                    const std::string held = t.storage.values[PendingSales::InFlightKey];
                    EXPECT_NE(held.find(t.paidId), std::string::npos)
                        << row << ": the last local copy of a sale the back office may hold stays";
                    continue;
                }
                const Json queue = t.storedQueue();
                const bool waits = answer == Answer::ServerError || answer == Answer::NoAnswer;
                ASSERT_EQ(queue.size(), waits ? 1u : 0u) << row;
                if (waits) {
                    EXPECT_EQ(queue[0]["transaction_id"], t.paidId) << row;
                    EXPECT_EQ(unitsOf(queue[0]["products"]), ConfirmedUnits) << row;
                    EXPECT_EQ(queue[0]["payment_method"], "cash") << row;
                }
                // Once the sale is either accepted or queued, the held copy has to be gone, or the
                // same sale would exist twice locally.
                EXPECT_FALSE(t.storage.values.contains(PendingSales::InFlightKey)) << row;
                EXPECT_EQ(shift.takings.sales, 1) << row;
                EXPECT_EQ(shift.takings.items, 3) << row;
                EXPECT_EQ(shift.takings.cash, 1215) << row;
                EXPECT_EQ(shift.takings.card, 0) << row;
                EXPECT_EQ(t.drawerOpenings, 1) << row;
                ASSERT_TRUE(t.checkout().lastReceipt()) << row;
                const Receipt& receipt = *t.checkout().lastReceipt();
                EXPECT_EQ(receipt.paymentMethod, "CASH") << row;
                EXPECT_EQ(unitsOf(receipt.items), ConfirmedUnits) << row;
                EXPECT_DOUBLE_EQ(receipt.totals.total, 12.15) << row;
                EXPECT_EQ(receipt.customer, "Ada Obi") << row;
                // 20 − 12.15 = 7.85, worked out from the cash that was confirmed. In the typeCash
                // runs a 50 entered later must not reach the receipt.
                EXPECT_DOUBLE_EQ(receipt.change, 7.85) << row;
                // Journal and receipt have to carry the same number, so that a printed receipt can
                // be found in the journal.
                EXPECT_EQ(journalled.receiptNumber, receipt.id.toStdString()) << row;
                EXPECT_FALSE(t.basket(t.paidId)) << row << ": the paid basket takes a new id";
                // The paid basket keeps its place at the front of the list even when another was
                // created or switched to, so it can still be found after its id has changed.
                const Cart& paid = t.baskets().carts().front();
                EXPECT_EQ(unitsOf(paid.items), action.leftInPaidBasket) << row;
                EXPECT_EQ(paid.customerName, "") << row;
            }
        }
    }
}

// A sale that may have reached the back office but could not be queued is posted again exactly as
// first posted, whatever was added to its basket since; the added units are sold under a new id.
TEST(CheckoutFrozen, ARetryOfAnUnsavedSalePostsTheSameSaleAndLeavesLaterUnitsForTheNext) {
    TwoCustomers t;
    t.transport.hang();
    t.failing.failQueueWrites();
    t.checkout().openCheckout();
    t.checkout().setCashGiven(QStringLiteral("20"));
    t.checkout().processCheckout();
    t.clock.advance(SaleSender::TimeoutMs);
    ASSERT_TRUE(t.toastTitles().contains("Sale Not Saved"));
    // Silence leaves open whether the sale arrived, and the message has to say so. This is the
    // difference from the refused sale in the next test.
    EXPECT_NE(t.feedback.notices.back().message.indexOf(QStringLiteral("may have reached the back office")),
              -1);

    t.failing.failQueueWrites(false);
    // Both changes come after the first post and must not find their way into the second: it is
    // still a cash sale with one Tea.
    t.checkout().setSelectedPayment(QStringLiteral("card"));
    t.baskets().addToCart(1);
    // Saying that it was already processed means the first post had arrived after all. The sale is
    // then counted, and its takings and the drawer opening happen once, on this second answer.
    t.transport.answer(409, R"({"already_processed":true})");
    t.checkout().processCheckout();
    const auto posts = t.salePosts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].body, posts[0].body) << "the same transaction carries the same lines and method";
    EXPECT_EQ(t.shift().takings.sales, 1);
    EXPECT_EQ(t.shift().takings.cash, 1215);
    EXPECT_EQ(t.drawerOpenings, 1);
    t.clock.advance(Checkout::SuccessPopupMs);
    const Cart& next = t.baskets().carts().front();
    EXPECT_NE(next.id, t.paidId);
    // The basket held two Tea after the addition and one was part of the sale, so one is left
    // under the new id.
    EXPECT_EQ(unitsOf(next.items), (std::vector<std::pair<double, int>>{{2, 1}}));
}

TEST(CheckoutFrozen, ARefusedSaleThatCouldNotBeSavedLeavesNothingBehind) {
    TwoCustomers t;
    // A 422 means the back office did not take the sale. Since it could not be saved locally
    // either, it exists nowhere, and the held copy and the journal entry made on confirming have
    // to be withdrawn.
    t.transport.answer(422, R"({"message":"bad"})");
    t.failing.failQueueWrites();
    t.checkout().openCheckout();
    t.checkout().setCashGiven(QStringLiteral("20"));
    t.checkout().processCheckout();
    ASSERT_TRUE(t.toastTitles().contains("Sale Not Saved"));
    EXPECT_NE(t.feedback.notices.back().message.indexOf(QStringLiteral("Nothing was recorded")), -1);
    EXPECT_FALSE(t.storage.values.contains(PendingSales::InFlightKey));
    EXPECT_FALSE(t.storage.values.contains(Checkout::UnshownSaleKey));
    EXPECT_TRUE(t.storage.journal.empty()) << "a sale that happened nowhere is in no journal";
    EXPECT_EQ(t.drawerOpenings, 0);
}

// What a line shows is what it charges: the amount due, the cash test, the payload's totals, the
// receipt and the shift all count the lines after their own discounts (never below 0 a line);
// the posted line keeps the discount as given.
TEST(CheckoutLineDiscounts, WhatTheLineShowsIsWhatIsCharged) {
    struct Case {
        const char* name;
        const char* soapDiscount; // on 2 × 5
        const char* teaDiscount;  // on 1 × 2.15
        double orderPercent;
        double subtotal, discountTotal, total;
        const char* shownTotal;
    };
    // The line discounts come off first and the order discount then applies to what is left: 10 −
    // 3 + 2.15 = 9.15, and 20% of that is 1.83. A discount of 5 on the Tea's 2.15 brings the line
    // to 0 and not to −2.85, and a negative discount does not raise the price.
    const Case cases[] = {
        {"none", "", "", 0, 12.15, 0, 12.15, "12.15"},
        {"three off the soap", "3", "", 0, 9.15, 0, 9.15, "9.15"},
        {"and 20% off the order", "3", "", 20, 9.15, 1.83, 7.32, "7.32"},
        {"more off than the tea costs", "", "5", 0, 10, 0, 10, "10.00"},
        {"a negative discount adds nothing", "-5", "", 0, 12.15, 0, 12.15, "12.15"},
    };
    for (const Case& c : cases) {
        Counter t;
        t.baskets().setLineDiscount(0, QString::fromLatin1(c.soapDiscount));
        t.baskets().setLineDiscount(1, QString::fromLatin1(c.teaDiscount));
        t.baskets().setOrderDiscount(c.orderPercent);
        // The basket shows the same figure before the dialog is opened that the post and the
        // receipt carry later.
        EXPECT_EQ(t.baskets().totalText(), QStringLiteral("\u20A6") + QString::fromLatin1(c.shownTotal))
            << c.name;
        double lines = 0;
        for (const CartLine& line : t.baskets().lines())
            lines += lineAmount(line);
        EXPECT_NEAR(lines, c.subtotal, 1e-9) << c.name << ": the lines add up to the subtotal";

        t.checkout().openCheckout();
        t.checkout().setCashGiven(
            QString::fromStdString(toFixed(readTypedNumber(QString::fromLatin1(c.shownTotal)) - 0.01, 2)));
        t.checkout().processCheckout();
        EXPECT_TRUE(t.toastTitles().contains("Insufficient Amount")) << c.name << ": a cent short is refused";
        // Scripted only after the refused attempt. The single request counted below then shows
        // that the attempt with a cent too little sent nothing.
        t.transport.answer(201);
        t.checkout().setCashGiven(QString::fromLatin1(c.shownTotal));
        t.checkout().processCheckout();
        ASSERT_EQ(t.transport.requests.size(), 1u) << c.name;
        const Json posted = Json::parse(t.transport.requests[0].body.toStdString());
        EXPECT_NEAR(posted["subtotal"].get<double>(), c.subtotal, 1e-9) << c.name;
        EXPECT_NEAR(posted["discount_total"].get<double>(), c.discountTotal, 1e-9) << c.name;
        EXPECT_NEAR(posted["total"].get<double>(), c.total, 1e-9) << c.name;
        EXPECT_EQ(posted["products"][0]["discount"],
                  Json(readTypedNumber(QString::fromLatin1(c.soapDiscount))))
            << c.name << ": the posted line keeps the discount as given";
        const Receipt& receipt = *t.checkout().lastReceipt();
        EXPECT_NEAR(receipt.totals.total, c.total, 1e-9) << c.name;
        EXPECT_EQ(receipt.change, 0) << c.name;
        // The shift counts in cents, so the charged total is converted with the same function
        // before it is compared.
        EXPECT_EQ(t.shift().takings.cash, cents(c.total)) << c.name;
        const ReceiptDocument doc = receipt.document(ReceiptHeader{QStringLiteral("Shop"), {}},
                                                     QStringLiteral("N"), QStringLiteral("0"));
        double printed = 0;
        // mid(1) drops the one-letter currency sign in front of the amount. The printed amounts
        // are already rounded to cents, hence the allowance of half a cent in the comparison.
        for (const auto& item : doc.items)
            printed += readTypedNumber(item.amountText.mid(1));
        EXPECT_NEAR(printed, c.subtotal, 0.005) << c.name << ": the printed lines add up to the subtotal";
    }

    // Tax is taken on what the line charges after its discount: 2 × 5 − 3 = 7, so 0.7 tax and 7.7
    // in all. On the undiscounted 10 the tax would be 1.
    std::vector<CartLine> taxed(1);
    taxed[0].product.salePrice = 5;
    taxed[0].quantity = 2;
    taxed[0].discount = 3;
    const Totals withTax = Totals::of(taxed, 0, 0.1);
    EXPECT_NEAR(withTax.taxTotal, 0.7, 1e-9) << "tax on what the lines charge";
    EXPECT_NEAR(withTax.total, 7.7, 1e-9);
}

// Cash is bounded where it is typed, and every money conversion holds at any magnitude.
TEST(CheckoutCash, AnAbsurdAmountIsRefusedAndMoneyNeverOverflows) {
    Counter t;
    t.checkout().openCheckout();
    // Far above the limit on cash. The change reads as zero rather than as a huge figure, and
    // confirming is refused before anything is sent.
    t.checkout().setCashGiven(QStringLiteral("99999999999999999"));
    EXPECT_EQ(t.checkout().changeText(), QStringLiteral("\u20A60.00"));
    t.checkout().processCheckout();
    EXPECT_TRUE(t.transport.requests.empty());
    ASSERT_FALSE(t.feedback.notices.empty());
    EXPECT_EQ(t.feedback.notices.back().title, "Amount Too Large");
    EXPECT_EQ(t.feedback.notices.back().message,
              QStringLiteral("Cash given cannot be more than \u20A61000000000.00."));
    // The limit is inclusive: exactly 1000000000 is accepted, and 12.15 less than that is the
    // change on the receipt.
    t.checkout().setCashGiven(QStringLiteral("1000000000"));
    t.transport.answer(201);
    t.checkout().processCheckout();
    EXPECT_TRUE(t.checkout().showSuccess()) << "the ceiling itself is taken";
    EXPECT_EQ(moneyText(QStringLiteral("N"), t.checkout().lastReceipt()->change), "N999999987.85");

    // Past 2^53 cents amounts saturate: never a wrapped or undefined number.
    constexpr long long Limit = 9007199254740992LL;
    // The first value already matters: 1e17 is 1e19 in cents, more than a long long can hold, and
    // converting it unchecked would be undefined. Infinity and negative amounts stop at the same
    // limit with their sign, and NaN becomes 0.
    const std::pair<double, long long> saturated[] = {{1e17, Limit},
                                                      {1e300, Limit},
                                                      {-1e300, -Limit},
                                                      {std::numeric_limits<double>::infinity(), Limit},
                                                      {std::numeric_limits<double>::quiet_NaN(), 0}};
    Totals totals;
    totals.total = 12.15;
    for (const auto& [huge, expected] : saturated) {
        EXPECT_EQ(cents(huge), expected) << huge;
        // Covers NaN and the negative amounts as well: a NaN result would fail this comparison, so
        // the change has to be a real number that is not below zero.
        EXPECT_GE(totals.changeFor(huge), 0) << huge;
    }
}

// The terminal stopped between confirm and the receipt: the next start says the sale was kept,
// with its receipt on screen, so that the cashier does not ring it up again. A sale whose receipt
// was shown is not announced again.
TEST(CheckoutRestart, ASaleConfirmedButNeverShownIsAnnouncedWithItsReceipt) {
    // Runs the same stop twice: once with the post still hanging and once after a 201 while the
    // popup is up. In both the customer has paid and the receipt was not yet on screen.
    for (const bool answeredFirst : {false, true}) {
        Counter c;
        if (answeredFirst)
            c.transport.answer(201); // stopped during the success popup
        else
            c.transport.hang(); // stopped during the post
        c.pay("cash", "20");
        // Taken before the clock moves on, because the notice has to give the time of the sale and
        // not of the restart.
        const qint64 confirmedAt = c.clock.nowMs();
        // The terminal stops here; the post it left behind ends with it.
        c.stop();
        // Time passes beyond the timeout while the terminal is down, so a post that had survived
        // the stop would act now. Notices are cleared next, which leaves only those of the new
        // start.
        c.clock.advance(SaleSender::TimeoutMs);
        c.feedback.notices.clear();
        c.start();
        ASSERT_FALSE(c.feedback.notices.empty()) << answeredFirst;
        const auto& notice = c.feedback.notices.back();
        EXPECT_EQ(notice.title, "Last Sale Kept");
        EXPECT_EQ(
            notice.message,
            QStringLiteral("The last sale (\u20A612.15, 3 items, at %1) was kept and will be sent: do not "
                           "ring it up again")
                .arg(QDateTime::fromMSecsSinceEpoch(confirmedAt).toString(QStringLiteral("HH:mm"))));
        EXPECT_TRUE(c.checkout().showReceiptModal());
        ASSERT_TRUE(c.checkout().lastReceipt());
        EXPECT_EQ(c.checkout().lastReceipt()->items.size(), 2u);
        EXPECT_EQ(c.checkout().lastReceipt()->items[0].product.name, "Soap");
        EXPECT_EQ(c.checkout().lastReceipt()->paymentMethod, "CASH");
        // The accepted sale needs no further sending. The one cut off during its post exists only
        // as the held copy, and start-up moves that into the queue.
        EXPECT_EQ(c.storedQueue().size(), answeredFirst ? 0u : 1u) << "a sale held in flight is queued";

        c.feedback.notices.clear();
        // The first restart has shown the receipt, and a second one has nothing left to announce.
        c.start();
        EXPECT_TRUE(c.feedback.notices.empty()) << "announced once";
    }
    Counter shown;
    shown.transport.answer(201);
    shown.pay("cash", "20");
    // Lets the popup finish, so the receipt comes up in the normal way and the sale no longer
    // counts as unshown at the next start.
    shown.clock.advance(Checkout::SuccessPopupMs);
    shown.feedback.notices.clear();
    shown.start();
    EXPECT_TRUE(shown.feedback.notices.empty());
    EXPECT_FALSE(shown.checkout().showReceiptModal());
}

// A scale label's line posts the numbers the sale already carries (a weight as the quantity at the
// price per kg, a priced pack as one at the label's price), prints what it weighed, and leaves the
// basket alone: an identical label scanned while the post waits stays for the next sale.
TEST(CheckoutScaleLabels, WeightAndPricePostAsQuantityAndPriceAndSettleOneByOne) {
    SellingDesk c;
    c.signIn();
    c.stock(R"([{"id":7,"uuid":"#H","name":"Ham","barcode":"12345","sale_price":12,"available_stock":10}])");
    c.start();
    // A weight without a price. The other label is the reverse: a price of 12.34 without a weight,
    // so it counts as one pack.
    const ScaleSale weighed{"2412345004569", 0.456, std::nullopt};
    ASSERT_TRUE(c.baskets().addScaleSale(0, weighed));
    ASSERT_TRUE(c.baskets().addScaleSale(0, ScaleSale{"2112345012343", std::nullopt, 12.34}));
    // The weighed line comes to 0.456 × 12 = 5.472 and the pack to 12.34. The sum is kept
    // unrounded, while the receipt prints 5.47 for the first line.
    EXPECT_NEAR(c.baskets().total(), 0.456 * 12 + 12.34, 1e-9);
    c.transport.hang();
    c.checkout().openCheckout();
    c.checkout().setSelectedPayment(QStringLiteral("card"));
    c.checkout().processCheckout();
    // Identical to a line being sold, so matching by content alone would remove both. Settling has
    // to take one line for each one sold.
    ASSERT_TRUE(c.baskets().addScaleSale(0, weighed)); // the same label again, while the post waits
    c.clock.advance(5000);
    c.clock.advance(1200);
    ASSERT_EQ(c.transport.requests.size(), 1u);
    const Json posted = Json::parse(c.transport.requests[0].body.toStdString());
    EXPECT_EQ(posted["products"], Json::parse(R"([{"id":7,"quantity":0.456,"price":12,"discount":0},
                              {"id":7,"quantity":1,"price":12.34,"discount":0}])"));
    const ReceiptDocument doc = c.checkout().lastReceipt()->document(
        ReceiptHeader{QStringLiteral("Shop"), {}}, QStringLiteral("N"), QStringLiteral("0"));
    ASSERT_EQ(doc.items.size(), 2u);
    EXPECT_EQ(doc.items[0].detailText, "0.456 kg x N12.00");
    EXPECT_EQ(doc.items[0].amountText, "N5.47");
    EXPECT_EQ(doc.items[1].detailText, "1 x N12.34");
    ASSERT_EQ(c.baskets().lines().size(), 1u) << "the label scanned during the post stays";
    EXPECT_EQ(c.baskets().lines()[0].scale, weighed);
    // The sale takes 0.456 kg and one pack from 10, which leaves 8.544. The label still in the
    // basket holds another 0.456, so 8.088 is shown.
    EXPECT_NEAR(c.stockOf(7), 10 - 0.456 - 1 - 0.456, 1e-9);
}
