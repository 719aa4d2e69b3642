#include "InterfaceFixture.h"
#include "support/InPlaceHashing.h"

#include "CertificateAuthority.h"
#include "DemoShop.h"
#include "DoubleServer.h"
#include "platform/ProtectedLocalStore.h"
#include "platform/QtHttpTransport.h"
#include "platform/QtReceiptPrinter.h"
#include "platform/SodiumCredentialVault.h"
#include "platform/SqliteLocalStore.h"
#include "platform/SystemRandom.h"
#include "scanning/CodeScanner.h"
#include "scanning/ScaleLabels.h"
#include "shell/KeyEventFilter.h"
#include "support/MemoryLocalStore.h"
#include "support/ScriptedTransport.h"
#include "support/SequenceRandom.h"
#include "support/SymbolFrames.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

namespace tillora::testing {
namespace {

// Eleven, ten, one and none left; 15 and 12.5 as prices; a product with packs; a picture that fails.
constexpr const char* Catalogue = R"([
  {"id":1,"uuid":"#5901234123457","name":"Orange Juice","category":"Drinks","sub_title":"1 litre","sale_price":15,"available_stock":11,"emoji":"🧃"},
  {"id":2,"uuid":"#P2","name":"Bread Loaf","category":"Bakery","sale_price":12.5,"available_stock":10,"image":"file:///nonexistent/bread.png"},
  {"id":3,"uuid":"#P3","name":"Bottled Water","category":"Drinks","sale_price":2,"available_stock":60,
   "sale_units":[{"code":"CTN","label":"Carton","quantity":12}]},
  {"id":4,"uuid":"#P4","name":"Last Candle","category":"Home","sale_price":4,"available_stock":1},
  {"id":5,"uuid":"#P5","name":"Sold Out Soap","category":"Home","sale_price":3,"available_stock":0}
])";

} // namespace

// Holds the parts of both modes. Under Fakes the demo back office's pointers stay null, so a
// method that reaches for them has to check first, as backOfficeSales() does.
struct InterfaceFixture::Backend {
    // Fakes
    MemoryLocalStore memory;
    SequenceRandom sequence;
    ScriptedTransport scripted;
    // Demo back office
    std::unique_ptr<QTemporaryFile> caFile;
    std::unique_ptr<backofficedouble::DoubleServer> server;
    std::unique_ptr<backofficedouble::DemoShop> shop;
    std::unique_ptr<SqliteLocalStore> sqlite;
    std::unique_ptr<SodiumCredentialVault> vault;
    std::unique_ptr<ProtectedLocalStore> protectedStore;
    SystemRandom systemRandom;
    std::unique_ptr<QtHttpTransport> https;
    std::unique_ptr<QtReceiptPrinter> printer;
    QString pdfPath;
    // Read afresh for each request by the server's fallback, so a change applies from the next
    // request on.
    bool reachable = true;
    // Null until trapUrl() is first called.
    std::unique_ptr<QTcpServer> trap;
    int trapVisits = 0;
};

