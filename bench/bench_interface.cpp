// The selling screen over 100k products, rendered offscreen with the software renderer: a search
// keystroke until its frame is drawn, a page of grid scrolling, and a reader's code until its line
// is in the basket.
#include "CatalogueFixture.h"
#include "QueuedSaleFixture.h"
#include "platform/SqliteLocalStore.h"
#include "support/Till.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tillora;
using namespace tillora::testing;

namespace {

struct Screen {
    Till till;
    QQuickView view;

    explicit Screen(int products) {
        till.signIn();
        Json catalogue = bench::makeCatalogue(products);
        catalogue[12345]["uuid"] = "#6150000012345"; // what a reader types for it
        till.stock(dumpJson(catalogue).c_str());
        till.start();
        // The catalogue fetch that follows the first frame, refused here: the stored catalogue
        // stays, and its categories are listed as after any fetch.
        till.transport.fail(QStringLiteral("Connection refused"));
        till.app->load_stock();
        (void)QTest::qWaitFor([this] { return !till.catalog().isLoadingCatalog(); }, 10000);
        qmlRegisterSingletonInstance("Tillora.App", 1, 0, "PosApp", till.app.get());
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nimport Tillora\nSellingScreen {}", QUrl());
        view.setContent(QUrl(), &component, component.create());
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
        frame();
    }
    void frame() {
        benchmark::DoNotOptimize(view.grabWindow().width());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The pause a cashier leaves between two steps, untimed: the event loop runs, as between any
    // two frames of the terminal, and the grid makes the cards beyond its edge in that time.
    void settle(benchmark::State& state) {
        state.PauseTiming();
        QTest::qWait(SettleMs);
        state.ResumeTiming();
    }
    static constexpr int SettleMs = 250;
    QQuickItem* named(const char* name) {
        return view.rootObject()->findChild<QQuickItem*>(QLatin1String(name));
    }
};

std::unique_ptr<Screen> shared;

// Builds the shop on first use and again after a reset. Callers fetch it before their timed loop,
// which keeps the loading out of the figures.
Screen& screen() {
    if (!shared)
        shared = std::make_unique<Screen>(100000);
    return *shared;
}

// Sends the thirteen digits to the window, which passes them to the item with focus. The stored
// code's leading # is not typed.
void typeCode(Screen& s) {
    for (const char key : {'6', '1', '5', '0', '0', '0', '0', '0', '1', '2', '3', '4', '5'})
        QTest::keyClick(&s.view, key);
}

void GridSearchKeystroke(benchmark::State& state) {
    Screen& s = screen();
    const QString typed = QStringLiteral("smooth b");
    int length = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        s.till.catalog().setSearch(typed.left(length));
        s.frame();
        s.settle(state);
    }
    s.till.catalog().setSearch({});
    state.counters["matches_last"] = static_cast<double>(s.till.catalog().filteredModel()->rowCount());
}
BENCHMARK(GridSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);

// A page of the grid at a time, until its frame is drawn; with `pauses`, the cashier's pause
// between pages.
void scrollPages(benchmark::State& state, bool pauses) {
    Screen& s = screen();
    QQuickItem* grid = s.named("productGrid");
    qreal y = 0;
    for (auto _ : state) {
        y += 800;
        grid->setProperty("contentY", y);
        s.frame();
        if (pauses)
            s.settle(state);
    }
    grid->setProperty("contentY", 0);
}

void GridScrollPage(benchmark::State& state) {
    scrollPages(state, true);
}
BENCHMARK(GridScrollPage)->Unit(benchmark::kMillisecond)->Iterations(40);

// Pages one after the other with no pause between them, as a hard flick moves the grid: every
// card of the page is made in the frame.
void GridScrollPageBackToBack(benchmark::State& state) {
    scrollPages(state, false);
}
BENCHMARK(GridScrollPageBackToBack)->Unit(benchmark::kMillisecond);

// From one category tab to the next (and back to all), until the frame is drawn.
void GridCategorySwitch(benchmark::State& state) {
    Screen& s = screen();
    QStringList categories = s.till.catalog().categories();
    if (categories.size() < 2) {
        state.SkipWithError("the catalogue has no categories to switch between");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        s.till.catalog().setActiveCategory(categories.at(next));
        next = (next + 1) % static_cast<int>(categories.size());
        s.frame();
        s.settle(state);
    }
    s.till.catalog().setActiveCategory(categories.first());
    state.counters["categories"] = static_cast<double>(categories.size());
}
BENCHMARK(GridCategorySwitch)->Unit(benchmark::kMillisecond)->Iterations(39);

// A tap on a product until its line shows in the basket and the frame is drawn.
void AddToBasketFrame(benchmark::State& state) {
    Screen& s = screen();
    int product = 0;
    for (auto _ : state) {
        if (!s.till.baskets().addToCart(product)) {
            state.SkipWithError("the product did not go into the basket");
            break;
        }
        s.frame();
        product = (product + 1) % 24;
        if (s.till.baskets().lineCount() >= 12) {
            state.PauseTiming();
            s.till.baskets().clearCart();
            s.frame();
            state.ResumeTiming();
        }
    }
    s.till.baskets().clearCart();
}
BENCHMARK(AddToBasketFrame)->Unit(benchmark::kMillisecond);

void ReaderCodeToBasket(benchmark::State& state) {
    Screen& s = screen();
    QQuickItem* field = s.named("barcode-input");
    field->forceActiveFocus();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            typeCode(s);
            state.ResumeTiming();
        } else {
            typeCode(s);
        }
        QTest::keyClick(&s.view, Qt::Key_Return);
        // Exactly one line proves that this code arrived, which holds only because the basket is
        // emptied, untimed, after each pass.
        if (s.till.baskets().lineCount() != 1) {
            state.SkipWithError("the code did not reach the basket");
            break;
        }
        state.PauseTiming();
        s.till.baskets().clearCart();
        state.ResumeTiming();
    }
}
// Arg 0: from the Enter only; arg 1: the thirteen keys and the Enter.
BENCHMARK(ReaderCodeToBasket)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);

