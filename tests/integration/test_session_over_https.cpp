/*
 * Takes one terminal through its session life against a back-office double over real HTTPS:
 * pairing, activation, sign-in, restart, unlocking with and without the back office, and sign-out.
 * Each TerminalRun builds the app over the same temporary folder, so what one run stores is what
 * the next one starts from. The server and its shop stay up across the runs and record the
 * requests, which the test reads back to check tokens and targets. The steps build on one another
 * and cannot be reordered.
 */
#include "CertificateAuthority.h"
#include "DemoShop.h"
#include "DoubleServer.h"
#include "app/PosApp.h"
#include "platform/ProtectedLocalStore.h"
#include "platform/QtHttpTransport.h"
#include "platform/SodiumCredentialVault.h"
#include "platform/SqliteLocalStore.h"
#include "platform/SystemClock.h"
#include "platform/SystemRandom.h"
#include "platform/TonePlayer.h"
#include "support/FakeCamera.h"
#include "support/FakeReachability.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::backofficedouble;

namespace {

// One start of the terminal over a real store and real HTTPS; a second start reopens the same files.
struct TerminalRun {
    // Members are destroyed in reverse order: app goes first, while the ports it was given still
    // exist, and storage goes before the vault and the SQLite store it was built over.
    std::unique_ptr<SqliteLocalStore> sqlite;
    std::unique_ptr<SodiumCredentialVault> vault;
    std::unique_ptr<ProtectedLocalStore> storage;
    SystemClock clock;
    SystemRandom random;
    tillora::testing::FakeReachability reachability;
    std::unique_ptr<QtHttpTransport> transport;
    SilentTonePlayer tones;
    tillora::testing::FakeCameraSource camera;
    tillora::testing::InlineZXingDecoder decoder;
    ThreadedVerifierHashing hashing; // the terminal's own: sign-ins wait for a worker thread
    std::unique_ptr<PosApp> app;

