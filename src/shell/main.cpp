#include "CompiledFonts.h"
#include "KeyEventFilter.h"
#include "app/CustomerDisplaySetting.h"
#include "app/PosApp.h"
#include "app/StorageHealth.h"
#include "platform/DataFolderCheck.h"
#include "platform/DataLocation.h"
#include "platform/EscPosPrinter.h"
#include "platform/HelperReceiptPrinter.h"
#include "platform/ProcessHardening.h"
#include "platform/ProtectedLocalStore.h"
#include "platform/QtCameraSource.h"
#include "platform/QtHttpTransport.h"
#include "platform/QtKeychainSecretStore.h"
#include "platform/QtReachability.h"
#include "platform/QtTonePlayer.h"
#include "platform/QuitOnSignals.h"
#include "platform/SodiumCredentialVault.h"
#include "platform/SqliteLocalStore.h"
#include "platform/StorePresence.h"
#include "platform/StoreSalvageReport.h"
#include "platform/SystemClock.h"
#include "platform/SystemRandom.h"
#include "platform/VaultKeySource.h"
#include "platform/ZXingDecoding.h"
#include "scanning/CodeScanner.h"
#include "scanning/ScaleLabels.h"
#include "selling/ReceiptHeader.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <sodium.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

QIcon windowIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 256})
        icon.addFile(QStringLiteral(":/tillora/icons/tillora-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Qt aborts without a word of ours when it finds no display; say it first.
void requireDisplay() {
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        throw std::runtime_error(
            "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)");
#endif
}

// Everything in the data folder that is opened: each must be this user's own file.
std::vector<std::string> filesInDataFolder(const std::filesystem::path& storeFile,
                                           const std::filesystem::path& keyFile) {
    const std::string store = storeFile.filename().string();
    const std::string key = keyFile.filename().string();
    return {store,
            store + "-wal",
            store + "-shm",
            tillora::storePresenceMarker(storeFile).filename().string(),
            key,
            tillora::secretStoreMarker(keyFile).filename().string()};
}

// For start-up measurements (TILLORA_EXIT_AFTER_FIRST_FRAME set): once the first frame is on
// screen, prints how long it took and the resident memory, and quits.
void exitAfterFirstFrame(QQuickWindow& window, const QElapsedTimer& sinceStart) {
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [once, &sinceStart] {
            long residentKb = 0;
            if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, status))
                    if (std::sscanf(line, "VmRSS: %ld kB", &residentKb) == 1)
                        break;
                std::fclose(status);
            }
            std::printf("first frame after %lld ms, resident %ld kB\n",
                        static_cast<long long>(sinceStart.elapsed()), residentKb);
            std::fflush(stdout);
            QObject::disconnect(*once);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

// Runs `work` once the first frame is on screen, so that start-up work the first screen does not
// show waits for it; or after a second, for a window that is never drawn (started minimised).
void afterFirstFrame(QQuickWindow& window, QObject& owner, std::function<void()> work) {
    struct Pending {
        std::function<void()> work;
        QMetaObject::Connection frames;
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(work), {}});
    const auto runOnce = [pending] {
        QObject::disconnect(pending->frames);
        // Frames swapped before the first call ran queued more calls: only the first one works.
        if (auto run = std::exchange(pending->work, nullptr))
            run();
    };
    pending->frames =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &owner, runOnce, Qt::QueuedConnection);
    QTimer::singleShot(1000, &owner, runOnce);
}

// Reads the whole store file on a worker thread. Damage found here is recorded for the next
// start, which sets the file aside and carries over what still reads.
void checkStoreInBackground(tillora::SqliteLocalStore& store, tillora::StorageHealth& health,
                            QObject& owner) {
    auto* watcher = new QFutureWatcher<bool>(&owner);
    QObject::connect(watcher, &QFutureWatcher<bool>::finished, &owner, [watcher, &store, &health] {
        watcher->deleteLater();
        // The check read the file from its own start: a big write it kept from emptying the log
        // is emptied now, not at the next write.
        store.checkpointBigLog();
        if (watcher->result())
            return;
        const bool recorded = store.markDamaged();
        health.addWarning(
            recorded ? QStringLiteral("This terminal's storage is damaged. Close Tillora and start it "
                                      "again: it keeps the damaged file and carries over everything "
                                      "that still reads.")
                     : QStringLiteral("This terminal's storage is damaged and could not be marked for "
                                      "recovery. Report this to the back office."));
    });
    watcher->setFuture(
        QtConcurrent::run([file = store.file()] { return tillora::SqliteLocalStore::checkWhole(file); }));
}

