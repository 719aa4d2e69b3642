#include "backoffice/TextFormats.h"
#include "selling/Refunds.h"
#include "selling/StoreCodec.h"
#include "support/FailingLocalStore.h"
#include "support/SellingDesk.h"

#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::testing;

namespace {

// Selling 2 Soap and 1 Tea leaves 3 and 8 on the shelf; the stock checks below count up from those
// two numbers.
constexpr const char* Shelf = R"([
  {"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":5},
  {"id":2,"uuid":"#P2","name":"Tea","sale_price":2.15,"available_stock":9}
])";
constexpr const char* WithRefunds = R"(["pos:access","pos:transactions","pos:refunds"])";

// A lane that sold 2 Soap and 1 Tea (₦12.15) by card, and drafts refunds of that sale.
struct Lane : SellingDesk {
    std::unique_ptr<Refunds> refundsUnit;
    Receipt sold;
    // Runs over the lane's whole life: `makeRefunds` ties a new unit to it without setting it back
    // to zero.
    int drawerOpenings = 0;

    explicit Lane(const char* abilities = WithRefunds) {
        signIn();
        storage.values["pos_auth_abilities"] = abilities;
        stock(Shelf);
        start();
        baskets().addToCart(0);
        baskets().addToCart(0);
        baskets().addToCart(1);
        transport.answer(201);
        checkout().openCheckout();
        checkout().setSelectedPayment(QStringLiteral("card"));
        checkout().processCheckout();
        clock.advance(Checkout::SuccessPopupMs);
        sold = *checkout().lastReceipt();
        makeRefunds();
    }
    // Refunds without a receipt charge the goods' tax back at `taxRate`.
    void makeRefunds(double taxRate = 0) {
        refundsUnit = std::make_unique<Refunds>(
            Refunds::Parts{store(), *queueUnit, *sender, *catalogUnit, *catalogUnit, taxRate, *shiftsUnit,
                           *numbersUnit, clock, random, feedback, *session, Currency});
        QObject::connect(refundsUnit.get(), &Refunds::cashRefundKept, [this] { ++drawerOpenings; });
    }
    Refunds& refunds() const { return *refundsUnit; }

    // Drafts a refund of `units` of each line of the sale, with a reason, and confirms it.
    void refund(const std::vector<int>& units, const char* method = "cash") {
        // A failed ASSERT leaves this helper only, not the test that called it, so callers still
        // check the outcome themselves. `units` goes by line index: {1, 0} takes one Soap and no
        // Tea.
        ASSERT_TRUE(refunds().begin(sold));
        for (std::size_t line = 0; line < units.size(); ++line)
            refunds().setQuantity(static_cast<int>(line), units[line]);
        refunds().setMethod(QString::fromLatin1(method));
        refunds().setReason(QStringLiteral("damaged"));
        refunds().confirm();
    }
    // Picks refunds out of everything sent, in sending order. The path alone is not enough, since
    // a sale goes to the same address; `is_refund` in the body tells them apart.
    [[nodiscard]] std::vector<Json> refundPosts() const {
        std::vector<Json> posts;
        for (const HttpRequest& request : transport.requests)
            if (request.url.path().endsWith(QLatin1String("/new-sale"))) {
                const Json body = Json::parse(request.body.toStdString());
                if (body["is_refund"] == true)
                    posts.push_back(body);
            }
        return posts;
    }
    [[nodiscard]] std::vector<JournalEntry> journalledRefunds() const {
        std::vector<JournalEntry> entries;
        JournalQuery query;
        query.refundOf = sold.transactionId.toStdString();
        // Asks the journal for entries that name this sale as the one refunded. A failed lookup
        // reads as no entries, so a size check catches it, while an entry that cannot be read
        // would break the dereference below.
        const auto records = storage.journalFind(query).value_or(std::vector<JournalRecord>{});
        for (const JournalRecord& record : records)
            entries.push_back(*journalEntryFromText(record.value));
        return entries;
    }
};

} // namespace