InterfaceFixture::InterfaceFixture(Mode mode, QObject* parent)
    : QObject(parent)
    , m_backend(std::make_unique<Backend>()) {
    // The Backend sits on the heap for as long as the fixture does, so the lambdas that capture b
    // may run long after this constructor has returned.
    Backend& b = *m_backend;
    if (mode == Mode::Fakes) {
        // The store is filled before PosApp exists, so that init() finds a terminal already
        // paired, signed in and unlocked.
        b.memory.values["pos_auth_token"] = "tok";
        // The second line repeats the token stored above; the two have to be changed together.
        b.memory.values["pos_is_locked"] = "false\ntok";
        b.memory.values["pos_auth_user"] = R"({"email":"ada@shop.test"})";
        b.memory.values["staff"] = R"({"id":4,"name":"Ada","role":"Supervisor","email":"ada@shop.test"})";
        b.memory.values["staffs"] = R"([{"id":4,"name":"Ada","role":"Supervisor","email":"ada@shop.test"},)"
                                    R"({"id":5,"name":"Bayo","role":"Cashier","email":"bayo@shop.test"}])";
        b.memory.values["branche"] = R"({"id":1,"name":"Main"})";
        b.memory.values["terminal_token"] = "term-1";
        b.memory.values["store"] = R"({"id":1,"name":"Front"})";
        // The products are in the store from the start, so the baskets can be filled without a
        // fetch.
        b.memory.values["products"] = Catalogue;
        m_app = std::make_unique<PosApp>(
            PosApp::Ports{m_clock, b.memory, m_reachability, b.sequence, b.scripted, m_tones, m_camera,
                          m_decoder, QStringLiteral("https://bo.test/api"), inPlaceHashing()});
        m_app->init();
        m_app->load_stock();
        return;
    }
    const auto certificates = backofficedouble::makeServerCertificates();
    b.caFile = std::make_unique<QTemporaryFile>();
    if (b.caFile->open()) {
        b.caFile->write(certificates.caCertificatePem);
        // The transport gets the file by name, so the certificate has to be on disk and not in the
        // buffer.
        b.caFile->flush();
    }
    b.server = std::make_unique<backofficedouble::DoubleServer>(certificates.serverCertificatePem,
                                                                certificates.serverKeyPem);
    // Listening comes before baseUrl() is handed to the app below.
    b.server->listen();
    b.shop = std::make_unique<backofficedouble::DemoShop>("PAIR-DEMO", "");
    // While unreachable, requests still arrive at the server but are dropped without an answer.
    // That differs from setOnline(false), which changes the link the app sees.
    b.server->setFallback([&b](const backofficedouble::RecordedRequest& request) {
        if (b.reachable)
            return b.shop->handle(request);
        backofficedouble::Answer drop;
        drop.mode = backofficedouble::Answer::Mode::Drop;
        return drop;
    });
    b.sqlite = std::move(SqliteLocalStore::open(m_dir.file("tillora.sqlite3"), "t").store);
    std::string error;
    b.vault = SodiumCredentialVault::open(m_dir.file("credentials.key"), error);
    b.protectedStore = std::make_unique<ProtectedLocalStore>(*b.sqlite, *b.vault);
    b.https = std::make_unique<QtHttpTransport>(b.caFile->fileName());
    b.pdfPath = QString::fromStdString(m_dir.file("receipt.pdf").string());
    // Receipts go to a PDF in the temporary folder, the file that printedText() and
    // printedPageSize() read.
    b.printer = std::make_unique<QtReceiptPrinter>(b.pdfPath);
    m_app = std::make_unique<PosApp>(PosApp::Ports{m_clock, *b.protectedStore, m_reachability, b.systemRandom,
                                                   *b.https, m_tones, m_camera, m_decoder,
                                                   b.server->baseUrl(), inPlaceHashing()});
    // The app gets a plain pointer; the Backend keeps ownership and outlives the app.
    m_app->setReceiptPrinter(b.printer.get());
    // The demo shop's scales, as the README's run sets them.
    m_app->codes()->setScaleLayouts(parseScaleLabels("20-23:item5:price5:2,24-25:item5:weight5:3").layouts);
    // Last, once the printer and the scale layouts are in place.
    m_app->init();
}

// Defined here because unique_ptr needs the complete Backend to delete it. Members go in reverse
// order, so m_keys and m_app are gone before the store and transport in m_backend.
InterfaceFixture::~InterfaceFixture() = default;

// Only the app's clock jumps. Qt Quick's animations keep to real time, so a test that looks at
// them still has to wait.
void InterfaceFixture::advance(int ms) {
    m_clock.advance(ms);
}

void InterfaceFixture::setOnline(bool online) {
    if (online)
        m_reachability.goOnline();
    else
        m_reachability.goOffline();
}

// Does nothing for an object that is not a QQuickWindow, and nothing once a filter exists: the
// first window keeps the keys.
void InterfaceFixture::installKeys(QObject* window) {
    auto* quickWindow = qobject_cast<QQuickWindow*>(window);
    if (!quickWindow || m_keys)
        return;
    m_keys = std::make_unique<KeyEventFilter>(*m_app);
    quickWindow->installEventFilter(m_keys.get());
}

