#include "selling/DropConfirmation.h"
#include "support/OpenSession.h"
#include "support/QtPrinters.h"
#include "support/SellingDesk.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

#include <random>

using namespace tillora;
using namespace tillora::testing;

namespace {

// addToCart() takes a position in this list, from 0, while stockOf() takes the product id, from 1:
// addToCart(0) and stockOf(1) both mean Soap. The stocks are chosen for the edge cases, such as a
// pack of six Eggs with only four on the shelf.
constexpr const char* Shelf = R"([
  {"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":2},
  {"id":2,"uuid":"#P2","name":"Milk","sale_price":2.5,"available_stock":0},
  {"id":3,"uuid":"#P3","name":"Eggs","sale_price":3,"available_stock":4,
   "sale_units":[{"code":"PK6","label":"Pack of 6","quantity":6}]},
  {"id":4,"uuid":"#P4","name":"Tea","sale_price":1,"available_stock":6,"discount":0.5}
])";

struct Shop : SellingDesk {
    Shop() {
        signIn();
        stock(Shelf);
        start();
    }
};

} // namespace

TEST(BasketReservation, AddingTwiceMakesOneLineAndReservesBoth) {
    Shop s;
    // The tester follows the model's signals for as long as it lives, so it is created before the
    // first change. In this mode it logs what it finds and does not fail the test.
    QAbstractItemModelTester tester(s.baskets().lineModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const std::string stored = dumpJson(s.storedProducts());
    s.baskets().addToCart(0);
    s.baskets().addToCart(0);
    ASSERT_EQ(s.baskets().lines().size(), 1u);
    EXPECT_EQ(s.baskets().lines()[0].quantity, 2);
    EXPECT_EQ(s.stockOf(1), 0);
    EXPECT_EQ(s.feedback.played, (QStringList{"add", "add"}));
    EXPECT_EQ(dumpJson(s.storedProducts()), stored) << "reservations never reach the store";

    // Both soaps are already in the line, so a third add is refused and the quantity stays at 2.
    s.baskets().addToCart(0);
    EXPECT_EQ(s.toastTitles(), QStringList{"Out of Stock"});
    // The two successful adds raised no notice, so the refusal is the first one.
    EXPECT_EQ(s.feedback.notices[0].message,
              "Soap is currently out of stock or already reserved by a queued offline sale.");
    EXPECT_EQ(s.baskets().lines()[0].quantity, 2);
}

TEST(BasketReservation, UnitsReservedInOneBasketAreNotAvailableToAnother) {
    Shop s;
    s.baskets().addToCart(0);
    s.baskets().addToCart(0);
    s.baskets().create_cart();
    // The new basket is the active one here. The first still holds both soaps, so this add finds
    // none.
    s.baskets().addToCart(0);
    EXPECT_TRUE(s.baskets().lines().empty());
    EXPECT_EQ(s.toastTitles(), (QStringList{"New Cart", "Out of Stock"}));
}

TEST(BasketReservation, StepsAndPackagings) {
    struct Case {
        const char* name;
        int catalogueIndex;
        int adds;
        int step;
        int quantityAfter; // 0: line gone
        double stockAfter;
        const char* toast;
        bool applied; // what the pack counters on the line are told
    };
    // A step applies whole or not at all: one egg in the line leaves 4 - 1 = 3, so a pack of six
    // adds nothing and the stock stays 3. Giving back stops at what the line holds: two soaps
    // stepped by -3 remove the line and return two units, not three.
    const Case cases[] = {
        {"plusWithoutStock", 0, 2, +1, 2, 0, "Stock Limit", false},
        {"minusAtOneRemoves", 0, 1, -1, 0, 2, nullptr, true},
        {"packOfSixWithFourLeft", 2, 0, +6, 1, 3, "Stock Limit", false},
        {"minusGivesBack", 2, 3, -2, 1, 3, nullptr, true},
        {"plusWithStock", 3, 1, +5, 6, 0, nullptr, true},
        {"minusPastZeroGivesAllBack", 0, 2, -3, 0, 2, nullptr, true},
    };
    for (const Case& c : cases) {
        Shop s;
        // The first add is unconditional, because updateQuantity() needs a line to work on. An
        // adds value of 0 therefore gives one unit, just as 1 does.
        s.baskets().addToCart(c.catalogueIndex);
        for (int i = 1; i < c.adds; ++i)
            s.baskets().addToCart(c.catalogueIndex);
        EXPECT_EQ(s.baskets().updateQuantity(0, c.step), c.applied) << c.name;
        // A line that reaches zero is removed, so an empty basket is read as quantity 0.
        const int quantity = s.baskets().lines().empty() ? 0 : s.baskets().lines()[0].quantity;
        EXPECT_EQ(quantity, c.quantityAfter) << c.name;
        EXPECT_EQ(s.stockOf(s.catalog().products()[static_cast<std::size_t>(c.catalogueIndex)].id.value()),
                  c.stockAfter)
            << c.name;
        EXPECT_EQ(s.toastTitles(), c.toast ? QStringList{QString::fromLatin1(c.toast)} : QStringList{})
            << c.name;
    }
}

TEST(BasketReservation, PackagingOfSixWithSixAvailable) {
    Shop s;
    // The first argument is the catalogue position, here Eggs with id 3. Of seven, one goes into
    // the line and six remain, so the pack fits exactly and leaves 0.
    s.catalog().setAvailableStock(2, 7);
    s.baskets().addToCart(2);
    s.baskets().updateQuantity(0, 6);
    EXPECT_EQ(s.baskets().lines()[0].quantity, 7);
    EXPECT_EQ(s.stockOf(3), 0);
}

TEST(BasketReservation, PermissionAndProductDiscount) {
    SellingDesk t;
    t.signIn();
    // The abilities are replaced after signIn() and before start(), so the desk starts with
    // pos:access alone, which is not enough to sell.
    t.storage.values["pos_auth_abilities"] = R"(["pos:access"])";
    t.stock(Shelf);
    t.start();
    t.baskets().addToCart(0);
    EXPECT_EQ(t.toastTitles(), QStringList{"Permission Denied"});
    EXPECT_TRUE(t.baskets().lines().empty());

    Shop s;
    s.baskets().addToCart(3);
    EXPECT_EQ(s.baskets().lines()[0].discount, 0.5) << "a product's own discount starts the line";
}

TEST(BasketSwitch, WhatWasTypedIntoABasketIsThereWhenTheCashierComesBack) {
    Shop s;
    s.baskets().addToCart(0);
    s.baskets().create_cart();
    s.baskets().setCustomerName(QStringLiteral("Bola"));
    s.baskets().setOrderDiscount(10);
    // Switching has to put away what was typed into the basket being left before it shows the
    // other one's values. Basket 0 never had a name, so "Bola" must not show there.
    s.baskets().switch_cart(0);
    EXPECT_EQ(s.baskets().customerName(), "");
    s.baskets().switch_cart(1);
    EXPECT_EQ(s.baskets().customerName(), "Bola");
    EXPECT_EQ(s.baskets().orderDiscount(), 10);
}

TEST(BasketDeletion, IndexRules) {
    struct Case {
        const char* name;
        int baskets;
        int active;
        int deleted;
        int activeAfter;
        int countAfter;
        const char* toast;
        const char* message;
    };
    // The active index moves only when it would fall off the end: with three baskets, deleting 2
    // while 2 is active makes 1 active. Deleting 0 while 1 is active keeps the index at 1, which
    // then means the former third basket. Messages count from 1, so index 2 is reported as Basket
    // 3.
    const Case cases[] = {
        {"onlyOne", 1, 0, 0, 0, 1, "Cannot Delete", "You must keep at least one cart."},
        {"beforeActive", 3, 1, 0, 1, 2, "Cart Deleted", "Basket 1 has been removed."},
        {"lastActive", 3, 2, 2, 1, 2, "Cart Deleted", "Basket 3 has been removed."},
        {"afterActive", 3, 0, 2, 0, 2, "Cart Deleted", "Basket 3 has been removed."},
    };
    for (const Case& c : cases) {
        Shop s;
        for (int i = 1; i < c.baskets; ++i)
            s.baskets().create_cart();
        s.baskets().switch_cart(c.active);
        // The id is read before the deletion, because the baskets behind the deleted one move
        // down: after basket 0 goes, the one at index 2 sits at index 1.
        const std::string survivorId =
            c.baskets > 1
                ? s.baskets().carts()[c.deleted == 0 ? 2u : static_cast<std::size_t>(c.activeAfter)].id
                : "";
        s.baskets().delete_cart(c.deleted);
        EXPECT_EQ(s.baskets().activeCartIndex(), c.activeAfter) << c.name;
        EXPECT_EQ(s.baskets().cartCount(), c.countAfter) << c.name;
        // Creating baskets raises notices too, so only the latest one belongs to the deletion.
        EXPECT_EQ(s.feedback.notices.back().title, c.toast) << c.name;
        EXPECT_EQ(s.feedback.notices.back().message, c.message) << c.name;
        // The deleted index is also 0 in the onlyOne case, where nothing moves, so the basket
        // count has to be tested as well.
        if (c.baskets > 1 && c.deleted == 0) {
            EXPECT_EQ(s.baskets().activeCart().id, survivorId) << "basket 3 moved into the active position";
        }
    }
}

TEST(BasketDeletion, UnsavedPhoneIsLostAndReservationsAreGivenBack) {
    Shop s;
    s.baskets().create_cart();
    s.baskets().addToCart(0);
    s.baskets().switch_cart(0);
    s.baskets().setCustomerPhone(QStringLiteral("0803"));
    // Basket 1 is deleted while basket 0 is active, and the phone just typed into basket 0 is
    // emptied by it. A plain switch, by contrast, keeps the typed name and discount.
    s.baskets().delete_cart(1);
    EXPECT_EQ(s.baskets().customerPhone(), "");
    EXPECT_EQ(s.stockOf(1), 2) << "the deleted basket's unit is on the shelf again";
}

TEST(BasketClear, NothingToClearSaysNothingAndAClearReloadsStock) {
    Shop s;
    // Clearing an empty basket is silent: no toast and no sound.
    s.baskets().clearCart();
    EXPECT_TRUE(s.toastTitles().isEmpty());
    EXPECT_TRUE(s.feedback.played.isEmpty());

    s.baskets().addToCart(0);
    s.checkout().setCashGiven(QStringLiteral("50"));
    s.baskets().clearCart();
    EXPECT_TRUE(s.baskets().lines().empty());
    EXPECT_EQ(s.stockOf(1), 2);
    // The cash entered belongs to the checkout, yet clearing the basket resets it, so it cannot
    // carry over to the next customer.
    EXPECT_EQ(s.checkout().cashGiven(), "");
    EXPECT_EQ(s.toastTitles(), QStringList{"Cart Cleared"});
    EXPECT_EQ(s.feedback.played.last(), "click");
}

TEST(BasketTotals, FullPrecisionAndLineDiscountsChargedAsShown) {
    SellingDesk t;
    t.stock(
        R"([{"id":1,"name":"A","sale_price":5,"available_stock":9},{"id":2,"name":"B","sale_price":2.5,"available_stock":9}])");
    t.start();
    OpenSession cashier;
    // These baskets are built apart from the desk's own, with OpenSession as their session and a
    // tax rate of 0.08.
    Baskets baskets(Baskets::Parts{t.catalog(), t.feedback, cashier, t.clock, t.random, t.storage, 0.08,
                                   SellingDesk::Currency});
    // A first basket has to be in place before anything can be added.
    baskets.startWith(newCart(t.clock, t.random));
    baskets.addToCart(0);
    baskets.addToCart(0);
    baskets.addToCart(1);
    baskets.setOrderDiscount(10);
    // Two at 5 and one at 2.5 make 12.5. The order discount is a percentage, 10% or 1.25, and tax
    // is charged on what is left: 11.25 * 0.08 = 0.9. The total is 11.25 + 0.9 = 12.15, which
    // leaves 7.85 from 20. When no cash is given the change is 0, not a negative amount.
    const Totals totals = baskets.totals();
    EXPECT_DOUBLE_EQ(totals.subtotal, 12.5);
    EXPECT_DOUBLE_EQ(totals.discountTotal, 1.25);
    EXPECT_DOUBLE_EQ(totals.taxTotal, 0.9);
    EXPECT_DOUBLE_EQ(totals.total, 12.15);
    EXPECT_DOUBLE_EQ(totals.changeFor(20), 7.85);
    EXPECT_EQ(totals.changeFor(0), 0);

    // A line discount is an amount off the whole line, not off each unit: 2 * 5 - 3 = 7, and with
    // the other line the subtotal is 7 + 2.5 = 9.5.
    baskets.setLineDiscount(0, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(lineAmount(baskets.lines()[0]), 7.0);
    EXPECT_DOUBLE_EQ(baskets.totals().subtotal, 9.5) << "what the line shows is what it charges";
    baskets.setLineDiscount(0, QStringLiteral("99"));
    EXPECT_DOUBLE_EQ(lineAmount(baskets.lines()[0]), 0.0);
    EXPECT_DOUBLE_EQ(baskets.totals().subtotal, 2.5) << "a line never charges below 0";
    // Empty input removes the discount altogether, which is different from a discount of 0.
    baskets.setLineDiscount(0, QString());
    EXPECT_FALSE(baskets.lines()[0].discount.has_value());
}

TEST(BasketLabels, ActiveLabelAndTabs) {
    Shop s;
    EXPECT_EQ(s.baskets().activeCartLabel(), "Customer 1");
    s.baskets().create_cart();
    EXPECT_EQ(s.baskets().activeCartLabel(), "Customer 2");
    EXPECT_EQ(s.baskets().cartLabels(), (QStringList{"Basket 1", "Basket 2"}));
    // The test does not advance the clock between the two baskets, and their ids must differ all
    // the same.
    EXPECT_NE(s.baskets().carts()[0].id, s.baskets().carts()[1].id);
}

// Every product shows its stored stock less the units all open baskets hold, after every step.
namespace {

struct Counter : Shop {
    // Returns an empty string while the rule holds, otherwise a description of the first product
    // that breaks it. The result can be compared with "" directly, and a failure then names the
    // product and both figures.
    [[nodiscard]] std::string invariantBroken() {
        const Json stored = storedProducts();
        const auto held = baskets().heldUnits();
        for (const Json& record : stored) {
            const double id = record["id"].get<double>();
            const auto it = held.find(id);
            // A product no basket holds has no entry and counts as 0 held. The expected figure may
            // be negative: with 1 stored and 2 held, the product has to show -1. Stocks and units
            // are whole numbers here, so comparing doubles exactly is sound.
            const double expected =
                record["available_stock"].get<double>() - (it == held.end() ? 0 : it->second);
            if (stockOf(id) != expected)
                return "product " + std::to_string(static_cast<int>(id)) + " shows " +
                       std::to_string(stockOf(id)) + ", stored less held is " + std::to_string(expected);
        }
        return {};
    }
    void sellActiveBasket() {
        checkout().openCheckout();
        checkout().setSelectedPayment(QStringLiteral("card"));
        // The answer is queued before the checkout sends its request.
        transport.answer(201);
        checkout().processCheckout();
        // Moves the virtual clock past the success popup, so the next step does not start while it
        // is still up.
        clock.advance(Checkout::SuccessPopupMs);
    }
    // The back office sends the catalogue again, with `stock` for every product.
    void reloadWith(int stock) {
        Json list = Json::parse(Shelf);
        for (Json& record : list)
            record["available_stock"] = stock;
        // The answer wraps the list in "data" and must be queued before load_stock() asks for it.
        transport.answer(200, QByteArray::fromStdString(Json{{"data", list}}.dump()));
        (void)catalog().load_stock(session->client());
    }
};

} // namespace

TEST(StockInvariant, ASequenceOfBasketsCheckoutsAndReloadsNeverFreesHeldUnits) {
    struct Step {
        const char* name;
        std::function<void(Counter&)> act;
    };
    // The steps share one Counter, so each starts from what the earlier ones left and their order
    // matters. Soap, for example, starts at 2 and shows 0 once B holds both; the reload of six
    // shows 6 - 2 = 4, and the reload of one shows 1 - 2 = -1 until B is deleted.
    const Step steps[] = {
        {"basket B takes the last two soaps",
         [](Counter& c) {
             c.baskets().create_cart();
             c.baskets().addToCart(0);
             c.baskets().addToCart(0);
         }},
        {"basket C takes tea",
         [](Counter& c) {
             c.baskets().create_cart();
             c.baskets().addToCart(3);
         }},
        {"basket A sells tea",
         [](Counter& c) {
             c.baskets().switch_cart(0);
             c.baskets().addToCart(3);
             c.sellActiveBasket();
         }},
        {"nobody may take B's soap", [](Counter& c) { c.baskets().addToCart(0); }},
        {"a reload brings six of each", [](Counter& c) { c.reloadWith(6); }},
        {"a reload brings one of each", [](Counter& c) { c.reloadWith(1); }},
        {"C is cleared",
         [](Counter& c) {
             // C is at index 2 only while B exists, so it has to be cleared before the step that
             // deletes B.
             c.baskets().switch_cart(2);
             c.baskets().clearCart();
         }},
        {"B is deleted", [](Counter& c) { c.baskets().delete_cart(1); }},
        {"the shelf is restocked", [](Counter& c) { c.reloadWith(5); }},
        {"A sells two soaps",
         [](Counter& c) {
             c.baskets().switch_cart(0);
             c.baskets().addToCart(0);
             c.baskets().addToCart(0);
             c.sellActiveBasket();
         }},
    };
    Counter c;
    for (const Step& step : steps) {
        step.act(c);
        EXPECT_EQ(c.invariantBroken(), "") << "after: " << step.name;
    }
    // B's two soaps stayed B's while A sold and the shelf was reloaded; a reload with fewer than
    // held left soap out of stock without touching B's lines.
}

TEST(StockInvariant, HoldsThroughThousandsOfRandomOperations) {
    Counter c;
    c.reloadWith(40);
    // The fixed seed repeats the same draws on every run, so a reported step number can be reached
    // again.
    std::mt19937 pick(2026);
    for (int step = 0; step < 3000; ++step) {
        // Read before the operation is chosen: the line count is used as a divisor below and must
        // not be 0 there. The basket count needs no such guard, because the last basket cannot be
        // deleted.
        const int lines = c.baskets().lineCount();
        switch (pick() % 10) {
        case 0:
        case 1:
        case 2:
            c.baskets().addToCart(static_cast<int>(pick() % 4));
            break;
        case 3:
            if (lines > 0)
                c.baskets().updateQuantity(static_cast<int>(pick() % static_cast<unsigned>(lines)),
                                           pick() % 2 ? 1 : -1);
            break;
        case 4:
            c.baskets().create_cart();
            break;
        case 5:
            c.baskets().switch_cart(
                static_cast<int>(pick() % static_cast<unsigned>(c.baskets().cartCount())));
            break;
        case 6:
            c.baskets().delete_cart(
                static_cast<int>(pick() % static_cast<unsigned>(c.baskets().cartCount())));
            break;
        case 7:
            if (lines > 0)
                c.sellActiveBasket();
            break;
        case 8:
            c.baskets().clearCart();
            break;
        case 9:
            // Draws 0 to 29 units, often fewer than the baskets hold, which exercises the negative
            // figures too.
            c.reloadWith(static_cast<int>(pick() % 30));
            break;
        }
        const std::string broken = c.invariantBroken();
        // Stops at the first broken step, because the steps after it would start from a state that
        // is already wrong.
        ASSERT_EQ(broken, "") << "at step " << step;
    }
}

// A catalogue from a faulty back office: what cannot be sold says why on its card and is refused
// at the basket, and the totals of what can be sold stay numbers.
TEST(HostileCatalogue, AbsurdPricesAndStocksAreNeverSold) {
    SellingDesk s;
    s.signIn();
    s.stock(R"([
      {"id":1,"uuid":"#P1","name":"Refund Trick","sale_price":-100,"available_stock":5},
      {"id":2,"uuid":"#P2","name":"Huge","sale_price":1e308,"available_stock":5},
      {"id":3,"uuid":"#P3","name":"Just Over","sale_price":1000000000.01,"available_stock":5},
      {"id":4,"uuid":"#P4","name":"Endless","sale_price":2,"available_stock":1e12},
      {"id":5,"uuid":"#P5","name":"Soap","sale_price":5,"available_stock":5},
      {"id":6,"uuid":"#P6","name":"Free Sample","available_stock":5},
      {"id":7,"uuid":"#P7","name":"Dear","sale_price":1000000000,"available_stock":5}
    ])");
    s.start();
    struct Row {
        int index;
        const char* reason; // empty: sellable
    };
    // The limit itself is still allowed: a price of 1000000000 sells, while 1000000000.01 does
    // not. A product without a price is sellable as well.
    const Row rows[] = {{0, "its price is below zero"},
                        {1, "its price is above 1000000000"},
                        {2, "its price is above 1000000000"},
                        {3, "its stock is above 1000000000"},
                        {4, ""},
                        {5, ""},
                        {6, ""}};
    auto* model = s.catalog().productsModel();
    for (const Row& row : rows) {
        const QModelIndex at = model->index(row.index);
        EXPECT_EQ(model->data(at, ProductListModel::UnsellableRole).toString().toStdString(), row.reason);
        const bool sellable = std::string(row.reason).empty();
        EXPECT_EQ(model->data(at, ProductListModel::StockTextRole).toString() == "Not for sale", !sellable);
        // Emptied for each row, so the last notice below can only come from this add.
        s.feedback.notices.clear();
        EXPECT_EQ(s.baskets().addToCart(row.index), sellable) << row.index;
        if (!sellable) {
            ASSERT_FALSE(s.feedback.notices.empty());
            EXPECT_EQ(s.feedback.notices.back().title, "Not For Sale");
            EXPECT_TRUE(s.feedback.notices.back().message.contains(QString::fromUtf8(row.reason)));
        }
    }
    EXPECT_EQ(s.catalog().unsellableCount(), 4u);
    ASSERT_EQ(s.baskets().lines().size(), 3u);
    // Soap at 5, the sample at 0 and the dear one at 1000000000. None of the refused rows has left
    // a trace in the sum.
    EXPECT_DOUBLE_EQ(s.baskets().total(), 1000000005.0);
}

// A basket with lines is deleted only when confirmed, and the one deleted is the one asked about,
// found again by its id after the baskets before it went; the stock it held is free again.
TEST(BasketDrops, TheBasketAskedAboutIsTheOneDropped) {
    Shop s;
    DropConfirmation drops(s.baskets());
    s.baskets().create_cart(); // Basket 2, active
    s.baskets().addToCart(3);  // one Tea
    s.baskets().create_cart(); // Basket 3, empty and active
    drops.askDelete(1);
    EXPECT_EQ(drops.question(), "Delete Basket 2? Its 1 item(s) on 1 line(s) are dropped.");
    ASSERT_EQ(s.baskets().cartCount(), 3);
    drops.cancel();
    EXPECT_EQ(s.baskets().cartCount(), 3) << "kept";

    drops.askDelete(1);
    s.baskets().delete_cart(0); // the empty Basket 1 goes meanwhile: Tea's basket moves up
    drops.confirm();
    ASSERT_EQ(s.baskets().cartCount(), 1);
    EXPECT_TRUE(s.baskets().lines().empty()) << "the Tea basket went, the empty one stayed";
    EXPECT_EQ(s.stockOf(4), 6) << "its Tea is on the shelf again";
    EXPECT_TRUE(drops.question().isEmpty());

    drops.askDelete(0);
    EXPECT_TRUE(drops.question().isEmpty()) << "an empty basket is not asked about";
    EXPECT_EQ(s.toastTitles().back(), "Cannot Delete") << "and the last one stays";
}
