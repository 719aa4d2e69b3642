#include "backoffice/ProductCodec.h"
#include "platform/SqliteLocalStore.h"
#include "support/FailingLocalStore.h"
#include "support/QtPrinters.h"
#include "support/SellingDesk.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::testing;

namespace {

// Turns row numbers into names so that a failed comparison is readable. The rows index products(),
// so they have to come from the same state of the catalogue.
std::vector<std::string> names(const Catalog& catalog, const std::vector<std::size_t>& rows) {
    std::vector<std::string> result;
    for (const std::size_t row : rows)
        result.push_back(catalog.products()[row].name);
    return result;
}

// The values are picked for the search cases: the digit 5 occurs in every price but the Juice's
// 7.00, the barcode is in capitals, and one subtitle and one description hold words found nowhere
// else. The Salt has an empty category and the Bread has none.
constexpr const char* Shelf = R"([
  {"id":1,"uuid":"#P1","name":"Cola Zero","category":"Drinks","sale_price":5,"barcode":"ABC123","available_stock":3},
  {"id":2,"uuid":"#P2","name":"Bread","sale_price":15.5,"available_stock":3},
  {"id":3,"uuid":"#P3","name":"Rice","category":"Food","sale_price":0.5,"description":"Long grain","available_stock":3},
  {"id":4,"uuid":"#P4","name":"Juice","category":"Drinks","sub_title":"Mango","sale_price":7,"available_stock":3},
  {"id":5,"uuid":"#P5","name":"Salt","category":"","sale_price":1.25,"available_stock":3}
])";

} // namespace

// The list may sit directly under data or one level deeper under products. Both must give the same
// catalogue and the same stored text, so each body runs on a fresh desk with nothing stored.
TEST(CatalogLoad, BothAnswerShapesLoadAndAreStoredWhole) {
    for (const char* body :
         {R"({"data":[{"id":1,"name":"A","category":"X"},{"id":2,"name":"B"}]})",
          R"({"data":{"products":[{"id":1,"name":"A","category":"X"},{"id":2,"name":"B"}]}})"}) {
        SellingDesk t;
        t.start();
        t.transport.answer(200, body);
        auto outcome = start(t.loadStock());
        // The comparison is made on text, so it pins the order of the members as well as their
        // values. B has no category, and none is stored for it.
        EXPECT_EQ(t.catalog().products().size(), 2u) << body;
        // Members a record lacks come back as the terminal reads them (no uuid: empty; no stock: 0).
        EXPECT_EQ(dumpJson(t.storedProducts()),
                  R"([{"id":1,"uuid":"","name":"A","category":"X","available_stock":0},)"
                  R"({"id":2,"uuid":"","name":"B","available_stock":0}])");
        // All comes first although no record carries it; B adds nothing to the list.
        EXPECT_EQ(t.catalog().categories(), (QStringList{"All", "X"}));
        EXPECT_EQ(t.catalog().catalogError(), "");
        EXPECT_FALSE(t.catalog().isLoadingCatalog());
    }
}

// A load that fails must leave something to sell from and say what went wrong. The message in the
// answer is shown when there is one, otherwise the HTTP status.
TEST(CatalogLoad, FailuresKeepTheStoredCopyAndSayWhy) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool cached;
        const char* error;
        std::size_t count;
    };
    // A 200 answer whose data holds no product list counts as a failure too, so the five stored
    // products stay. The last case has nothing stored, and the single product in memory has to
    // survive.
    const Case cases[] = {
        {"emptyRecord", 200, R"({"data":{}})", true, "Unable to load products from the server.", 5},
        {"serverMessage", 500, R"({"message":"Down for maintenance"})", true, "Down for maintenance", 5},
        {"noCacheKeepsMemory", 503, "", false, "HTTP error 503", 1},
    };
    for (const Case& c : cases) {
        SellingDesk t;
        if (c.cached)
            t.stock(Shelf);
        t.start();
        // Puts one product in memory only. If a failed load replaced the list with the empty
        // stored copy, the count would drop from 1 to 0.
        if (!c.cached)
            t.catalog().replaceProducts(
                ProductTable::of({productFromJson(Json{{"id", 9}, {"name", "In memory"}})}));
        t.transport.answer(c.status, c.body);
        auto outcome = start(t.loadStock());
        EXPECT_EQ(t.catalog().catalogError(), c.error) << c.name;
        EXPECT_EQ(t.catalog().products().size(), c.count) << c.name;
    }
}

