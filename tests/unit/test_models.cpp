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