// A till that starts before the desktop's secret store gets a few seconds for it to answer.
tillora::VaultKeyOutcome obtainKeyPatiently(const tillora::VaultKeyRequest& request) {
    constexpr int Attempts = 10;
    for (int attempt = 1;; ++attempt) {
        auto outcome = tillora::obtainVaultKey(request);
        if (!outcome.waitForSecretStore || attempt == Attempts)
            return outcome;
        QThread::sleep(1);
    }
}

void reportKeyPlace(const tillora::VaultKeyOutcome& outcome, const std::filesystem::path& keyFile) {
    if (!outcome.key)
        std::fprintf(stderr, "Credential key: not available (%s)\n", outcome.error.c_str());
    else if (outcome.key->place == tillora::VaultKey::Place::SecretStore)
        std::fprintf(stderr, "Credential key: in the desktop's secret store\n");
    else
        std::fprintf(stderr, "Credential key: in %s (%s)\n", keyFile.string().c_str(),
                     outcome.key->why.c_str());
}

// Without its key the terminal keeps what is stored in the clear (the queue, baskets, the
// catalogue) and asks the secret store again every half minute; the session read at start-up is
// read again by the next start.
void awaitKey(const tillora::VaultKeyRequest& request, tillora::SodiumCredentialVault& vault,
              tillora::StorageHealth& health, QObject& owner, const std::string& why) {
    health.addWarning(QStringLiteral("The credential store is not available (%1): this terminal's sign-in "
                                     "cannot be read. Sales, baskets and the catalogue are kept. Tillora "
                                     "asks again every 30 seconds.")
                          .arg(QString::fromStdString(why)));
    auto* retry = new QTimer(&owner);
    retry->setInterval(std::chrono::seconds(30));
    QObject::connect(retry, &QTimer::timeout, &owner, [retry, request, &vault, &health] {
        const auto outcome = tillora::obtainVaultKey(request);
        if (!outcome.key)
            return;
        retry->stop();
        vault.giveKey(outcome.key->key);
        health.addWarning(QStringLiteral("The credential store answers again. Close Tillora and start it "
                                         "again to sign in."));
    });
    retry->start();
}

// The customer's window, full screen on the screen the setting names. A screen that is not there
// today (a display unplugged) leaves the till as it is, with a line saying why.
std::unique_ptr<QQuickWindow> openCustomerDisplay(QQmlApplicationEngine& engine, QQuickWindow& till,
                                                  int screenNumber) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screenNumber > screens.size()) {
        std::fprintf(
            stderr,
            "TILLORA_CUSTOMER_DISPLAY names screen %d, but this desktop has %lld: the customer display "
            "stays closed\n",
            screenNumber, static_cast<long long>(screens.size()));
        return nullptr;
    }
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tillora/CustomerDisplay.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window) {
        std::fprintf(stderr, "The customer display could not be created\n");
        return nullptr;
    }
    QScreen* screen = screens.at(screenNumber - 1);
    window->setScreen(screen);
    window->setGeometry(screen->geometry());
    // Shown without being activated: the keyboard stays with the cashier's window.
    window->setWindowStates(Qt::WindowFullScreen);
    window->setVisible(true);
    // Two windows: closing the cashier's still ends the terminal, as it does alone.
    QObject::connect(&till, &QWindow::visibleChanged, qApp, [](bool visible) {
        if (!visible)
            QCoreApplication::quit();
    });
    return window;
}

// glibc gives each thread that allocates an arena of its own, and what that thread leaves there
// stays in it: the QML loader's, the network's and the pool's threads held about 2 MB more, idle,
// than with one arena. A till's few threads share one; each thread's small-block cache still
// spares it the arena's lock.
void shareMallocArenas() {
#if defined(__GLIBC__)
    (void)mallopt(M_ARENA_MAX, 1);
#endif
}

