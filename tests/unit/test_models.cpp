// The list models the screens bind to, checked by Qt's own model tester through a day's changes:
// every signal must match what the model then reports, or views show stale or wrong rows.
#include "support/QtPrinters.h"
#include "support/SellingDesk.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

using namespace tillora;
using namespace tillora::testing;

namespace {

QStringList* collected = nullptr;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (collected && type != QtDebugMsg && type != QtInfoMsg)
        collected->append(message);
}

// Attaches a tester to every model of selling and collects what it finds.
struct TestedDesk : SellingDesk {
    QStringList problems;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    QtMessageHandler previous = nullptr;

    TestedDesk() {
        signIn();
        stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":5,"category":"Home"},
                  {"id":2,"uuid":"#P2","name":"Tea","sale_price":2.15,"available_stock":9,"category":"Food"},
                  {"id":3,"uuid":"#P3","name":"Tape","sale_price":1,"available_stock":2,"category":"Home"}])");
        start();
        collected = &problems;
        previous = qInstallMessageHandler(collect);
        for (QAbstractItemModel* model :
             std::initializer_list<QAbstractItemModel*>{catalog().productsModel(), catalog().filteredModel(),
                                                        baskets().lineModel(), queue().model()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    ~TestedDesk() {
        qInstallMessageHandler(previous);
        collected = nullptr;
    }
};

} // namespace

TEST(ModelsUnderTest, ADayOfChangesKeepsEveryModelConsistent) {
    TestedDesk t;
    // Baskets: lines added, grown, shrunk, removed, switched, cleared.
    t.baskets().addToCart(0);
    t.baskets().addToCart(0);
    t.baskets().addToCart(1);
    t.baskets().updateQuantity(0, -1);
    t.baskets().setLineDiscount(1, QStringLiteral("0.5"));
    t.baskets().create_cart();
    t.baskets().addToCart(2);
    t.baskets().switch_cart(0);
    t.baskets().removeFromCart(0);
    t.baskets().delete_cart(1);
    // Search and categories over the catalogue.
    t.catalog().setSearch(QStringLiteral("ta"));
    t.catalog().setActiveCategory(QStringLiteral("Home"));
    t.catalog().setSearch({});
    t.catalog().setActiveCategory(QStringLiteral("All"));
    // A sale that is queued, then a run that sends it.
    t.transport.answer(503);
    t.checkout().openCheckout();
    t.checkout().setSelectedPayment(QStringLiteral("card"));
    t.checkout().processCheckout();
    t.clock.advance(1200);
    EXPECT_EQ(t.queue().count(), 1);
    t.transport.answer(201);
    auto run = start(t.queue().sync_pending_sales());
    EXPECT_EQ(t.queue().count(), 0);
    t.baskets().addToCart(2);
    t.baskets().clearCart();

    EXPECT_TRUE(t.problems.isEmpty()) << t.problems.join(QLatin1Char('\n')).toStdString();
}

namespace {

// What a view that only follows the model's signals shows: the product names by row.
struct FollowingView {
    const QAbstractItemModel& model;
    QStringList shown;

    explicit FollowingView(const QAbstractItemModel& watched)
        : model(watched) {
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(name(row));
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved,
            [this](const QModelIndex&, int first, int last) { shown.remove(first, last - first + 1); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 shown.insert(row, name(row));
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                             for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                                 shown[row] = name(row);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
            shown.clear();
            for (int row = 0; row < model.rowCount(); ++row)
                shown.append(name(row));
        });
    }
    [[nodiscard]] QString name(int row) const { return model.index(row, 0).data(Qt::DisplayRole).toString(); }
};

} // namespace

// The grid keeps its cards through a new category or search and is told which rows went, came or
// now show another product; a card told nothing would go on showing the product it had.
TEST(ModelsUnderTest, AViewFollowingTheFilteredSignalsShowsWhatTheFilterFound) {
    TestedDesk t;
    FollowingView view(*t.catalog().filteredModel());
    struct Step {
        const char* category;
        const char* search;
        QStringList expected;
    };
    const std::vector<Step> steps = {
        {"Home", "", {"Soap", "Tape"}},       // fewer rows, the second another product
        {"Food", "", {"Tea"}},                // fewer, the first another
        {"All", "", {"Soap", "Tea", "Tape"}}, // more rows, the first another
        {"All", "t", {"Tea", "Tape"}},        // the same end, the start gone
        {"All", "zzz", {}},                   // nothing
        {"Home", "", {"Soap", "Tape"}},       // from nothing
        {"Home", "soap", {"Soap"}},           // the first kept, the tail gone
        {"All", "", {"Soap", "Tea", "Tape"}}, // the first kept, rows added
    };
    for (const Step& step : steps) {
        t.catalog().setActiveCategory(QString::fromLatin1(step.category));
        t.catalog().setSearch(QString::fromLatin1(step.search));
        EXPECT_EQ(view.shown, step.expected) << step.category << " / '" << step.search << "'";
    }
    EXPECT_EQ(t.problems, QStringList());
}