// The pending-sales dialog over 50k queued sales on a real SQLite file: opened until its first
// frame is drawn, and then scrolled a page at a time.
struct QueuedDialog {
    // Members are destroyed in reverse order: the view, then the till that uses the store, then
    // the store, and last the directory with the database file.
    QTemporaryDir dir;
    std::unique_ptr<SqliteLocalStore> store;
    Till till;
    QQuickView view;

    QueuedDialog() {
        store = SqliteLocalStore::open((dir.path() + "/tillora.sqlite3").toStdString(), "bench").store;
        Till seed;
        seed.signIn();
        for (const auto& [key, value] : seed.storage.values)
            (void)store->write(key, value);
        (void)bench::fillQueue(*store, 50000);
        till.port = store.get();
        till.start();
        qmlRegisterSingletonInstance("Tillora.App", 1, 0, "PosApp", till.app.get());
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }
    void open() {
        QQmlComponent component(view.engine());
        component.setData(
            "import QtQuick\nimport Tillora\nItem { PendingSalesDialog { anchors.fill: parent } }", QUrl());
        view.setContent(QUrl(), &component, component.create());
        benchmark::DoNotOptimize(view.grabWindow().width());
    }
};

void PendingDialogAt50k(benchmark::State& state) {
    shared.reset(); // one terminal's singleton at a time
    QueuedDialog d;
    // The results of the seeding writes are discarded above; this count is what catches a failed
    // one.
    if (d.till.queue().count() != 50000) {
        state.SkipWithError("the queue was not seeded");
        return;
    }
    if (state.range(0) == 0) {
        for (auto _ : state)
            d.open();
        state.SetLabel("open until the first frame");
        return;
    }
    d.open();
    auto* list = d.view.rootObject()->findChild<QQuickItem*>(QStringLiteral("pendingList"));
    qreal y = 0;
    for (auto _ : state) {
        y += 288;
        list->setProperty("contentY", y);
        benchmark::DoNotOptimize(d.view.grabWindow().width());
    }
    // Takes a row as 90 high: 50 steps of 288 make 14400, or 160 rows.
    state.counters["rows_passed"] = y / 90;
    state.SetLabel("a page of scrolling");
}
BENCHMARK(PendingDialogAt50k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    // Both variables must be set before the application object exists, since Qt picks its platform
    // plugin while constructing it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Frees the view and till while the application is alive; left to static destruction, they
    // would outlast it.
    shared.reset();
    return 0;
}