TEST(CatalogLoad, ACatalogueThatCannotBeStoredIsNotSoldFrom) {
    // Selling from a list that is not stored would let the stored stock drift from what is sold.
    SellingDesk t;
    FailingLocalStore failing(t.storage);
    // The failing store wraps the real one and has to be in place before start(), so that the
    // catalogue writes through it. Until a failure is switched on it passes everything along.
    t.port = &failing;
    t.stock(Shelf);
    t.start();
    // Start-up has to succeed, so the failure begins at the operation after those already counted.
    // The load is then the first thing to meet it.
    failing.failFrom(failing.operations() + 1, true);
    QSignalSpy failed(&t.catalog(), &Catalog::storageFailed);
    t.transport.answer(200, R"({"data":[{"id":9,"name":"New","available_stock":4}]})");
    auto outcome = start(t.loadStock());
    EXPECT_EQ(t.catalog().products().size(), 5u) << "the stored list stays in use";
    EXPECT_EQ(t.storedProducts().size(), 5u);
    EXPECT_EQ(failed.count(), 1) << "the cashier is told";
}

// Six records give three entries: Drinks appears twice but is listed once, a missing and an empty
// category add nothing, and a product whose own category is All does not repeat the entry at the
// front.
TEST(CatalogLoad, CategoriesInFirstAppearanceOrderWithoutEmptyOnes) {
    SellingDesk t;
    t.start();
    t.transport.answer(
        200, R"({"data":[{"name":"a","category":"Drinks"},{"name":"b"},{"name":"c","category":"Food"},
        {"name":"d","category":"Drinks"},{"name":"e","category":""},{"name":"f","category":"All"}]})");
    auto outcome = start(t.loadStock());
    EXPECT_EQ(t.catalog().categories(), (QStringList{"All", "Drinks", "Food"}));
}

TEST(CatalogLoad, AStartListsTheStoredCataloguesCategoriesBeforeAnyFetch) {
    SellingDesk t;
    t.stock(R"([{"name":"a","category":"Drinks"},{"name":"b","category":"Food"}])");
    t.start();
    EXPECT_EQ(t.catalog().categories(), (QStringList{"All", "Drinks", "Food"}));
}

