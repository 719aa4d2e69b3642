/*
 * Drives the ESC/POS printer against a test printer on the loopback address and against a named
 * pipe, first by itself and then attached to a whole till. Printing and opening the drawer are
 * coroutines, so the direct tests run them to their end with QCoro::waitFor, while the till tests
 * wait for a notification, a flag or a fixed time. What reached the device is parsed back into
 * cuts, drawer pulses and printed lines. The device must have settled on the expected number of
 * jobs before its bytes are read, or the counts could be taken too early.
 */
#include "platform/EscPosPrinter.h"
#include "platform/PrinterSetting.h"
#include "selling/Receipt.h"
#include "support/SampleReceipt.h"
#include "support/TestPrinter.h"
#include "support/Till.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace tillora;
using tillora::testing::EscPosStream;
using tillora::testing::TestPrinter;
using tillora::testing::Till;
using namespace std::chrono_literals;

namespace {

// The qualified call reaches the support helper of the same name. The currency decides how amounts
// are sent: "$" can go as text, while the naira sign makes each amount a raster line and the job
// much larger.
ReceiptDocument receiptOf(int lines, const QString& currency = QStringLiteral("$")) {
    return tillora::testing::receiptOf(lines, QStringLiteral("CASH"))
        .document(ReceiptHeader{QStringLiteral("Corner Shop"), {}}, currency, QStringLiteral("0"));
}

// Columns and drawer pin keep their defaults, so the till tests below see the pulse on pin 2.
PrinterSetting networkPrinter(quint16 port) {
    PrinterSetting setting;
    setting.kind = PrinterSetting::Kind::EscPosTcp;
    setting.host = QStringLiteral("127.0.0.1");
    setting.port = port;
    return setting;
}

// Short limits for the failure cases, so each ends in well under a second.
const EscPosPrinter::Limits Quick{500ms, 500ms, 200ms};

} // namespace