void InterfaceFixture::readerTypes(QObject* window, const QString& code) {
    auto* target = qobject_cast<QWindow*>(window);
    if (!target)
        return;
    const auto send = [&](QEvent::Type type, int key, const QString& text) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        event.setTimestamp(m_readerStamp);
        QCoreApplication::sendEvent(target, &event);
    };
    const auto press = [&](int key, const QString& text) {
        send(QEvent::KeyPress, key, text);
        send(QEvent::KeyRelease, key, text);
        m_readerStamp += 2;
    };
    for (const QChar character : code)
        press(character.toUpper().unicode(), QString(character));
    press(Qt::Key_Return, QStringLiteral("\r"));
    // Whatever comes after is a person again.
    m_readerStamp += 1000;
}

// The jump moves everything else on the clock by 5 s too, so call it where no other delay is being
// measured.
void InterfaceFixture::clearToasts() {
    // Every notification lives 5 s on the clock.
    m_clock.advance(5000);
}

// The frame stays in front of the camera until the next call; an empty text puts a null image
// there.
void InterfaceFixture::showQrToCamera(const QString& text) {
    m_camera.frame =
        text.isEmpty() ? QImage() : symbolFrame(ZXing::BarcodeFormat::QRCode, text.toStdString(), 300, 300);
}

void InterfaceFixture::setBackOfficeReachable(bool reachable) {
    m_backend->reachable = reachable;
}

void InterfaceFixture::forgetTerminals() {
    if (m_backend->shop)
        m_backend->shop->forgetTerminals();
}

void InterfaceFixture::holdNextAnswer() {
    m_backend->scripted.hang();
}

// Zero under Fakes, where there is no shop to count.
int InterfaceFixture::backOfficeSales() const {
    return m_backend->shop ? m_backend->shop->salesCount() : 0;
}

// Needs the pdftotext program on the path. The final "-" sends the text to standard output and
// -layout keeps the receipt's columns side by side. If the program cannot start, the result is
// empty.
QString InterfaceFixture::printedText() const {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), m_backend->pdfPath, QStringLiteral("-")});
    pdftotext.waitForFinished(10000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

QString InterfaceFixture::printedPageSize() const {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {m_backend->pdfPath});
    pdfinfo.waitForFinished(10000);
    // simplified() turns the padding after the label into single spaces, so a test can compare the
    // whole line. Without such a line the result is empty.
    for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Page size:")))
            return line.simplified();
    return {};
}

// The answer is queued before load_stock() sends the request that takes it. The text goes into the
// envelope unparsed, so "[]" becomes {"success":true,"data":[]} and broken JSON stays broken.
void InterfaceFixture::serveCatalogue(const QString& productsJson) {
    m_backend->scripted.answer(200, QByteArrayLiteral(R"({"success":true,"data":)") + productsJson.toUtf8() +
                                        QByteArrayLiteral("}"));
    m_app->load_stock();
}

void InterfaceFixture::restoreCatalogue() {
    serveCatalogue(QString::fromUtf8(Catalogue));
}

// The listener is made on the first call and kept, so later calls return the same address. No port
// is named, so the system picks a free one.
QString InterfaceFixture::trapUrl() {
    Backend& b = *m_backend;
    if (!b.trap) {
        b.trap = std::make_unique<QTcpServer>();
        b.trap->listen(QHostAddress::LocalHost);
        connect(b.trap.get(), &QTcpServer::newConnection, this, [&b] {
            // One signal may stand for several waiting connections, so all of them are taken. Each
            // counts as soon as it connects, whatever it would have asked for, and is closed
            // without a reply.
            while (QTcpSocket* socket = b.trap->nextPendingConnection()) {
                ++b.trapVisits;
                socket->close();
                socket->deleteLater();
            }
        });
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(b.trap->serverPort());
}

// Connections are counted from the event loop, so let it run before relying on a zero.
int InterfaceFixture::trapVisits() const {
    return m_backend->trapVisits;
}

// Calls the store directly, with no request sent, so it works the same in both modes.
void InterfaceFixture::rejectSession() {
    m_app->authStore()->unauthorized("/auth/verify");
}

// The PIN's message is filed under "password", the field that carries the PIN in a sign-in.
void InterfaceFixture::refuseSignIn(const QString& general, const QString& pin) {
    m_app->signIn()->setErrors(QVariantMap{{QStringLiteral("password"), QStringList{pin}}}, general);
}

// Call it before the engine loads its QML, which looks up `fixture` and the import path. The
// engine does not take ownership of the fixture.
void InterfaceFixture::exposeTo(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("fixture"), this);
}

} // namespace tillora::testing
