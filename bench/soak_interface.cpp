// A long day in the real selling screen: N sales (5,000 unless told) driven through the QML
// screens over 10k products on a real SQLite file, with the keys and fields a cashier uses: a
// reader's code and Enter, one more of the line by Ctrl+Up, F9, each method in turn, Enter in the
// cash field or Confirm, the receipt closed by Escape; a lock and the PIN every 500 sales, and
// every 1,000 sales 200 sales queued while the back office is away and then synced. Prints the
// resident memory and the time per sale near the start and at the end.
#include "CatalogueFixture.h"
#include "backoffice/ProductCodec.h"
#include "platform/SqliteLocalStore.h"
#include "selling/StoredCatalogue.h"
#include "support/Till.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace tillora;
using namespace tillora::testing;

namespace {

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

constexpr const char* Session = R"({"data":{"user":{"email":"ada@shop.test"},"token":"tok"}})";

struct Lane {
    QTemporaryDir dir;
    std::unique_ptr<SqliteLocalStore> store;
    Till till;
    QQuickView view;
    bool backOfficeAway = false;

    Lane() {
        store = SqliteLocalStore::open(dir.filePath(QStringLiteral("tillora.sqlite3")).toStdString(), "soak")
                    .store;
        Json catalogue = bench::makeCatalogue(10000);
        for (int i = 0; i < 10000; ++i)
            catalogue[i]["available_stock"] = 1'000'000;
        catalogue[42]["uuid"] = "#6150000000042"; // what the reader types
        (void)StoredCatalogue(*store).write(productsFromJson(catalogue));
        till.signIn();
        for (const auto& [key, value] : till.storage.values)
            (void)store->write(key, value);
        till.port = store.get();
        // The back office answers by what is asked: a session for the PIN, a sale taken unless it
        // is away.
        till.transport.fallback = [this](const HttpRequest& request) {
            using Reply = ScriptedTransport::Reply;
            if (request.url.path().endsWith(QLatin1String("/auth/login")))
                return Reply{HttpResponse::answered(200, Session), false, nullptr};
            if (backOfficeAway)
                return Reply{HttpResponse::failed(QStringLiteral("Connection refused")), false, nullptr};
            return Reply{HttpResponse::answered(201, R"({"success":true})"), false, nullptr};
        };
        till.start();
        qmlRegisterSingletonInstance("Tillora.App", 1, 0, "PosApp", till.app.get());
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nimport Tillora\nItem {\n"
                          "  SellingScreen { id: screen; anchors.fill: parent }\n"
                          "  Layers { anchors.fill: parent; screen: screen }\n}",
                          QUrl());
        view.setContent(QUrl(), &component, component.create());
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }

    QQuickItem* named(const char* name) const {
        return view.rootObject()->findChild<QQuickItem*>(QLatin1String(name));
    }
    void settle(const std::function<bool()>& done) { (void)QTest::qWaitFor(done, 5000); }

    // One sale; false when something a cashier would see went wrong.
    bool sell(int number) {
        QQuickItem* field = named("barcode-input");
        field->forceActiveFocus();
        for (const char key : std::string("6150000000042"))
            QTest::keyClick(&view, key);
        QTest::keyClick(&view, Qt::Key_Return);
        if (till.baskets().lineCount() != 1)
            return false;
        till.app->handleKey(Qt::Key_Up, Qt::ControlModifier);
        till.app->handleKey(Qt::Key_F9, Qt::NoModifier);
        settle([this] { return till.checkout().showCheckoutModal(); });
        static const QString methods[] = {QStringLiteral("cash"), QStringLiteral("card"),
                                          QStringLiteral("qr")};
        till.checkout().setSelectedPayment(methods[number % 3]);
        till.checkout().processCheckout();
        settle([this] { return till.checkout().showSuccess(); });
        till.clock.advance(1200);
        settle([this] { return till.checkout().showReceiptModal(); });
        till.app->handleKey(Qt::Key_Escape, Qt::NoModifier);
        // The fake back office's log of requests is the harness's, not the lane's memory.
        till.transport.requests.clear();
        till.transport.bodiesAsSent.clear();
        // What the window's own loop does between sales: draw the frame, and free what the
        // dialogs left to be deleted later (without a running loop nothing is, and a soak
        // measured so grows by a whole set of dialogs a sale).
        (void)view.grabWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !till.checkout().showReceiptModal() && till.baskets().lineCount() == 0;
    }

    void lockAndUnlock() {
        till.app->session()->lockTerminal();
        for (const char* digit : {"1", "2", "3", "4"})
            till.app->session()->pin_input(QString::fromLatin1(digit));
        settle([this] { return !till.app->showAuthOverlay(); });
    }

    bool syncWaiting() {
        (void)QCoro::waitFor(till.queue().sync_pending_sales());
        return till.queue().count() == 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    const int sales = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 5000;
    Lane lane;
    // Each sale is timed alone, from the scan to the frame after its receipt: the lock every 500
    // sales and the sync every 1,000 are not sales, and a window that held one would not compare.
    std::vector<double> hundreds(static_cast<std::size_t>((sales + 99) / 100), 0.0);
    QElapsedTimer clock;
    long rssAt500 = 0;
    for (int sale = 1; sale <= sales; ++sale) {
        // Sales 601-800 of each thousand queue: the windows compared (401-500, the last 100) are
        // all posted at once.
        const bool away = sale % 1000 > 600 && sale % 1000 <= 800;
        lane.backOfficeAway = away;
        clock.start();
        const bool sold = lane.sell(sale);
        hundreds[static_cast<std::size_t>((sale - 1) / 100)] +=
            static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!sold) {
            QStringList toasts;
            for (const auto& toast : lane.till.app->notifications()->toasts())
                toasts << toast.title + QStringLiteral(": ") + toast.message;
            std::fprintf(stderr,
                         "sale %d did not go through the screens (lines %d, overlay %d, receipt %d): %s\n",
                         sale, lane.till.baskets().lineCount(), lane.till.app->showAuthOverlay() ? 1 : 0,
                         lane.till.checkout().showReceiptModal() ? 1 : 0,
                         qPrintable(toasts.join(QStringLiteral(" | "))));
            return 1;
        }
        if (sale == 500)
            rssAt500 = residentKb();
        if (sale % 500 == 0)
            lane.lockAndUnlock();
        if (sale % 1000 == 0 && !lane.syncWaiting()) {
            std::fprintf(stderr, "the waiting sales did not sync after sale %d\n", sale);
            return 1;
        }
    }
    // Every thousand's sales 401-500, the last of them posted at once, show the trend.
    std::string trend;
    for (std::size_t hundred = 4; hundred < hundreds.size(); hundred += 10)
        trend += " " + std::to_string(hundred * 100 + 1) + "-" + std::to_string(hundred * 100 + 100) + ": " +
                 QString::number(hundreds[hundred] / 100.0, 'f', 2).toStdString();
    const double startMsPerSale = hundreds[4] / 100.0;
    const double endMsPerSale = hundreds.back() / 100.0;
    const long rssAtEnd = residentKb();
    std::printf(
        "%d sales: resident %ld kB at sale 500, %ld kB at the end (%+ld kB); %.2f ms a sale at 401-500, "
        "%.2f ms at the last 100 (%+.0f %%)\n",
        sales, rssAt500, rssAtEnd, rssAtEnd - rssAt500, startMsPerSale, endMsPerSale,
        100.0 * (endMsPerSale - startMsPerSale) / startMsPerSale);
    std::printf("ms a sale, sales%s\n", trend.c_str());
    return 0;
}