TEST(PrinterSetting, AddressesAndOptions) {
    struct Case {
        const char* text;
        PrinterSetting::Kind kind;
        // Host and port for a network printer, the path for a device file; not compared for the
        // system printer.
        const char* where;
        int columns;
        escpos::DrawerPin pin;
    };
    const Case cases[] = {
        {"", PrinterSetting::Kind::System, "", 48, escpos::DrawerPin::Pin2},
        {"escpos+tcp://192.168.1.50:9100", PrinterSetting::Kind::EscPosTcp, "192.168.1.50:9100", 48,
         escpos::DrawerPin::Pin2},
        {"escpos+tcp://till-printer", PrinterSetting::Kind::EscPosTcp, "till-printer:9100", 48,
         escpos::DrawerPin::Pin2},
        {"escpos+tcp://printer:9101?columns=42&drawer_pin=5", PrinterSetting::Kind::EscPosTcp, "printer:9101",
         42, escpos::DrawerPin::Pin5},
        {"escpos+file:///dev/usb/lp0", PrinterSetting::Kind::EscPosFile, "/dev/usb/lp0", 48,
         escpos::DrawerPin::Pin2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parsePrinterSetting(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.setting) << parsed.problem.toStdString();
        EXPECT_EQ(parsed.setting->kind, c.kind);
        if (c.kind != PrinterSetting::Kind::System) {
            EXPECT_EQ(parsed.setting->where(), QString::fromUtf8(c.where));
        }
        EXPECT_EQ(parsed.setting->columns, c.columns);
        EXPECT_EQ(parsed.setting->drawerPin, c.pin);
    }
    // Each text breaks one rule: no scheme, a foreign scheme, no host, port 0, a path after a
    // network address, a user and password, a host before a device path, a relative device path, a
    // width of 40, a pin of 3, and an unknown option. None of them may fall back to a default,
    // since the shop would then print somewhere it did not ask for.
    for (const char* text : {"printer:9100", "tcp://printer:9100", "escpos+tcp://", "escpos+tcp://printer:0",
                             "escpos+tcp://printer:9100/queue", "escpos+tcp://user:pw@printer",
                             "escpos+file://host/dev/lp0", "escpos+file:dev/lp0", "escpos+tcp://p?columns=40",
                             "escpos+tcp://p?drawer_pin=3", "escpos+tcp://p?speed=fast"}) {
        SCOPED_TRACE(text);
        const auto parsed = parsePrinterSetting(QString::fromUtf8(text));
        EXPECT_FALSE(parsed.setting);
        EXPECT_FALSE(parsed.problem.isEmpty());
    }
}

TEST(EscPosPrinter, ANetworkPrinterGetsTheReceiptAfterAPaperCheckAndTheDrawerItsPulse) {
    TestPrinter printer;
    PrinterSetting setting = networkPrinter(printer.port());
    // Pin 5 is not the default, so the pulse seen later proves that the setting is carried to the
    // device.
    setting.drawerPin = escpos::DrawerPin::Pin5;
    EscPosPrinter escPos(setting);

    const PrintOutcome outcome = QCoro::waitFor(escPos.print(receiptOf(2)));
    ASSERT_EQ(outcome.kind, PrintOutcome::Kind::Printed) << outcome.error.toStdString();
    // The coroutine ends when the sender is done; the device may still be reading, so its side is
    // waited for separately.
    ASSERT_TRUE(printer.settled(1));
    EscPosStream stream = printer.received();
    // One query per receipt shows that the paper was asked about. The shop's name is looked for in
    // capitals because the heading is printed that way.
    EXPECT_EQ(stream.paperQueries, 1);
    EXPECT_EQ(stream.partialCuts, 1);
    EXPECT_TRUE(stream.drawerPins.isEmpty());
    EXPECT_TRUE(stream.textLines().contains(QStringLiteral("CORNER SHOP")));

    // Forgetting the receipt starts the job count and the bytes afresh, so the drawer is judged by
    // its own job alone.
    printer.clear();
    ASSERT_EQ(QCoro::waitFor(escPos.openDrawer()).kind, PrintOutcome::Kind::Printed);
    ASSERT_TRUE(printer.settled(1));
    stream = printer.received();
    EXPECT_EQ(stream.drawerPins, QList<int>{5});
    EXPECT_TRUE(stream.printed.isEmpty());
}

TEST(EscPosPrinter, EveryFailureSaysWhatIsWrong) {
    struct Case {
        const char* name;
        TestPrinter::Behaviour behaviour;
        int lines;
        // A fragment of the message; the full text also names the printer's address, which is
        // checked for every case.
        const char* says;
    };
    const Case cases[] = {
        {"refused", TestPrinter::Behaviour::Refuse, 1, "could not be reached"},
        {"paper out", TestPrinter::Behaviour::PaperOut, 1, "is out of paper"},
        // Enough receipt (every amount a raster line) to fill the sockets' buffers while nobody reads.
        {"stalled", TestPrinter::Behaviour::Stall, 1500, "did not take the whole receipt in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrinter printer;
        printer.behave(c.behaviour);
        // With the short limits the stalled printer fails within the test's patience instead of
        // after the normal waiting time.
        EscPosPrinter escPos(networkPrinter(printer.port()), Quick);
        const PrintOutcome outcome = QCoro::waitFor(escPos.print(receiptOf(c.lines, QStringLiteral("₦"))));
        EXPECT_EQ(outcome.kind, PrintOutcome::Kind::Failed);
        EXPECT_TRUE(outcome.error.contains(QString::fromUtf8(c.says))) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains(QStringLiteral("127.0.0.1:%1").arg(printer.port())));
        if (c.behaviour == TestPrinter::Behaviour::PaperOut) {
            // Finding no cut proves something only once the connection has ended, so the job is
            // waited for first.
            ASSERT_TRUE(printer.settled(1));
            EXPECT_EQ(printer.received().partialCuts, 0) << "nothing is sent to a printer without paper";
        }
    }
}

TEST(EscPosPrinter, ADeviceFileGetsTheSameBytesAndOneNobodyReadsFailsAtOnce) {
    QTemporaryDir folder;
    // A pipe behaves like a device that may be absent: opening it for writing without a reader
    // fails at once in non-blocking mode and would hang in blocking mode. The first print below
    // therefore also shows that the till is not held up.
    const QString fifo = folder.filePath(QStringLiteral("lp0"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    PrinterSetting setting;
    setting.kind = PrinterSetting::Kind::EscPosFile;
    setting.path = fifo;
    EscPosPrinter escPos(setting);

    // Nobody reads the pipe: the printer is not there.
    const PrintOutcome alone = QCoro::waitFor(escPos.print(receiptOf(1)));
    EXPECT_EQ(alone.kind, PrintOutcome::Kind::Failed);
    EXPECT_TRUE(alone.error.contains(fifo)) << alone.error.toStdString();

    // The path is copied into the lambda because it runs on another thread. readAll returns when
    // the writer closes its end, so the result is the whole job.
    QFuture<QByteArray> reader = QtConcurrent::run([fifo] {
        QFile pipe(fifo);
        return pipe.open(QIODevice::ReadOnly) ? pipe.readAll() : QByteArray();
    });
    // The reader opens the pipe on its own thread; until it does, the device is not there.
    PrintOutcome outcome;
    // At most 50 tries with 10 ms between them, about half a second of sleeping, for the reader's
    // thread to open the pipe.
    for (int attempt = 0; attempt < 50; ++attempt) {
        outcome = QCoro::waitFor(escPos.print(receiptOf(1)));
        if (outcome.kind == PrintOutcome::Kind::Printed)
            break;
        QThread::msleep(10);
    }
    // This must hold before the result is asked for: result() blocks until the reader ends, and a
    // reader that never met a writer would wait for good.
    ASSERT_EQ(outcome.kind, PrintOutcome::Kind::Printed) << outcome.error.toStdString();
    const EscPosStream stream = EscPosStream::parse(reader.result());
    EXPECT_EQ(stream.partialCuts, 1);
    EXPECT_EQ(stream.paperQueries, 0) << "a device file cannot answer";
    EXPECT_TRUE(stream.textLines().contains(QStringLiteral("CORNER SHOP")));
}

// A whole sale at the counter with the test printer: a cash sale opens the drawer once, as soon as
// the sale is kept and before any receipt; a card sale never does; the receipt prints on request.
TEST(EscPosCounter, ACashSaleKicksTheDrawerOnceAndACardSaleNever) {
    for (const char* method : {"cash", "card"}) {
        SCOPED_TRACE(method);
        // Printer, then driver, then till: locals are destroyed in reverse, so the till goes first
        // and never holds a pointer to a driver that is gone. A fresh set for each method starts
        // the counts at zero.
        TestPrinter device;
        EscPosPrinter escPos(networkPrinter(device.port()));
        Till counter;
        counter.signIn();
        counter.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":5}])");
        counter.start();
        counter.app->setReceiptPrinter(&escPos);
        counter.app->setCashDrawer(&escPos);
        counter.baskets().addToCart(0);
        // The server's answer has to be ready before the checkout posts the sale.
        counter.transport.answer(201);
        counter.checkout().openCheckout();
        counter.checkout().setSelectedPayment(QString::fromLatin1(method));
        counter.checkout().setCashGiven(QStringLiteral("10"));
        counter.checkout().processCheckout();
        const bool cash = QLatin1String(method) == QLatin1String("cash");
        // A card sale should cause no job at all, and that can only be seen by giving an unwanted
        // one time to arrive.
        QTest::qWait(200);
        ASSERT_TRUE(device.settled(cash ? 1 : 0));
        EscPosStream stream = device.received();
        EXPECT_EQ(stream.drawerPins, cash ? QList<int>{2} : QList<int>{});
        EXPECT_TRUE(stream.printed.isEmpty()) << "the drawer opens before any receipt";

        counter.clock.advance(1200);
        counter.checkout().print_receipt();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !counter.app->printingReceipt(); }, 5000));
        // Nothing was cleared in between, so a cash sale now has two jobs, the drawer and the
        // receipt, and a card sale one. The pulses counted below cover both jobs for the same
        // reason.
        ASSERT_TRUE(device.settled(cash ? 2 : 1));
        stream = device.received();
        EXPECT_EQ(stream.drawerPins.size(), cash ? 1 : 0) << "printing never opens the drawer again";
        EXPECT_EQ(stream.partialCuts, 1);
        EXPECT_TRUE(stream.textLines().contains(QStringLiteral("TILLORA TERMINAL")));
        // The amounts carry the naira sign, which no code page has: they print as pictures.
        EXPECT_GE(std::count_if(stream.printed.begin(), stream.printed.end(),
                                [](const EscPosStream::Printed& item) { return item.isRaster(); }),
                  3);
        EXPECT_EQ(counter.app->notifications()->toasts().back().title, QStringLiteral("Receipt Printed"));
    }
}