// Runs filter() directly with a category and a text, without touching the search and category the
// catalogue itself holds. An empty text matches everything in the category.
TEST(CatalogSearch, RulesAsTheCashierTypes) {
    SellingDesk t;
    t.stock(Shelf);
    t.start();
    const Catalog& catalog = t.catalog();
    struct Case {
        const char* category;
        const char* search;
        std::vector<std::string> found;
    };
    // Text is trimmed and matched without regard to case in names, and prices are matched as shown
    // with two decimals: 5 finds 5.00, 15.50, 0.50 and 1.25, while 5.00 finds only the first. The
    // barcode ABC123 is found by 123 but not by abc. Categories are matched exactly, so drinks
    // finds nothing where Drinks finds two, and an unknown category gives an empty list.
    const Case cases[] = {
        {"All", "", {"Cola Zero", "Bread", "Rice", "Juice", "Salt"}},
        {"All", "  COLA  ", {"Cola Zero"}},
        {"All", "5.00", {"Cola Zero"}},
        {"All", "5", {"Cola Zero", "Bread", "Rice", "Salt"}},
        {"All", "abc", {}},
        {"All", "123", {"Cola Zero"}},
        {"All", "mango", {"Juice"}},
        {"All", "long", {"Rice"}},
        {"All", "#p3", {"Rice"}},
        {"Drinks", "", {"Cola Zero", "Juice"}},
        {"drinks", "", {}},
        {"Food", "cola", {}},
        {"Gone", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            names(catalog, catalog.filter(QString::fromLatin1(c.category), QString::fromLatin1(c.search))),
            c.found)
            << c.category << " / '" << c.search << "'";
}

// Covers the model behind the grid, which has to follow each change through signals. The tester
// watches that the signals and the row counts agree, but it reports by warning and does not fail
// the test.
TEST(CatalogSearch, FilteredModelFollowsSearchCategoryAndStock) {
    SellingDesk t;
    t.stock(Shelf);
    t.start();
    QAbstractItemModelTester tester(t.catalog().filteredModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    t.catalog().setSearch(QStringLiteral("juice"));
    ASSERT_EQ(t.catalog().filteredModel()->rowCount(), 1);
    // Search and category apply together: Drinks alone would show two rows, and the earlier search
    // for juice keeps it at one.
    t.catalog().setActiveCategory(QStringLiteral("Drinks"));
    EXPECT_EQ(t.catalog().filteredModel()->rowCount(), 1);
    int changed = 0;
    QObject::connect(t.catalog().filteredModel(), &QAbstractItemModel::dataChanged,
                     [&changed] { ++changed; });
    // The first argument is a row of the whole catalogue and not of the grid. Row 3 is the Juice,
    // the one card shown, so it signals; row 0 is filtered out.
    t.catalog().setAvailableStock(3, 1);
    t.catalog().setAvailableStock(0, 1); // not shown: no signal
    EXPECT_EQ(changed, 1);
}

// Both records share an id, a uuid and a label uuid, and each of the three indexes must keep
// pointing at row 0. Row 0 is a valid find, so the results are compared with 0u and only the last
// lookup, which lacks the leading #, is tested for being empty.
TEST(CatalogIndex, FirstRecordWinsForRepeatedCodes) {
    SellingDesk t;
    t.stock(R"([{"id":1,"uuid":"#A","name":"first","labels":[{"id":10,"uuid":"#L1"}]},
                {"id":1,"uuid":"#A","name":"second","labels":[{"id":11,"uuid":"#L1"}]}])");
    t.start();
    EXPECT_EQ(t.catalog().findByUuid("#A"), 0u);
    EXPECT_EQ(t.catalog().findByLabel("#L1"), 0u);
    EXPECT_EQ(t.catalog().findById(1.0), 0u);
    EXPECT_FALSE(t.catalog().findByUuid("A"));
}

TEST(CatalogStock, ASaleShowsTheStoredCountsOfWhatItSoldAndTakesAnotherTerminalsListWhole) {
    SellingDesk t;
    t.stock(Shelf);
    t.signIn();
    t.start();
    // Products 3 and 4 are held by baskets; a sale of product 1 must leave what they show alone.
    t.baskets().addToCart(2);
    t.baskets().create_cart();
    t.baskets().addToCart(3);
    ASSERT_EQ(t.stockOf(3), 2);
    // Takes 2 from product 1, giving 3 − 2 = 1. Products 3 and 4 keep showing 2: were the stored
    // counts simply copied over the catalogue, the held units would reappear as stock.
    ASSERT_TRUE(t.catalog().recordSold({{1, 2}}));
    EXPECT_EQ(t.stockOf(1), 1);
    EXPECT_EQ(t.stockOf(3), 2);
    EXPECT_EQ(t.stockOf(4), 2);
    // The stored count of product 3 falls to 2, and the unit still in the basket comes off that,
    // so 1 is shown.
    ASSERT_TRUE(t.catalog().recordSold({{3, 1}}));
    EXPECT_EQ(t.stockOf(3), 1) << "stored 2 less the unit still held";

    // Another terminal on the same folder stored the list in another order.
    auto reordered = productsFromJson(*parseJson(Shelf));
    std::reverse(reordered.begin(), reordered.end());
    // Writes straight to the store, behind the catalogue's back, as another process would. The
    // list is the untouched shelf in reverse, with each count back at 3.
    ASSERT_TRUE(StoredCatalogue(t.storage).write(reordered));
    // Recording a sale is the moment the changed list is noticed. It is adopted with its order, so
    // the Salt is now at row 0. Product 5 shows 3 − 1 = 2, and product 4 shows 3 less its held
    // unit.
    ASSERT_TRUE(t.catalog().recordSold({{5, 1}}));
    EXPECT_EQ(t.catalog().products()[0].name, "Salt") << "the stored list, taken whole";
    EXPECT_EQ(t.stockOf(5), 2);
    EXPECT_EQ(t.stockOf(4), 2) << "held units still taken off";
}

TEST(CatalogLoad, AFailedFetchReadsTheStoredCopyAgainOnlyWhenAnotherProcessChangedIt) {
    // Declared first so that it outlives both stores, which keep a file open inside it. The desk
    // comes after the stores for the same reason: its port points into one of them.
    TempDir dir;
    const auto file = dir.file("tillora.sqlite3");
    auto here = SqliteLocalStore::open(file, "t");
    auto other = SqliteLocalStore::open(file, "t"); // another terminal on the same folder
    ASSERT_TRUE(here.store && other.store);
    ASSERT_TRUE(StoredCatalogue(*here.store).write(productsFromJson(*parseJson(Shelf))));
    SellingDesk t;
    t.port = here.store.get();
    t.start();
    ASSERT_EQ(t.catalog().products().size(), 5u);
    // Attached after start-up, so only replacements caused by the two failed loads are counted.
    QSignalSpy replaced(&t.catalog(), &Catalog::productsReplaced);

    t.transport.answer(503);
    auto first = start(t.loadStock());
    EXPECT_EQ(replaced.count(), 0) << "nothing changed: the list in memory is the stored one";
    EXPECT_EQ(t.catalog().catalogError(), "HTTP error 503");

    // Writes through the second connection, which the catalogue does not know about. The next
    // failed fetch has to find out from the store itself that its copy in memory is out of date.
    ASSERT_TRUE(
        StoredCatalogue(*other.store).write(productsFromJson(*parseJson(R"([{"id":9,"name":"New"}])"))));
    t.transport.answer(503);
    auto second = start(t.loadStock());
    EXPECT_EQ(replaced.count(), 1);
    ASSERT_EQ(t.catalog().products().size(), 1u);
    EXPECT_EQ(t.catalog().products()[0].name, "New");
}

// A catalogue of the same size replacing the one on screen (one product renamed and repriced, one
// removed, another added): every card shows the new list, and every card adds what it shows.
TEST(CatalogGrid, ACatalogueOfTheSameSizeRedrawsEveryCardAndEachAddsWhatItShows) {
    SellingDesk t;
    t.signIn();
    t.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":4},
                {"id":2,"uuid":"#P2","name":"Tea","sale_price":2,"available_stock":4},
                {"id":3,"uuid":"#P3","name":"Lamp","sale_price":9,"available_stock":4}])");
    t.start();
    FilteredProductModel& grid = *t.catalog().filteredModel();
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Warning);
    // With three products before and after, a comparison by row count would see no change.
    // Counting the resets shows that the view is told to fetch its rows again.
    int resets = 0;
    QObject::connect(&grid, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    t.baskets().addToCart(1); // a Tea held in the basket

    t.transport.answer(200,
                       R"({"data":[{"id":1,"uuid":"#P1","name":"Soap Bar","sale_price":6,"available_stock":4},
                                        {"id":4,"uuid":"#P4","name":"Whisky","sale_price":30,"available_stock":2},
                                        {"id":3,"uuid":"#P3","name":"Lamp","sale_price":9,"available_stock":4}]})");
    (void)t.loadStock();
    EXPECT_GE(resets, 1) << "same positions, other products: the cards are drawn again";
    ASSERT_EQ(grid.rowCount(), 3);
    const std::pair<const char*, double> shown[] = {{"Soap Bar", 6}, {"Whisky", 30}, {"Lamp", 9}};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex card = grid.index(row);
        EXPECT_EQ(card.data(ProductListModel::NameRole).toString().toStdString(), shown[row].first);
        EXPECT_EQ(card.data(ProductListModel::SalePriceRole).toDouble(), shown[row].second);
        // Emptying the basket first means that the single line found afterwards comes from this
        // card.
        t.baskets().clearCart();
        // addToCart takes a row of the catalogue and not of the grid, so the card has to supply
        // that row itself. With a filter active the two numbers would differ.
        t.baskets().addToCart(card.data(FilteredProductModel::CatalogueIndexRole).toInt());
        ASSERT_EQ(t.baskets().lines().size(), 1u) << shown[row].first;
        EXPECT_EQ(t.baskets().lines()[0].product.name, shown[row].first) << "a card adds what it shows";
        EXPECT_EQ(t.baskets().lines()[0].product.salePrice, shown[row].second);
    }
}