int run(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    shareMallocArenas();
    if (!tillora::keepMemoryPrivate())
        std::fprintf(stderr, "This system would not keep Tillora out of core dumps\n");
    tillora::keepNewFilesPrivate();
    requireDisplay();
    // No widgets: the print dialog of a shop without a default printer opens in the printing helper.
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("com.tillora.pointofsale"));
    // No display name: Qt would append it to the window's title.
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tillora.pointofsale"));
    QGuiApplication::setWindowIcon(windowIcon());
    tillora::loadCompiledFonts();

    const std::filesystem::path dataDir = tillora::dataDirectory();
    const std::filesystem::path storeFile = dataDir / "tillora.sqlite3";
    const std::filesystem::path keyFile = dataDir / "credentials.key";
    if (const auto refusal =
            tillora::claimDataFolder(dataDir, filesInDataFolder(storeFile, keyFile), ::geteuid()))
        throw std::runtime_error(tillora::refusalMessage(*refusal));
    const tillora::StoreAbsence absence = tillora::storeAbsence(storeFile);
    const std::string stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    auto opened = tillora::SqliteLocalStore::open(storeFile, stamp);
    if (!opened.store)
        throw std::runtime_error("cannot open the local store in " + dataDir.string() + ": " + opened.error);
    if (!opened.setAside.empty())
        std::fprintf(stderr, "The local store could not be read and was set aside as %s\n",
                     opened.setAside.string().c_str());
    const std::string absenceReport = tillora::storeAbsenceReport(absence, storeFile);
    if (!absenceReport.empty())
        std::fprintf(stderr, "%s\n", absenceReport.c_str());
    if (!opened.readOnly && !tillora::rememberStore(storeFile))
        std::fprintf(stderr, "Could not write %s: a store lost later would not be noticed\n",
                     tillora::storePresenceMarker(storeFile).string().c_str());
    tillora::QtKeychainSecretStore secrets(QGuiApplication::applicationName());
    auto vault = tillora::SodiumCredentialVault::withoutKey();
    if (!vault)
        throw std::runtime_error("libsodium could not be initialised");
    tillora::ProtectedLocalStore storage(*opened.store, *vault);
    const tillora::VaultKeyRequest keyRequest{&secrets, "credential-key " + dataDir.string(), keyFile,
                                              storage.holdsSealedValues()};
    tillora::VaultKeyOutcome vaultKey = obtainKeyPatiently(keyRequest);
    if (!vaultKey.key && !vaultKey.waitForSecretStore)
        throw std::runtime_error(vaultKey.error);
    if (vaultKey.key) {
        vault->giveKey(vaultKey.key->key);
        sodium_memzero(vaultKey.key->key.data(), vaultKey.key->key.size());
    }
    reportKeyPlace(vaultKey, keyRequest.keyFile);
    const std::filesystem::path damagedKey = vaultKey.key ? vaultKey.key->setAside : std::filesystem::path();
    tillora::SystemClock clock;
    tillora::SystemRandom random;
    tillora::QtReachability reachability;
    QString caError;
    tillora::QtHttpTransport transport(qEnvironmentVariable("TILLORA_CA_FILE"), &caError);
    if (!caError.isEmpty())
        throw std::runtime_error(caError.toStdString());
    const QString baseUrl =
        qEnvironmentVariable("TILLORA_API_URL", QStringLiteral("https://api.ledgerline.example/api"));
    if (const QString problem = tillora::QtHttpTransport::baseUrlProblem(baseUrl); !problem.isEmpty())
        throw std::runtime_error(("the setting TILLORA_API_URL " + problem).toStdString());
    const auto printerSetting = tillora::parsePrinterSetting(qEnvironmentVariable("TILLORA_PRINTER"));
    if (!printerSetting.setting)
        throw std::runtime_error(("the setting TILLORA_PRINTER " + printerSetting.problem).toStdString());
    const auto scaleLabels = tillora::parseScaleLabels(qgetenv("TILLORA_SCALE_LABELS").toStdString());
    if (!scaleLabels.problem.empty())
        throw std::runtime_error("the setting TILLORA_SCALE_LABELS: " + scaleLabels.problem);
    const auto receiptHeader =
        tillora::parseReceiptHeaderSetting(qEnvironmentVariable("TILLORA_RECEIPT_HEADER"));
    if (!receiptHeader.problem.isEmpty())
        throw std::runtime_error(
            ("the setting TILLORA_RECEIPT_HEADER: " + receiptHeader.problem).toStdString());
    const QString paymentQr = qEnvironmentVariable("TILLORA_PAYMENT_QR");
    if (!paymentQr.isEmpty() && !tillora::PosApp::fitsPaymentQr(paymentQr))
        throw std::runtime_error("the setting TILLORA_PAYMENT_QR is longer than a QR code holds");
    const auto customerDisplay =
        tillora::parseCustomerDisplaySetting(qEnvironmentVariable("TILLORA_CUSTOMER_DISPLAY"));
    if (!customerDisplay.problem.isEmpty())
        throw std::runtime_error(
            ("the setting TILLORA_CUSTOMER_DISPLAY " + customerDisplay.problem).toStdString());
    const QString floatRequired = qEnvironmentVariable("TILLORA_FLOAT_REQUIRED");
    if (!floatRequired.isEmpty() && floatRequired != QLatin1String("0") &&
        floatRequired != QLatin1String("1"))
        throw std::runtime_error(
            "the setting TILLORA_FLOAT_REQUIRED must be 1 (the cashier types the opening "
            "float) or 0 (an empty float is no float)");

    tillora::QtTonePlayer tones;
    tillora::QtCameraSource camera;
    tillora::ZXingBarcodeDecoder decoder;
    tillora::ThreadedVerifierHashing verifierHashing;
    tillora::PosApp app(
        {clock, storage, reachability, random, transport, tones, camera, decoder, baseUrl, verifierHashing});
    tillora::HelperReceiptPrinter systemPrinter(
        tillora::HelperReceiptPrinter::findHelper(QCoreApplication::applicationDirPath()),
        qEnvironmentVariable("TILLORA_PRINT_PDF"));
    std::optional<tillora::EscPosPrinter> escPosPrinter;
    if (printerSetting.setting->isEscPos()) {
        escPosPrinter.emplace(*printerSetting.setting);
        app.setReceiptPrinter(&*escPosPrinter);
        app.setCashDrawer(&*escPosPrinter);
    } else {
        app.setReceiptPrinter(&systemPrinter);
    }
    app.codes()->setScaleLayouts(scaleLabels.layouts);
    app.shiftDesk()->setFloatRequired(floatRequired == QLatin1String("1"));
    app.setReceiptHeaderLines(receiptHeader.lines);
    app.setPaymentQr(paymentQr);
    qmlRegisterSingletonInstance("Tillora.App", 1, 0, "PosApp", &app);
    app.init();
    if (!opened.setAside.empty())
        app.storageHealth()->addWarning(QString::fromStdString(tillora::salvageReport(opened)));
    if (!absenceReport.empty())
        app.storageHealth()->addWarning(QString::fromStdString(absenceReport));
    if (!vaultKey.key)
        awaitKey(keyRequest, *vault, *app.storageHealth(), app, vaultKey.error);
    if (!damagedKey.empty())
        app.storageHealth()->addWarning(
            QStringLiteral("This terminal's credential key was damaged and has been replaced (the old one "
                           "was kept as %1). The terminal must be paired again.")
                .arg(QString::fromStdString(damagedKey.filename().string())));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tillora/Main.qml")));
    if (engine.rootObjects().isEmpty())
        throw std::runtime_error("the interface could not be created");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        throw std::runtime_error("the interface has no window");
    // The camera blocks hand their picture surfaces to the camera.
    window->setProperty("cameraDevice", QVariant::fromValue<QObject*>(&camera));
    tillora::KeyEventFilter keys(app);
    window->installEventFilter(&keys);
    // The catalogue fetch and the store check start once the window shows; the cameras are listed
    // when the camera is first wanted.
    afterFirstFrame(*window, app, [&app, &opened] {
        app.load_stock();
        checkStoreInBackground(*opened.store, *app.storageHealth(), app);
    });
    const std::unique_ptr<QQuickWindow> customerWindow =
        customerDisplay.screen ? openCustomerDisplay(engine, *window, *customerDisplay.screen) : nullptr;
    if (!qEnvironmentVariableIsEmpty("TILLORA_EXIT_AFTER_FIRST_FRAME"))
        exitAfterFirstFrame(*window, sinceStart);
    // From here on a desktop shutdown's SIGTERM ends the terminal as closing its window does.
    // (Before, while the start-up is still in its own waits, a signal ends it at once, as it
    // always did: the store's transactions keep it whole either way.)
    const tillora::QuitOnSignals quitOnSignals;
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Running the application failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Running the application failed: unknown error\n");
    }
    return 1;
}