namespace {

// The title of the notification `action` leads to, once it shows; empty when none does.
QString nextToast(Till& counter, const std::function<void()>& action) {
    // The list is held by reference so that the wait sees it grow, and its size is taken before
    // the action so that a notification raised immediately is not missed.
    const auto& toasts = counter.app->notifications()->toasts();
    const auto before = toasts.size();
    action();
    // Waits up to ten seconds, longer than the printer's own limits in the failure cases here.
    if (!QTest::qWaitFor([&] { return toasts.size() > before; }, 10000))
        return {};
    return toasts.back().title;
}

} // namespace

TEST(EscPosCounter, NoSaleOpensTheDrawerForAnOpenSessionAndIsCounted) {
    TestPrinter device;
    EscPosPrinter escPos(networkPrinter(device.port()));
    Till counter;
    counter.signIn();
    counter.start();
    counter.app->setCashDrawer(&escPos);
    ASSERT_TRUE(counter.app->hasCashDrawer());

    EXPECT_EQ(nextToast(counter, [&] { counter.app->noSale(); }), QStringLiteral("No Sale"));
    EXPECT_EQ(counter.shift().noSales, 1);
    ASSERT_TRUE(device.settled(1));
    EXPECT_EQ(device.received().drawerPins, QList<int>{2});
    // The open session is written to storage with its count, which is what a restart would read
    // back.
    EXPECT_NE(counter.storage.values.at(ShiftBook::OpenKey).find(R"("no_sales":1)"), std::string::npos)
        << "the count outlives the run";

    // The key must be reported as handled and lead to the same result as calling noSale()
    // directly.
    EXPECT_EQ(
        nextToast(counter,
                  [&] { EXPECT_TRUE(counter.app->handleKey(Qt::Key_F8, Qt::NoModifier)) << "the shortcut"; }),
        QStringLiteral("No Sale"));
    EXPECT_EQ(counter.shift().noSales, 2);
    // Opening the drawer by hand raises its own counter and must not look like a sale in the
    // takings.
    EXPECT_EQ(counter.shift().takings.sales, 0) << "no sale is counted";

    // A drawer the printer did not open is not counted, and the cashier is told.
    device.behave(TestPrinter::Behaviour::Refuse);
    EXPECT_EQ(nextToast(counter, [&] { counter.app->noSale(); }), QStringLiteral("Drawer Not Opened"));
    EXPECT_EQ(counter.shift().noSales, 2);

    // Behind the lock nobody is signed in to open it.
    device.behave(TestPrinter::Behaviour::Print);
    // The printer works again and its connection count is back at zero, so the zero checked below
    // can come only from the lock and not from a printer that refuses.
    device.clear();
    counter.app->session()->lockTerminal();
    counter.app->noSale();
    counter.app->handleKey(Qt::Key_F8, Qt::NoModifier);
    // Nothing signals that an action was ignored, so a late connection gets 300 ms to show itself.
    QTest::qWait(300);
    EXPECT_EQ(device.connections(), 0);
    EXPECT_EQ(counter.shift().noSales, 2);
}