// Stock after a load is what the back office sent less the units of every sale still queued here,
// whether it was queued before the request left or while it travelled; a sale the back office has
// taken is no longer queued, and its count then comes from the back office alone.
TEST(CatalogLoad, StockIsTheBackOfficesLessWhatIsStillQueuedHere) {
    // Builds a sale of product 1 whose fate at the back office is open, which keeps it in the
    // queue. value() throws if the record cannot be read, so a mistake in the test data does not
    // pass as an empty queue.
    const auto queuedSale = [](const char* id, double units) {
        return saleFromJson(
                   Json{{"transaction_id", id},
                        {"payment_method", "cash"},
                        {"products", Json::array({Json{{"id", 1}, {"quantity", units}, {"price", 5}}})},
                        {"total", 5 * units},
                        {"state", "unresolved"}})
            .value();
    };
    struct Case {
        const char* name;
        int backOfficeStock;
        std::vector<std::pair<const char*, double>> queuedBefore; // queued when the request leaves
        std::vector<std::pair<const char*, double>> queuedDuring; // queued while it travels
        double shown;
    };
    // The shown stock is the count sent less the queued units, not below zero: 10 − 3 = 7, then 10
    // − 3 − 2 = 5, while 2 − 3 gives 0. The last case is the first one's sale after it was taken:
    // the 7 already includes it, and subtracting it again would show 4.
    const Case cases[] = {
        {"nothing queued", 10, {}, {}, 10},
        {"a sale queued before", 10, {{"A", 3}}, {}, 7},
        {"two sales, one while loading", 10, {{"A", 3}}, {{"B", 2}}, 5},
        {"more queued than the back office has", 2, {{"A", 3}}, {}, 0},
        {"accepted before the load: the back office counts it", 7, {}, {}, 7},
    };
    for (const Case& c : cases) {
        SellingDesk t;
        t.signIn();
        t.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":10},
                    {"id":2,"uuid":"#P2","name":"Tea","sale_price":2,"available_stock":4}])");
        t.start();
        for (const auto& [id, units] : c.queuedBefore)
            ASSERT_TRUE(t.queue().add_pending(queuedSale(id, units)));
        // Holds the answer back after the request has left. That opens the gap in which the sales
        // of queuedDuring are added.
        const auto arrive = t.transport.answerLater(
            200, QByteArray::fromStdString(
                     R"({"data":[{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":)" +
                     std::to_string(c.backOfficeStock) +
                     R"(},{"id":2,"uuid":"#P2","name":"Tea","sale_price":2,"available_stock":4}]})"));
        auto load = start(t.loadStock());
        for (const auto& [id, units] : c.queuedDuring)
            ASSERT_TRUE(t.queue().add_pending(queuedSale(id, units)));
        // Ending the wait delivers the answer. The subtraction has to use the queue as it is now
        // and not as it was when the request left, or sale B would be missed.
        arrive->cancel();
        ASSERT_TRUE(load->done()) << c.name;
        EXPECT_EQ(t.stockOf(1), c.shown) << c.name;
        EXPECT_EQ(t.stockOf(2), 4) << c.name << ": other products are as sent";
        // The reduced count is also what gets stored, so a restart without a connection shows the
        // same number.
        EXPECT_EQ(t.storedProducts()[0]["available_stock"], c.shown) << c.name << ": stored as shown";
    }
}