// Refunds of one sale in turn: each returns its units' share of the total, the last what is left
// to the cent, and nothing more can come back once everything has.
TEST(RefundSteps, PartThenTheRestThenNothingMore) {
    struct Step {
        const char* name;
        std::vector<int> units;
        const char* method;
        long long cents;            // refunded by this step
        double soapStock, teaStock; // after it
        long long cashOut;          // the shift's cash refunds after it
    };
    // The steps build on each other and cannot be reordered. The first takes one Soap: 5.00, stock
    // 3 to 4. The second takes what is left, 5.00 + 2.15 = 7.15, which makes 12.15 in all; being
    // by card, it leaves the cash refunds at 500.
    const Step steps[] = {
        {"one soap by cash", {1, 0}, "cash", 500, 4, 8, 500},
        {"the rest by card", {1, 1}, "card", 715, 5, 9, 500},
    };
    Lane lane;
    EXPECT_EQ(lane.stockOf(1), 3);
    // Taken after the sale and before any refund, so the later difference is the cash paid back
    // and nothing else.
    const Cents expectedBefore = lane.shift().expectedCash();
    for (const Step& step : steps) {
        lane.transport.answer(201);
        lane.refund(step.units, step.method);
        // Confirming closes the draft. One that is still open was turned down, and the toasts say
        // why.
        ASSERT_FALSE(lane.refunds().active())
            << step.name << ": " << lane.toastTitles().join(", ").toStdString();
        const Json posted = lane.refundPosts().back();
        EXPECT_EQ(posted["payment_method"], step.method) << step.name;
        EXPECT_EQ(cents(posted["total"].get<double>()), step.cents) << step.name;
        // `rfind` with position 0 is a test of the prefix. The refund needs an id of its own,
        // because the sale's id is already taken by the sale.
        EXPECT_EQ(posted["transaction_id"].get<std::string>().rfind("refund-", 0), 0u) << step.name;
        EXPECT_NE(posted["transaction_id"], lane.sold.transactionId.toStdString()) << step.name;
        EXPECT_EQ(lane.stockOf(1), step.soapStock) << step.name;
        EXPECT_EQ(lane.stockOf(2), step.teaStock) << step.name;
        EXPECT_EQ(lane.shift().refunds.cash, step.cashOut) << step.name;
    }
    EXPECT_EQ(lane.drawerOpenings, 1) << "only the cash refund opens the drawer";
    EXPECT_EQ(lane.shift().expectedCash(), expectedBefore - 500);
    EXPECT_EQ(lane.shift().refunds.sales, 2);
    EXPECT_EQ(lane.shift().refunds.total(), 1215) << "never more than the sale";
    const auto journalled = lane.journalledRefunds();
    ASSERT_EQ(journalled.size(), 2u);
    for (const JournalEntry& entry : journalled) {
        EXPECT_TRUE(entry.receipt.isRefund);
        EXPECT_EQ(entry.receipt.refundOfReceipt, lane.sold.id);
        EXPECT_EQ(entry.receipt.refundReason, "damaged");
    }

    // A fully refunded sale can still be opened; the limit shows in the lines instead, where
    // asking for 2 Soap is cut to 0. With a reason given, the missing units are what keeps
    // `canConfirm` false.
    ASSERT_TRUE(lane.refunds().begin(lane.sold));
    lane.refunds().setQuantity(0, 2);
    lane.refunds().setReason(QStringLiteral("again"));
    EXPECT_EQ(lane.refunds().lines()[0].toMap()["chosen"], 0) << "nothing is left to come back";
    EXPECT_FALSE(lane.refunds().canConfirm());
}

// A draft made before another lane on the same folder refunded the same units refunds nothing.
TEST(RefundSteps, WhatAnotherDraftRefundedMeanwhileIsNotRefundedTwice) {
    Lane lane;
    Refunds other({lane.store(), *lane.queueUnit, *lane.sender, *lane.catalogUnit, *lane.catalogUnit, 0,
                   *lane.shiftsUnit, *lane.numbersUnit, lane.clock, lane.random, lane.feedback, *lane.session,
                   Lane::Currency});
    ASSERT_TRUE(other.begin(lane.sold));
    other.setQuantity(0, 2);
    other.setReason(QStringLiteral("wrong size"));
    lane.transport.answer(201);
    lane.refund({2, 0});
    ASSERT_EQ(lane.refundPosts().size(), 1u);
    other.confirm();
    EXPECT_EQ(lane.refundPosts().size(), 1u) << "the second draft posts nothing";
    EXPECT_EQ(lane.toastTitles().back(), "Already Refunded");
    EXPECT_EQ(lane.stockOf(1), 5) << "the units came back once";
    EXPECT_EQ(lane.journalledRefunds().size(), 1u);
}

// Without the back office (no answer, an error, a refusal) the refund is kept and queued; a
// refund of a sale still queued itself is allowed by what the journal shows.
TEST(RefundSteps, OfflineAndWhileTheSaleIsStillQueued) {
    struct Case {
        const char* name;
        int status; // 0: no answer
        SaleSyncState::Kind state;
    };
    const Case cases[] = {{"no answer", 0, SaleSyncState::Kind::Waiting},
                          {"503", 503, SaleSyncState::Kind::Waiting},
                          {"refused", 422, SaleSyncState::Kind::Refused}};
    for (const Case& c : cases) {
        Lane lane;
        if (c.status == 0)
            lane.transport.hang();
        else
            lane.transport.answer(c.status, R"({"message":"no"})");
        lane.refund({1, 1});
        // Ends the hanging post by its time limit. The two answered cases are already settled by
        // then, so one path serves all three.
        lane.clock.advance(SaleSender::TimeoutMs);
        ASSERT_FALSE(lane.refunds().active()) << c.name;
        const auto journalled = lane.journalledRefunds();
        ASSERT_EQ(journalled.size(), 1u) << c.name;
        const std::string id = journalled[0].receipt.transactionId.toStdString();
        // No answer and a 503 leave the refund waiting for another try, a 422 marks it refused; in
        // each case it stays in the queue and its 7.15 counts as paid out.
        EXPECT_EQ(lane.queue().syncStateOf(id).kind, c.state) << c.name;
        EXPECT_EQ(lane.queue().count(), 1) << c.name;
        EXPECT_EQ(lane.shift().refunds.cash, 715) << c.name;
        EXPECT_FALSE(lane.storage.values.contains(PendingSales::InFlightKey)) << c.name;
    }
}