// The drawer is tried after the sale is kept, so its failure may add a warning but may not undo
// the payment, the receipt or the success screen.
TEST(EscPosCounter, ADrawerThatDoesNotOpenLeavesTheCashSaleAsItWas) {
    TestPrinter device;
    device.behave(TestPrinter::Behaviour::Refuse);
    EscPosPrinter escPos(networkPrinter(device.port()), Quick);
    Till counter;
    counter.signIn();
    counter.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":5}])");
    counter.start();
    counter.app->setCashDrawer(&escPos);
    counter.baskets().addToCart(0);
    counter.transport.answer(201);
    counter.checkout().openCheckout();
    counter.checkout().setCashGiven(QStringLiteral("10"));
    EXPECT_EQ(nextToast(counter, [&] { counter.checkout().processCheckout(); }),
              QStringLiteral("Drawer Not Opened"));
    // The notification passes on the printer's own reason, so the cashier learns why as well as
    // that it failed.
    EXPECT_TRUE(counter.app->notifications()->toasts().back().message.contains(
        QStringLiteral("could not be reached")));
    EXPECT_EQ(counter.transport.requests.size(), 1) << "the sale was posted";
    // The server answered 201, so the sale does not wait in the queue; a drawer failure must not
    // put it there for a second posting.
    EXPECT_EQ(counter.queue().count(), 0);
    // Takings are in cents and count the price, not the cash handed over: 5.00 gives 500 although
    // 10 was given.
    EXPECT_EQ(counter.shift().takings.cash, 500);
    ASSERT_TRUE(counter.checkout().lastReceipt());
    EXPECT_TRUE(counter.checkout().showSuccess());
}

TEST(EscPosCounter, WithoutADrawerF8IsLeftAlone) {
    Till counter;
    counter.signIn();
    counter.start();
    EXPECT_FALSE(counter.app->hasCashDrawer());
    // False tells the caller that the key was not used. Calling noSale() directly must not count
    // anything either, as no drawer was opened.
    EXPECT_FALSE(counter.app->handleKey(Qt::Key_F8, Qt::NoModifier));
    counter.app->noSale();
    EXPECT_EQ(counter.shift().noSales, 0);
}
