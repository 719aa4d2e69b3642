// A terminal that only sells: started, killed at random moments and started again by the
// no-sale-lost test. It rings up sales against the back office named on its command line and
// journals each sale before it is confirmed and once its receipt is shown.
//   sale_driver DATA_DIR BASE_URL CA_FILE JOURNAL SEED SALES [drain | queue]
// `drain` synchronises until the queue is empty; `queue` puts SALES sales straight into the queue
// (as a long time offline would have) and stops.
#include "app/PosApp.h"
#include "backoffice/SaleCodec.h"
#include "platform/ProtectedLocalStore.h"
#include "platform/QtHttpTransport.h"
#include "platform/SodiumCredentialVault.h"
#include "platform/SqliteLocalStore.h"
#include "platform/SystemClock.h"
#include "platform/SystemRandom.h"
#include "platform/TonePlayer.h"
#include "support/FakeCamera.h"
#include "support/FakeReachability.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

using namespace tillora;

namespace {

// How long the terminal's timers run, as a fraction of their length: a hundred times sooner (the
// 15-second post limit becomes 150 ms), or, with TILLORA_DRIVER_PATIENCE=N, N times longer, so
// that a machine busy with other tests and sanitizers never turns a slow answer into a time-out.
struct Pace {
    qint64 times = 1;
    qint64 over = 100;
};

Pace pace() {
    const int patience = qEnvironmentVariableIntValue("TILLORA_DRIVER_PATIENCE");
    return patience > 0 ? Pace{patience, 1} : Pace{};
}

class PacedClock final : public Clock {
public:
    [[nodiscard]] qint64 nowMs() const override { return m_clock.nowMs(); }
    [[nodiscard]] qint64 monotonicMs() const override { return m_clock.monotonicMs(); }
    TimerId startTimer(qint64 delayMs, std::function<void()> callback) override {
        return m_clock.startTimer(delayMs * m_pace.times / m_pace.over, std::move(callback));
    }
    void cancelTimer(TimerId id) override { m_clock.cancelTimer(id); }

private:
    SystemClock m_clock;
    Pace m_pace = pace();
};

void journal(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0)
        std::abort();
}

// `ms` real milliseconds on the paced clock.
QCoro::Task<> waitMs(Clock& clock, qint64 ms) {
    const Pace paced = pace();
    co_await clock.sleep(std::max<qint64>(1, ms * paced.over / paced.times));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 7)
        return 2;
    const std::filesystem::path dataDir = argv[1];
    const QString baseUrl = QString::fromLocal8Bit(argv[2]);
    const QString caFile = QString::fromLocal8Bit(argv[3]);
    const int journalFd = ::open(argv[4], O_WRONLY | O_APPEND | O_CREAT, 0600);
    std::mt19937 pick(static_cast<unsigned>(std::stoul(argv[5])));
    const int sales = std::stoi(argv[6]);
    const std::string mode = argc > 7 ? argv[7] : "";
    const bool drain = mode == "drain";

    auto opened = SqliteLocalStore::open(dataDir / "tillora.sqlite3", "driver");
    std::string error;
    auto vault = SodiumCredentialVault::open(dataDir / "credentials.key", error);
    if (!opened.store || !vault)
        return 3;
    ProtectedLocalStore storage(*opened.store, *vault);
    PacedClock clock;
    SystemRandom random;
    testing::FakeReachability reachability;
    QtHttpTransport transport(caFile);
    SilentTonePlayer tones;
    tillora::testing::FakeCameraSource camera;
    tillora::testing::InlineZXingDecoder decoder;
    ThreadedVerifierHashing hashing;
    PosApp app({clock, storage, reachability, random, transport, tones, camera, decoder, baseUrl, hashing});
    app.init();

    AuthStore& auth = *app.authStore();
    if (!auth.isPaired()) {
        QCoro::waitFor(
            app.session()->requestActivationTask(ScanCode{"PAIR-KILL", "#PAIR-KILL", std::nullopt}));
        QCoro::waitFor(app.session()->activateTask());
        app.session()->set_device_branche(0);
        app.session()->set_device_store(0);
        app.session()->set_device_user(0);
    }
    // A run killed mid sign-in starts locked, as a terminal after a power cut does.
    if (!app.sessionIsOpen()) {
        app.signIn()->setEmail(QStringLiteral("ada@tillora.test"));
        app.signIn()->setPassword(QStringLiteral("1234"));
        QCoro::waitFor(app.session()->submitLoginTask());
    }
    QCoro::waitFor(app.loadStockTask());
    // The test times most of its kills from here, so that a slow start still leaves sales to kill.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);

    if (mode == "queue") {
        for (int sale = 0; sale < sales; ++sale) {
            const std::string id = "queued-" + std::to_string(sale);
            if (!app.pendingSales()->add_pending(
                    *saleFromJson(Json{{"transaction_id", id},
                                       {"customer_name", "m-" + id},
                                       {"payment_method", "cash"},
                                       {"total", 5},
                                       {"products", Json::array({Json{{"id", 1}, {"quantity", 1}}})}})))
                return 5;
            journal(journalFd, "rungup " + id);
            journal(journalFd, "confirm " + id);
            journal(journalFd, "marker " + id + " m-" + id);
        }
        return 0;
    }
    if (drain) {
        // The queue's own worker may be in a run already; a run asked for meanwhile is no run.
        const auto settle = [&app] {
            while (app.pendingSales()->isRunning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        };
        for (int run = 0; run < 20 && app.pendingSales()->count() > 0; ++run) {
            settle();
            QCoro::waitFor(app.pendingSales()->sync_pending_sales());
        }
        settle();
        return app.pendingSales()->count() == 0 ? 0 : 4;
    }

    Baskets& baskets = *app.baskets();
    Checkout& checkout = *app.checkout();
    QObject::connect(&checkout, &Checkout::saleRungUp,
                     [journalFd](const QString& id) { journal(journalFd, "rungup " + id.toStdString()); });
    for (int sale = 0; sale < sales; ++sale) {
        const int lines = 1 + static_cast<int>(pick() % 3);
        for (int i = 0; i < lines; ++i)
            baskets.addToCart(static_cast<int>(pick() % app.catalog()->products().size()));
        if (baskets.lineCount() == 0)
            continue;
        const std::string id = baskets.activeCart().id;
        // A marker of this rung-up sale that travels in its body: a sale that reached the back
        // office twice, under whatever transaction id, shows up twice.
        const std::string marker = "m-" + std::to_string(std::stoul(argv[5])) + "-" + std::to_string(sale);
        baskets.setCustomerName(QString::fromStdString(marker));
        journal(journalFd, "marker " + id + " " + marker);
        checkout.openCheckout();
        checkout.setSelectedPayment(pick() % 2 ? QStringLiteral("cash") : QStringLiteral("card"));
        journal(journalFd, "confirm " + id);
        QCoro::waitFor(checkout.processCheckoutTask());
        journal(journalFd, "receipt " + id);
        QCoro::waitFor(waitMs(clock, 13)); // the success popup, then the basket takes a new id
        if (pick() % 4 == 0)
            QCoro::waitFor(app.pendingSales()->sync_pending_sales());
    }
    return 0;
}