    // The file names are fixed, so passing the same dir again is what makes a later run a restart.
    TerminalRun(const tillora::testing::TempDir& dir, const QString& baseUrl, const QString& caFile) {
        sqlite = std::move(SqliteLocalStore::open(dir.file("tillora.sqlite3"), "t").store);
        std::string error;
        vault = SodiumCredentialVault::open(dir.file("credentials.key"), error);
        storage = std::make_unique<ProtectedLocalStore>(*sqlite, *vault);
        transport = std::make_unique<QtHttpTransport>(caFile);
        app = std::make_unique<PosApp>(PosApp::Ports{clock, *storage, reachability, random, *transport, tones,
                                                     camera, decoder, baseUrl, hashing});
        // The tests read isPaired() and isAuthenticated() right after construction, so init() has
        // to have restored the stored session by the time it returns.
        app->init();
    }
    // A terminal is closed once the catalogue fetch that sign-in started has been answered, so
    // that no request outlives the run.
    ~TerminalRun() {
        // This body runs before any member is destroyed, so app and transport can still take the
        // answer. With no fetch under way the loop ends at once; after 10 s the run is torn down
        // regardless.
        QDeadlineTimer deadline(10000);
        while (app->catalog()->isLoadingCatalog() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    SessionFlow& session() { return *app->session(); }
    AuthStore& auth() { return *app->authStore(); }
};

} // namespace

TEST(SessionOverHttps, PairActivateChoosePinRestartAndSignOut) {
    const ServerCertificates certificates = makeServerCertificates();
    QTemporaryFile ca;
    ASSERT_TRUE(ca.open());
    ca.write(certificates.caCertificatePem);
    // The transport is given the file's name, so the bytes must have left this object's buffer
    // before a run starts.
    ca.flush();
    DoubleServer server(certificates.serverCertificatePem, certificates.serverKeyPem);
    ASSERT_TRUE(server.listen());
    DemoShop shop("PAIR-FLOW", "");
    // Answers the requests that no script() entry takes; the 401 scripted further down goes ahead
    // of it once.
    server.setFallback([&shop](const RecordedRequest& request) { return shop.handle(request); });
    tillora::testing::TempDir dir;

    {
        TerminalRun run(dir, server.baseUrl(), ca.fileName());
        EXPECT_FALSE(run.auth().isPaired());
        // waitFor() runs the event loop until the task has finished, so the checks after it see
        // settled state.
        QCoro::waitFor(
            run.session().requestActivationTask(ScanCode{"PAIR-FLOW", "#PAIR-FLOW", std::nullopt}));
        ASSERT_TRUE(run.auth().isPaired());
        QCoro::waitFor(run.session().activateTask());
        ASSERT_EQ(run.auth().branches().size(), 2u);
        // Positions count from zero: the first branch, then the second store, then the second
        // member of staff.
        run.session().set_device_branche(0);
        run.session().set_device_store(1);
        run.session().set_device_user(1); // Bayo, PIN 2468
        // The pad entry holds three digits while the password field carries all four. The sign-in
        // goes out through submitLoginTask(), whose task the test can wait on.
        run.app->signIn()->setPinEntry(QStringLiteral("246"));
        run.app->signIn()->setPassword(QStringLiteral("2468"));
        run.app->signIn()->setEmail(QStringLiteral("bayo@tillora.test"));
        QCoro::waitFor(run.session().submitLoginTask());
        EXPECT_EQ(run.auth().sessionStatus(), "authenticated");
        EXPECT_TRUE(run.app->isAuthenticated());
        EXPECT_EQ(run.app->notifications()->toasts().back().message, "Welcome back, Bayo Adeyemi");
        // Has to come before the event loop runs again: the catalogue fetch that sign-in starts
        // would then become the last request recorded.
        EXPECT_EQ(server.requests().back().header("Authorization"), "") << "the sign-in had no session yet";
    }
    {
        // The first run ended with its block, so its store and vault are closed before the same
        // files are opened again.
        TerminalRun restarted(dir, server.baseUrl(), ca.fileName());
        EXPECT_TRUE(restarted.app->isAuthenticated()) << "a stored, unlocked session opens directly";
        EXPECT_EQ(restarted.auth().staff().name, "Bayo Adeyemi");
        QCoro::waitFor(restarted.session().triggerManualVerificationTask());
        EXPECT_EQ(restarted.app->notifications()->toasts().back().title, "Token Verified");
        // This run has not signed in itself, so the token can only have come from the store.
        EXPECT_TRUE(server.requests().back().header("Authorization").startsWith("Bearer sess_"));

        // Each unlock signs in afresh; the session it replaces ends, so the account lists one.
        const std::string before = *restarted.auth().token();
        restarted.session().lockTerminal();
        restarted.app->signIn()->setEmail(QStringLiteral("bayo@tillora.test"));
        restarted.app->signIn()->setPassword(QStringLiteral("2468"));
        QCoro::waitFor(restarted.session().submitLoginTask());
        ASSERT_TRUE(restarted.app->isAuthenticated());
        ASSERT_NE(*restarted.auth().token(), before);
        // Matches the old token as well as the target, so a logout of some other session does not
        // count.
        const auto endedBefore = [&server, &before] {
            for (const RecordedRequest& request : server.requests())
                if (request.target == "/api/logout" &&
                    request.header("Authorization").toStdString() == "Bearer " + before)
                    return true;
            return false;
        };
        // The logout of the replaced session is not awaited by submitLoginTask(), so it is polled
        // for here. Counting the devices earlier could still find the old session listed.
        QDeadlineTimer deadline(10000);
        while (!endedBefore() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoro::waitFor(restarted.session().openDevicesModalTask());
        EXPECT_EQ(restarted.app->deviceSessions()->devices().size(), 1u)
            << restarted.app->deviceSessions()->devicesList().size();

        // The back office goes away while the shop's link stays up: the lane still unlocks on
        // its PIN. Back again, its 401 is an answer and unlocks nothing.
        const auto unlock = [&restarted] {
            // The PIN is the right one each time, so the result depends on how the back office
            // answers, or fails to.
            restarted.session().lockTerminal();
            restarted.app->signIn()->setEmail(QStringLiteral("bayo@tillora.test"));
            restarted.app->signIn()->setPassword(QStringLiteral("2468"));
            QCoro::waitFor(restarted.session().submitLoginTask());
            return restarted.app->isAuthenticated();
        };
        server.stopListening();
        EXPECT_TRUE(unlock()) << "unlocked offline while connections are refused";
        // The test never touches the reachability fake; it is the refused connection that turns
        // this false.
        EXPECT_FALSE(restarted.auth().isOnline());
        // The run keeps the base URL it was built with, so the server has to come back at the same
        // address.
        ASSERT_TRUE(server.listenAgain()) << server.error().toStdString();
        QCoro::waitFor(restarted.session().triggerManualVerificationTask());
        EXPECT_TRUE(restarted.auth().isOnline()) << "any answer says it is back";
        // The count of 1 limits the refusal to one sign-in; the unlock after it reaches the shop
        // again and succeeds, which the sign-out below needs.
        server.script("POST", "/auth/login", Answer::json(401, R"({"message":"Invalid credentials"})"), 1);
        EXPECT_FALSE(unlock()) << "a refusal never falls back to the PIN";
        ASSERT_TRUE(unlock());

        // Written straight to the store, past the app, for the next start to read as one queued
        // sale.
        ASSERT_TRUE(restarted.storage->write("pending_sales", R"([{"transaction_id":"cart-9"}])"));
        QCoro::waitFor(restarted.session().logoutCurrentTerminalTask());
        EXPECT_EQ(restarted.auth().sessionStatus(), "logged_out");
        EXPECT_EQ(server.requests().back().target, "/api/logout");
    }
    // Declared after the server, the CA file and the folder, so it is closed before they go.
    TerminalRun afterSignOut(dir, server.baseUrl(), ca.fileName());
    EXPECT_FALSE(afterSignOut.auth().isPaired()) << "the next start pairs again";
    EXPECT_EQ(afterSignOut.auth().staff().name, "Bayo Adeyemi") << "the choices stay";
    EXPECT_EQ(afterSignOut.app->pendingSales()->count(), 1) << "the queue stays";
}

int main(int argc, char** argv) {
    // Qt's event loop and network classes need an application object, so it exists before the
    // first test runs.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