// Stopped while the refund's post travels: the next start queues it, the sync posts it, the back
// office already holds it, and the journal names it once.
TEST(RefundSteps, AStopDuringThePostPostsOnceAndJournalsOnce) {
    Lane lane;
    lane.transport.hang();
    lane.refund({1, 0});
    ASSERT_EQ(lane.refundPosts().size(), 1u);
    const auto id = lane.refundPosts()[0]["transaction_id"].get<std::string>();
    // Destroys the unit while its post is still out, so nobody is left to handle the outcome. The
    // record of the post in flight stays in the store for the next start to find.
    lane.refundsUnit.reset();
    // The post the stopped unit left behind ends as the terminal's own end lets it: by its limit.
    lane.clock.advance(SaleSender::TimeoutMs);
    EXPECT_EQ(lane.queue().syncStateOf(id).kind, SaleSyncState::Kind::Sending) << "still held, not queued";
    lane.start();
    EXPECT_EQ(lane.queue().syncStateOf(id).kind, SaleSyncState::Kind::Waiting);
    // A 409 that says the refund was already processed counts as success: the entry leaves the
    // queue as accepted instead of being refused.
    lane.transport.answer(409, R"({"already_processed":true})");
    (void)lane.queue().sync_pending_sales();
    EXPECT_EQ(lane.queue().count(), 0);
    EXPECT_EQ(lane.queue().syncStateOf(id).kind, SaleSyncState::Kind::Accepted);
    EXPECT_EQ(lane.journalledRefunds().size(), 1u);
    lane.makeRefunds();
    ASSERT_TRUE(lane.refunds().begin(lane.sold));
    // Two Soap were sold and one went back through the stopped refund, so 2 - 1 = 1 is left.
    EXPECT_EQ(lane.refunds().lines()[0].toMap()["refundable"], 1) << "the stopped refund counts";
}

// A refund needs the ability, a reason and a unit; a store that cannot keep it refunds nothing.
TEST(RefundSteps, RefusedWithoutAbilityReasonUnitsOrStorage) {
    Lane cashier(R"(["pos:access","pos:transactions"])");
    EXPECT_FALSE(cashier.refunds().allowed());
    cashier.refund({1, 0});
    EXPECT_EQ(cashier.toastTitles().back(), "Refund Not Allowed");
    EXPECT_TRUE(cashier.refundPosts().empty());

    Lane lane;
    ASSERT_TRUE(lane.refunds().begin(lane.sold));
    // The conditions are met one at a time: a unit without a reason, then both, then the reason
    // without a unit. Each check therefore fails for one cause.
    lane.refunds().setQuantity(0, 1);
    EXPECT_FALSE(lane.refunds().canConfirm()) << "no reason yet";
    lane.refunds().setReason(QStringLiteral("damaged"));
    EXPECT_TRUE(lane.refunds().canConfirm());
    lane.refunds().setQuantity(0, 0);
    EXPECT_FALSE(lane.refunds().canConfirm()) << "nothing chosen";

    FailingLocalStore failing(lane.storage);
    failing.failJournalWrites();
    lane.port = &failing;
    // The old unit goes before `start()` and a new one comes after it, so that the new one writes
    // through the failing store set in `port`.
    lane.refundsUnit.reset();
    lane.start();
    lane.makeRefunds();
    lane.refund({1, 0});
    EXPECT_EQ(lane.toastTitles().back(), "Refund Not Saved");
    EXPECT_TRUE(lane.refundPosts().empty()) << "nothing posted, nothing paid out";
    EXPECT_EQ(lane.drawerOpenings, 0);
    EXPECT_EQ(lane.stockOf(1), 3);
}

// A weighed line goes back whole, by its weight.
TEST(RefundSteps, AWeighedLineGoesBackWholeByItsWeight) {
    Lane lane;
    Receipt weighed;
    // Built by hand, not rung up: this receipt has no sale behind it in the lane, and product 2 is
    // the shelf's Tea, whatever name the line carries.
    weighed.id = QStringLiteral("AB12CD34-000009");
    weighed.transactionId = QStringLiteral("cart-9-apples");
    CartLine apples;
    apples.product.id = 2;
    apples.product.name = "Apples (kg)";
    apples.product.salePrice = 3;
    apples.scale = ScaleSale{"2000002012504", 1.25, std::nullopt};
    weighed.items = {apples};
    weighed.totals.subtotal = weighed.totals.total = 3.75;
    weighed.paymentMethod = QStringLiteral("CASH");
    ASSERT_TRUE(lane.refunds().begin(weighed));
    // A weighed line counts as one unit, so 5 is cut to 1, while the post and the stock use the
    // weight: 1.25 × 3 = 3.75 is refunded.
    lane.refunds().setQuantity(0, 5);
    EXPECT_EQ(lane.refunds().lines()[0].toMap()["chosen"], 1) << "one label, one line";
    lane.refunds().setReason(QStringLiteral("bruised"));
    lane.transport.answer(201);
    lane.refunds().confirm();
    const Json posted = lane.refundPosts().back();
    EXPECT_DOUBLE_EQ(posted["products"][0]["quantity"].get<double>(), 1.25);
    EXPECT_DOUBLE_EQ(posted["total"].get<double>(), 3.75);
    // The lane's own sale took one of the 9 Tea, which leaves 8 before the weight is added.
    EXPECT_DOUBLE_EQ(lane.stockOf(2), 8 + 1.25);
}

// Without a receipt a manager picks the goods from the catalogue: they go back at what they sell
// for now, tax included, the refund names no sale, and the shift counts it apart.
TEST(RefundSteps, WithoutAReceiptFromTheCatalogue) {
    Lane lane;
    lane.makeRefunds(0.075);
    ASSERT_TRUE(lane.refunds().beginWithoutReceipt());
    EXPECT_TRUE(lane.refunds().withoutReceipt());
    lane.refunds().setProductSearch(QStringLiteral("soa"));
    const QVariantList matches = lane.refunds().productMatches();
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].toMap()["name"], "Soap");
    lane.refunds().addProduct(matches[0].toMap()["index"].toInt());
    lane.refunds().addProduct(matches[0].toMap()["index"].toInt());
    lane.refunds().addProduct(99); // not in the catalogue: nothing
    ASSERT_EQ(lane.refunds().lines().size(), 1) << "a second unit joins the line";
    EXPECT_EQ(lane.refunds().lines()[0].toMap()["chosen"], 2);
    lane.refunds().setReason(QStringLiteral("gift, no receipt"));
    EXPECT_EQ(lane.refunds().refundCents(), 1075) << "2 x 5.00 and 7.5 % tax";
    lane.refunds().setQuantity(0, 500);
    EXPECT_EQ(lane.refunds().lines()[0].toMap()["chosen"], Refunds::WithoutReceiptUnitsAtMost);
    lane.refunds().setQuantity(0, 2);

    std::optional<Receipt> given;
    QObject::connect(lane.refundsUnit.get(), &Refunds::refunded, [&](const Receipt& r) { given = r; });
    const Cents expectedBefore = lane.shift().expectedCash();
    lane.transport.answer(201);
    lane.refunds().confirm();
    ASSERT_TRUE(given) << lane.toastTitles().join(", ").toStdString();
    EXPECT_TRUE(given->withoutReceipt());
    EXPECT_TRUE(given->refundOfTransaction.isEmpty());
    const ReceiptDocument paper = given->document({}, Lane::Currency, QStringLiteral("7.5"));
    EXPECT_EQ(paper.banner, "REFUND");
    const auto refundOf = std::find_if(paper.details.begin(), paper.details.end(),
                                       [](const auto& row) { return row.label == "Refund of:"; });
    ASSERT_NE(refundOf, paper.details.end());
    EXPECT_EQ(refundOf->value, "NO RECEIPT");

    const Json posted = lane.refundPosts().back();
    EXPECT_EQ(posted["is_refund"], true);
    EXPECT_EQ(cents(posted["total"].get<double>()), 1075);
    EXPECT_EQ(lane.stockOf(1), 3 + 2);
    EXPECT_EQ(lane.drawerOpenings, 1);
    EXPECT_EQ(lane.shift().expectedCash(), expectedBefore - 1075);
    EXPECT_EQ(lane.shift().refunds.sales, 1);
    EXPECT_EQ(lane.shift().refundsWithoutReceipt.sales, 1);
    EXPECT_EQ(lane.shift().refundsWithoutReceipt.cash, 1075);

    Lane cashier(R"(["pos:access","pos:transactions"])");
    EXPECT_FALSE(cashier.refunds().beginWithoutReceipt());
    EXPECT_FALSE(cashier.refunds().active());
    EXPECT_EQ(cashier.toastTitles().back(), "Refund Not Allowed");
}
