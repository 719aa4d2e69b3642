#include "app/Notifications.h"
#include "app/SessionFlow.h"
#include "session/ActivationSteps.h"
#include "session/AuthStore.h"
#include "session/DeviceSessions.h"
#include "session/OfflineVerifier.h"
#include "session/SignInForm.h"
#include "session/VerifierHashing.h"
#include "support/FakeReachability.h"
#include "support/MemoryLocalStore.h"
#include "support/RecordingTonePlayer.h"
#include "support/ScriptedTransport.h"
#include "support/SequenceRandom.h"
#include "support/VirtualClock.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <sodium.h>

#include <functional>

using namespace tillora;
using namespace tillora::testing;

namespace {

// The device sessions as the dialog lists them.
Json listed(const std::vector<DeviceSession>& sessions) {
    // Parsing the stored text makes the comparison one of JSON values, so whitespace in the
    // expected literal does not matter.
    Json list = Json::array();
    for (const DeviceSession& session : sessions)
        list.push_back(Json::parse(session.whole.json));
    return list;
}

// The lowest cost libsodium accepts. Many tests sign in several times, and at the production cost
// each hash would dominate the run; OfflineVerifierCost covers the real cost separately.
const OfflineVerifier::Cost FastCost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};

// A verifier hash that ends when the test says: what a sign-in does while it waits for one.
class HeldVerifierHashing final : public VerifierHashing {
public:
    // Used as a gate, not to abort: cancelling it lets a suspended hash go on and deliver its real
    // result.
    Cancellation done;
    // Raised before the wait, so a test can tell a hash that was asked for and is pending from one
    // that was not requested.
    int started = 0;

    // The strings are taken by value because the coroutine suspends: its copies live in the
    // coroutine frame until the gate opens, whatever became of the caller's strings.
    QCoro::Task<std::optional<OfflineVerifier::Record>> make(std::string email, std::string password,
                                                             OfflineVerifier::Cost cost) override {
        ++started;
        co_await done.waitCancelled();
        // The real computation runs after the gate, so the record made here can be checked by
        // matches() like one from production code.
        co_return OfflineVerifier::make(email, password, cost);
    }
    QCoro::Task<bool> matches(OfflineVerifier::Record stored, std::string email,
                              std::string password) override {
        ++started;
        co_await done.waitCancelled();
        co_return OfflineVerifier::matches(stored, email, password);
    }
};

// Serves both as the signed-in user and as the chosen staff member. The scripted sign-in answers
// carry no name, so where a test sees the full name it came from this record.
constexpr const char* Ada = R"({"id":1,"name":"Ada Okafor","email":"ada@shop.test","client_id":9})";

// A terminal's session side on fakes: scripted back office, virtual clock, memory store.
struct Session {
    // The fakes are declared before the objects built on them. Members are destroyed in reverse
    // order, so the flow goes first, then the steps and the store, and the fakes outlive them.
    MemoryLocalStore storage;
    FakeReachability reachability;
    SequenceRandom random;
    VirtualClock clock;
    ScriptedTransport transport;
    RecordingTonePlayer tones;
    // Not owned, and read only by start(): a change takes effect when the store is next built.
    VerifierHashing* hashing = nullptr; // in place when none
    // The three counters stand in for the receivers of the signals connected in start(). They
    // belong to the fixture, so they keep counting across a second start().
    int onlineSyncs = 0;
    int catalogueReloads = 0;
    int pairingScans = 0;
    std::unique_ptr<AuthStore> store;
    std::unique_ptr<SignInForm> form;
    std::unique_ptr<DeviceSessions> devices;
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<ActivationSteps> steps;
    std::unique_ptr<SessionFlow> flow;

    // Builds the whole session side over whatever storage holds now. Called a second time it plays
    // a restart: the storage, the clock and the scripted answers carry over, while in-memory state
    // of the store and the form is lost.
    void start() {
        AuthStore::Options options;
        options.verifierCost = FastCost;
        options.hashing = hashing;
        // The /api in this base address is the prefix that shows up in the paths sentPaths()
        // returns, such as /api/auth/verify.
        store = std::make_unique<AuthStore>(AuthStore::Ports{storage, reachability, random, clock, transport,
                                                             QStringLiteral("https://bo.test/api")},
                                            options);
        form = std::make_unique<SignInForm>();
        devices = std::make_unique<DeviceSessions>();
        notifications = std::make_unique<Notifications>(clock);
        steps = std::make_unique<ActivationSteps>(*store);
        // Comes last because it is handed the objects made above, which stay owned by this
        // fixture.
        flow = std::make_unique<SessionFlow>(SessionFlow::Parts{
            *store, *steps, *form, *devices, *notifications, tones, clock, storage, random});
        // Connected after construction, so a signal emitted while the objects are being built
        // would not be counted. The connections end with their sender, which keeps a rebuilt store
        // from counting twice.
        QObject::connect(store.get(), &AuthStore::offlineSessionSynced, [this] { ++onlineSyncs; });
        QObject::connect(flow.get(), &SessionFlow::catalogueReloadRequested, [this] { ++catalogueReloads; });
        QObject::connect(flow.get(), &SessionFlow::pairingScanRequested, [this] { ++pairingScans; });
    }
    // Writes the rows of a signed-in terminal and has to run before start(). It leaves
    // terminal_token out, so tests that need a stored pairing add it themselves.
    void storeSession(bool locked = false) {
        storage.values["pos_auth_token"] = "tok";
        storage.values["pos_auth_user"] = Ada;
        storage.values["staff"] = Ada;
        // An open lock row names the token it was opened for: "false", a line break, then "tok",
        // matching the token row above. With no such row, a verified session comes up locked, as
        // NetworkReturnVerifiesOnlyWithAToken shows.
        storage.values["pos_is_locked"] = locked ? "true" : "false\ntok";
    }
    [[nodiscard]] QStringList toastTitles() const {
        QStringList titles;
        for (const auto& toast : notifications->toasts())
            titles.append(toast.title);
        return titles;
    }
    // Holds the paths in sending order without the host, so the last element is the latest
    // request.
    [[nodiscard]] std::vector<std::string> sentPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : transport.requests)
            paths.push_back(request.url.path().toStdString());
        return paths;
    }
    void signInOnline(const char* pin = "1234") {
        // Queued before the PIN is typed, because the fourth digit already sends the request.
        transport.answer(
            200, R"({"data":{"user":{"id":1,"email":"ada@shop.test"},"token":"fresh","abilities":null}})");
        // The PIN pad supplies only a password; the e-mail address for the sign-in comes from the
        // chosen staff member.
        store->chooseStaff(sessionRecordFromJson(Json::parse(Ada)));
        enterPin(pin);
    }
    // Feeds one key per character, as the pad does. Four digits submit by themselves; a shorter
    // PIN would stay in the entry unsent.
    void enterPin(const char* pin) {
        for (const QChar digit : QString::fromLatin1(pin))
            flow->pin_input(QString(digit));
    }
};

} // namespace

TEST(SessionStateMachine, EventsMoveSessionAndLockAsTabled) {
    struct Case {
        const char* name;
        // Chooses the lock row the session starts with, so a case can show either that a lock is
        // set or that it survives.
        bool storedLocked;
        std::function<void(Session&)> event;
        const char* status;
        bool locked;
        // The exact text expected in the lock row; nullopt means the row must be gone, which
        // differs from an empty one.
        std::optional<std::string> storedLock;
    };
    const Case cases[] = {
        {"lock", false, [](Session& s) { s.flow->lockTerminal(); }, "locked", true, "true"},
        {"unauthorized", false, [](Session& s) { s.store->handleUnauthorized(); }, "reauth_required", true,
         "true"},
        {"validAfterLock", true,
         [](Session& s) {
             // A valid answer from the back office proves the token, not the person at the
             // counter, so the lock stays. The task can be dropped because QCoro tasks start at
             // once and the scripted answer is ready, so it has finished before the checks run.
             s.transport.answer(200);
             (void)s.store->verifySession();
         },
         "locked", true, "true"},
        {"validAfterReauth", false,
         [](Session& s) {
             // Moves the session to reauth_required first. The valid answer that follows leads to
             // "locked" and not to "authenticated", so a PIN is still needed to get in.
             s.store->handleUnauthorized();
             s.transport.answer(200, R"({"status":"authenticated","success":false})");
             (void)s.store->verifySession();
         },
         "locked", true, "true"},
        {"signInLiftsLock", true, [](Session& s) { s.signInOnline(); }, "authenticated", false,
         "false\nfresh"},
        {"logout", true, [](Session& s) { s.flow->logoutCurrentTerminal(); }, "logged_out", false,
         std::nullopt},
        {"pairingAnswer", false,
         [](Session& s) {
             // Both fields are needed to count as an unpairing: success false together with the
             // status "pairing". It also signs the session out and removes the lock row.
             s.transport.answer(200, R"({"success":false,"status":"pairing"})");
             s.flow->activate_and_load_data();
         },
         "logged_out", false, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps rows, toasts and queued answers from leaking into the
        // next one.
        Session s;
        s.storeSession(c.storedLocked);
        s.start();
        c.event(s);
        EXPECT_EQ(s.store->sessionStatus(), c.status) << c.name;
        EXPECT_EQ(s.store->isLocked(), c.locked) << c.name;
        // Looked up with find() because operator[] would insert an empty row and hide the
        // difference between a missing and an empty lock.
        const auto stored = s.storage.values.find("pos_is_locked");
        EXPECT_EQ(stored == s.storage.values.end() ? std::nullopt
                                                   : std::optional<std::string>(stored->second),
                  c.storedLock)
            << c.name;
    }
}

TEST(SessionVerification, OutcomesAndTheirEffects) {
    struct Case {
        const char* name;
        std::function<void(ScriptedTransport&)> answer;
        // True means the session may go on, not that the back office confirmed it: a 500 or a
        // refused connection gives true with the sync status "offline".
        bool result;
        const char* syncStatus;
        const char* sessionStatus;
        // How often offlineSessionSynced must fire; it goes with a confirmed session and stays
        // silent when work merely continues offline.
        int syncCallbacks;
    };
    // An empty 200 confirms the session. A body with success false does not, unless its status
    // reads "authenticated", which then outweighs the flag. Of these answers the 401 is the one
    // that takes the session away.
    const Case cases[] = {
        {"plain200", [](ScriptedTransport& t) { t.answer(200); }, true, "synced", "authenticated", 1},
        {"authenticatedText",
         [](ScriptedTransport& t) { t.answer(200, R"({"status":"authenticated","success":false})"); }, true,
         "synced", "authenticated", 1},
        {"successFalse", [](ScriptedTransport& t) { t.answer(200, R"({"success":false})"); }, true, "offline",
         "authenticated", 0},
        {"rejected", [](ScriptedTransport& t) { t.answer(401); }, false, "reauth_required", "reauth_required",
         0},
        {"serverError", [](ScriptedTransport& t) { t.answer(500); }, true, "offline", "authenticated", 0},
        {"unreachable", [](ScriptedTransport& t) { t.fail(QStringLiteral("Connection refused")); }, true,
         "offline", "authenticated", 0},
    };
    const std::string queued = R"([{"transaction_id":"cart-1","total":4}])";
    for (const Case& c : cases) {
        Session s;
        s.storeSession();
        s.storage.values["pending_sales"] = queued;
        // Sales wait in two places, the pending_sales row and the import queue, so both are seeded
        // and both are checked after the answer.
        ASSERT_TRUE(s.storage.queueImport({{"cart-2", R"({"transaction_id":"cart-2"})", {}, 0}}, {}));
        s.start();
        c.answer(s.transport);
        // This is the free helper from the test support, not Session::start(). It runs the task
        // and keeps its result, so done() can be asked while the task may still be waiting.
        auto outcome = start(s.store->verifySession());
        // Has to be an ASSERT: the next line reads the value, which exists only once the task has
        // ended.
        ASSERT_TRUE(outcome->done()) << c.name;
        EXPECT_EQ(*outcome->value, c.result) << c.name;
        EXPECT_EQ(s.store->syncStatus(), c.syncStatus) << c.name;
        EXPECT_EQ(s.store->sessionStatus(), c.sessionStatus) << c.name;
        EXPECT_EQ(s.onlineSyncs, c.syncCallbacks) << c.name;
        EXPECT_EQ(s.storage.values["pending_sales"], queued)
            << c.name << ": the queued sales stay whatever the answer";
        EXPECT_EQ(s.storage.queued().size(), 1u) << c.name;
    }
}

TEST(SessionVerification, AnAnswerArrivingAfterSignOutIsIgnored) {
    Session s;
    s.storeSession();
    s.start();
    // The returned gate holds the answer back; cancelling it delivers the 200.
    const auto arrive = s.transport.answerLater(200);
    auto outcome = start(s.store->verifySession());
    // The session ends while its verification is in flight, so the answer belongs to a session
    // that no longer exists when it comes.
    s.store->clearLocalSession();
    arrive->cancel();
    ASSERT_TRUE(outcome->done());
    // Although the answer was a 200, the result is false, because there is no session left that it
    // could confirm.
    EXPECT_FALSE(*outcome->value);
    EXPECT_EQ(s.store->sessionStatus(), "logged_out") << "signed out stays signed out";
    EXPECT_FALSE(s.store->hasToken());
    EXPECT_EQ(s.onlineSyncs, 0);
}

TEST(SessionVerification, SyncingWhileWaitingAndOfflineAfterTheTimeOut) {
    Session s;
    s.storeSession();
    s.start();
    // The request gets no answer, so just the store's own time limit can end the wait.
    s.transport.hang();
    auto outcome = start(s.store->verifySession());
    EXPECT_EQ(s.store->syncStatus(), "syncing");
    // By 15 seconds of virtual time the wait is over. Silence is treated like an unreachable back
    // office: the result is true and the cashier can go on working offline.
    s.clock.advance(15000);
    ASSERT_TRUE(outcome->done());
    EXPECT_TRUE(*outcome->value);
    EXPECT_EQ(s.store->syncStatus(), "offline");
}

TEST(SessionVerification, NetworkReturnVerifiesOnlyWithAToken) {
    Session s;
    s.storage.values["pos_auth_token"] = "tok"; // a token without a stored user
    s.storage.values["pos_is_locked"] = "false\ntok";
    s.start();
    // Without the user row the token alone does not open a session at start, yet it is kept and is
    // enough for the check when the network returns.
    EXPECT_EQ(s.store->sessionStatus(), "logged_out");
    s.transport.answer(200);
    // Going down and up again produces the change that triggers the check. The 200 is queued
    // beforehand because the request leaves as soon as the link is back.
    s.reachability.goOffline();
    s.reachability.goOnline();
    EXPECT_EQ(s.sentPaths(), std::vector<std::string>{"/api/auth/verify"});
    // Opens straight to "authenticated" because the lock row names the same token, "tok". The next
    // block leaves that row out and ends up locked.
    EXPECT_EQ(s.store->sessionStatus(), "authenticated");

    Session stripped; // user and lock rows deleted to get past the lock
    stripped.storage.values["pos_auth_token"] = "tok";
    stripped.start();
    stripped.transport.answer(200);
    stripped.reachability.goOffline();
    stripped.reachability.goOnline();
    EXPECT_EQ(stripped.store->sessionStatus(), "locked");

    Session none;
    none.start();
    none.reachability.goOnline();
    EXPECT_TRUE(none.transport.requests.empty());
}

TEST(SessionManualCheck, NotificationsInOrder) {
    Session s;
    s.storeSession();
    s.start();
    // Two toasts appear in a fixed order, the announcement first and the result after it.
    s.flow->triggerManualVerification(); // default scripted answer: 200
    EXPECT_EQ(s.toastTitles(), (QStringList{"Verifying Token", "Token Verified"}));
    EXPECT_EQ(s.onlineSyncs, 1);

    Session unreachable;
    unreachable.storeSession();
    unreachable.start();
    // The closing toast is the same as for a confirmed token, in line with verifySession() giving
    // true when the back office cannot be reached. The difference shows in the sync status and in
    // the missing sync signal.
    unreachable.transport.fail({});
    unreachable.flow->triggerManualVerification();
    EXPECT_EQ(unreachable.toastTitles(), (QStringList{"Verifying Token", "Token Verified"}));
    EXPECT_EQ(unreachable.store->syncStatus(), "offline");
    EXPECT_EQ(unreachable.onlineSyncs, 0);

    // With no token there is nothing to ask about, so the check fails locally without sending a
    // request.
    Session noToken;
    noToken.start();
    noToken.flow->triggerManualVerification();
    EXPECT_EQ(noToken.toastTitles(), (QStringList{"Verifying Token", "Verification Failed"}));
    EXPECT_TRUE(noToken.transport.requests.empty());
}

TEST(SessionSignOut, ClearsAlwaysAndSendsOnlyOnlineWithAToken) {
    Session s;
    s.storeSession();
    s.storage.values["pending_sales"] = R"([{"transaction_id":"cart-1"}])";
    ASSERT_TRUE(s.storage.queueImport({{"cart-2", R"({"transaction_id":"cart-2"})", {}, 0}}, {}));
    s.storage.values["branche"] = R"({"id":1,"name":"Lekki"})";
    s.start();
    // Puts something in the field so that the later check for an empty password proves it was
    // cleared.
    s.form->setPassword(QStringLiteral("1234"));
    // Signing out everywhere uses its own address, /api/logout-all; signing out this terminal goes
    // to /api/logout.
    s.flow->logoutAllDevices();
    EXPECT_EQ(s.sentPaths(), std::vector<std::string>{"/api/logout-all"});
    EXPECT_EQ(s.toastTitles(), QStringList{"Logged Out Everywhere"});
    EXPECT_TRUE(s.form->password().isEmpty());
    EXPECT_FALSE(s.storage.values.contains("pos_auth_token"));
    // Sales that have not been sent must outlive the sign-out, in the row as well as in the import
    // queue. The chosen branch and staff member stay too, while the token goes.
    EXPECT_EQ(s.storage.values["pending_sales"], R"([{"transaction_id":"cart-1"}])");
    EXPECT_EQ(s.storage.queued().size(), 1u);
    EXPECT_TRUE(s.storage.values.contains("branche"));
    EXPECT_TRUE(s.storage.values.contains("staff"));

    Session offline;
    offline.storeSession();
    offline.reachability.goOffline();
    offline.start();
    // Stays unused: offline no request goes out, so the 401 cannot influence the result. The local
    // sign-out takes effect all the same.
    offline.transport.answer(401);
    offline.flow->logoutCurrentTerminal();
    EXPECT_TRUE(offline.transport.requests.empty());
    EXPECT_EQ(offline.store->sessionStatus(), "logged_out");
    EXPECT_EQ(offline.toastTitles(), QStringList{"Logged Out"});
}

TEST(SessionDevices, ListFallbackAndRevocation) {
    Session s;
    s.storeSession();
    s.storage.values["terminal_name"] = "Till 1";
    s.start();
    // Three shapes of entry are listed: one with an id, one with a token_id instead, and one with
    // a bare id and no name. The revocations below must find the first two by their own kind of
    // identifier.
    s.transport.answer(200,
                       R"({"data":[{"id":5,"device_name":"A"},{"token_id":"t-9","name":"B"},{"id":7}]})");
    s.flow->openDevicesModal();
    EXPECT_TRUE(s.devices->showDevicesModal());
    EXPECT_FALSE(s.devices->isFetchingDevices());
    ASSERT_EQ(s.devices->devices().size(), 3u);

    s.transport.answer(200);
    s.flow->revokeDeviceSession(QVariant(QStringLiteral("t-9")));
    EXPECT_EQ(s.sentPaths().back(), "/api/devices/t-9");
    EXPECT_EQ(s.devices->devices().size(), 2u);
    s.transport.answer(200);
    // A number coming from QML may arrive as a double. It has to match the integer id and go into
    // the address as 5, not as 5.0.
    s.flow->revokeDeviceSession(QVariant(5.0));
    EXPECT_EQ(s.sentPaths().back(), "/api/devices/5");
    EXPECT_EQ(listed(s.devices->devices()), Json::parse(R"([{"id":7}])"));
    EXPECT_EQ(s.toastTitles(), (QStringList{"Device Revoked", "Device Revoked"}));

    s.transport.answer(404, R"({"message":"No such device session."})");
    // A refused revocation keeps the entry in the list, and the toast carries the back office's
    // own message instead of a general one.
    s.flow->revokeDeviceSession(QVariant(7));
    EXPECT_EQ(s.notifications->toasts().back().message, "No such device session.");
    EXPECT_EQ(s.devices->devices().size(), 1u);

    s.reachability.goOffline();
    // Offline the fetched list gives way to a single entry describing this terminal, with its name
    // taken from the terminal_name row.
    s.flow->openDevicesModal();
    EXPECT_EQ(listed(s.devices->devices()),
              Json::parse(R"([{"id":"dev-1","device_name":"Till 1","is_current":true,
        "last_active":"Just now","ip_address":"127.0.0.1"}])"));
    // Remembered so the next check shows that the offline revocation was turned down before
    // anything was sent.
    const auto sent = s.transport.requests.size();
    s.flow->revokeDeviceSession(QVariant(QStringLiteral("dev-1")));
    EXPECT_EQ(s.transport.requests.size(), sent);
    EXPECT_EQ(s.notifications->toasts().back().title, "Revocation Failed");
    EXPECT_EQ(s.notifications->toasts().back().message, "Cannot revoke devices while offline.");
}

TEST(Pairing, RegistrationSendsOneFingerprintAndStoresTheKey) {
    Session s;
    s.start();
    // Asks for the camera only after a delay, and the form counts as busy meanwhile. The steps of
    // 999 ms and 1 ms pin the delay to exactly one second.
    s.flow->init_register_device();
    EXPECT_TRUE(s.form->isLoggingIn());
    s.clock.advance(999);
    EXPECT_EQ(s.pairingScans, 0);
    s.clock.advance(1);
    EXPECT_EQ(s.pairingScans, 1);
    EXPECT_FALSE(s.form->isLoggingIn());

    // The three parts are the raw text, the product identifier and the label identifier. The
    // absent last one must be sent as null and not be left out.
    const ScanCode code{"PAIR-1", "#PAIR-1", std::nullopt};
    // Success alone is not a pairing. Without a key there is nothing to store, so the terminal
    // stays unpaired.
    s.transport.answer(200, R"({"success":true})"); // no key: nothing changes
    s.flow->request_actication(code);
    EXPECT_FALSE(s.store->isPaired());
    s.transport.answer(200, R"({"success":true,"key":"term-abc"})");
    s.flow->request_actication(code);
    EXPECT_TRUE(s.store->isPaired());
    EXPECT_EQ(s.storage.values["terminal_token"], "term-abc");

    // Index 0 is the first pairing request, since asking for the camera sends nothing.
    const Json first = Json::parse(s.transport.requests[0].body.toStdString());
    const Json second = Json::parse(s.transport.requests[1].body.toStdString());
    EXPECT_EQ(first["finger_print"], second["finger_print"]);
    // The fingerprint equals a stored row, which is what keeps it the same from one request to the
    // next.
    EXPECT_EQ(first["finger_print"], s.storage.values["tillora_device_id"]);
    EXPECT_EQ(first["is_safe"], true);
    EXPECT_EQ(first["runtime"], "desktop");
    EXPECT_EQ(first["code"], Json::parse(R"({"raw":"PAIR-1","productUuid":"#PAIR-1","labelUuid":null})"));
    EXPECT_FALSE(s.form->isLoggingIn());

    Session offline;
    offline.reachability.goOffline();
    offline.start();
    // Entered this way, an offline attempt ends quietly, with neither a request nor a toast.
    // registerTerminal() below reports the same condition in the form.
    offline.flow->request_actication(code);
    EXPECT_TRUE(offline.transport.requests.empty());
    EXPECT_TRUE(offline.notifications->toasts().empty());
}

TEST(Pairing, TheButtonTakesATypedCodeAndARefusalSaysWhy) {
    struct Case {
        const char* name;
        bool online;
        // Zero means that no answer is scripted, for the case where no request may leave.
        int status;
        const char* answer;
        const char* error; // the general error the form then shows
    };
    // The message sent by the back office is shown as it is; without one the form falls back to
    // its own wording. The third case is a 200 that lacks the key, which counts as a refusal.
    const Case cases[] = {
        {"accepted", true, 200, R"({"success":true,"key":"term-abc"})", ""},
        {"refused with a reason", true, 422,
         R"({"success":false,"message":"This pairing code is not valid."})",
         "This pairing code is not valid."},
        {"refused without one", true, 200, R"({"success":true})", "This pairing code was not accepted."},
        {"offline", false, 0, "", "Terminal is offline."},
    };
    for (const Case& c : cases) {
        Session s;
        if (!c.online)
            s.reachability.goOffline();
        s.start();
        if (c.status)
            s.transport.answer(c.status, c.answer);
        s.flow->registerTerminal(QStringLiteral(" PAIR-1 "));
        EXPECT_EQ(s.pairingScans, 0) << c.name << ": a typed code starts no camera";
        // An empty expected error doubles as "accepted". Wrapping it in a string_view compares the
        // text; the bare pointer would be non-null in every case.
        EXPECT_EQ(s.store->isPaired(), std::string_view(c.error).empty()) << c.name;
        EXPECT_EQ(s.form->loginGeneralError(), QString::fromUtf8(c.error)) << c.name;
        EXPECT_FALSE(s.form->isLoggingIn()) << c.name;
    }

    Session empty;
    empty.start();
    // A field holding just spaces counts as empty, so it takes the camera route with its
    // one-second delay and sends nothing.
    empty.flow->registerTerminal(QStringLiteral("  "));
    empty.clock.advance(1000);
    EXPECT_EQ(empty.pairingScans, 1) << "an empty field starts the camera";
    EXPECT_TRUE(empty.transport.requests.empty());
}

TEST(Activation, AnswersFillForgetOrLeaveTheTerminal) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.start();
    // Carries the lists, the business and the terminal name in one answer; the checks below follow
    // each to its row or to the store.
    s.transport.answer(200, R"({"success":true,"status":"active","branches":[{"id":1,"name":"Lekki"}],
        "stores":[{"id":2,"name":"Main"}],"staffs":[{"id":1,"name":"Ada","email":"ada@shop.test"}],
        "client":{"id":3,"name":"Shop Ltd"},"terminal_name":"Counter 2"})");
    s.flow->activate_and_load_data();
    EXPECT_EQ(s.sentPaths(), std::vector<std::string>{"/api/auth/device-activation"});
    EXPECT_EQ(s.transport.requests[0].body, R"({"terminal_token":"term-1"})");
    EXPECT_EQ(s.store->branches().size(), 1u);
    EXPECT_EQ(s.storage.values["staffs"], R"([{"id":1,"name":"Ada","email":"ada@shop.test"}])");
    EXPECT_EQ(s.storage.values["business"], R"({"id":3,"name":"Shop Ltd"})");
    EXPECT_EQ(s.storage.values["terminal_name"], "Counter 2");
    EXPECT_EQ(s.catalogueReloads, 1);

    // An active answer replaces what was there instead of merging with it. Fields it leaves out
    // fall back to defaults: the name becomes "Terminal", the business an empty object and the
    // branch list empty.
    s.transport.answer(200, R"({"success":true,"status":"active"})");
    s.flow->activate_and_load_data();
    EXPECT_EQ(s.storage.values["terminal_name"], "Terminal");
    EXPECT_EQ(s.storage.values["business"], "{}");
    EXPECT_TRUE(s.store->branches().empty());

    s.transport.answer(200, R"({"status":"pairing"})"); // not a "pairing" answer without success false
    s.flow->activate_and_load_data();
    EXPECT_TRUE(s.store->isPaired());

    // Written just before the unpairing, to show that forgetting the terminal removes its token
    // but leaves the chosen staff member in storage.
    s.storage.values["staff"] = Ada;
    s.transport.answer(200, R"({"success":false,"status":"pairing"})");
    s.flow->activate_and_load_data();
    EXPECT_FALSE(s.store->isPaired());
    EXPECT_FALSE(s.storage.values.contains("terminal_token"));
    EXPECT_TRUE(s.storage.values.contains("staff"));
    // Four activations were run, including the one without lists and the unpairing, and each asked
    // for a reload.
    EXPECT_EQ(s.catalogueReloads, 4) << "the catalogue reloads whatever the activation answered";
}

TEST(Choices, EachIsStoredWholeAndLeavesTheUserAlone) {
    Session s;
    s.storeSession();
    s.start();
    // The extra zone field must come back unchanged: the record is stored whole, not rebuilt from
    // the fields the program knows.
    s.flow->set_device_branche(
        sessionRecordFromJson(Json::parse(R"({"id":2,"name":"Ikeja","zone":"west"})")));
    s.flow->set_device_store(sessionRecordFromJson(Json::parse(R"({"id":3,"name":"Mart"})")));
    s.flow->set_device_user(
        sessionRecordFromJson(Json::parse(R"({"id":4,"name":"Dele","email":"dele@shop.test"})")));
    EXPECT_EQ(s.storage.values["branche"], R"({"id":2,"name":"Ikeja","zone":"west"})");
    EXPECT_EQ(s.storage.values["store"], R"({"id":3,"name":"Mart"})");
    // Choosing a staff member says who will sign in next. The user of the running session stays
    // the same until that sign-in succeeds.
    EXPECT_EQ(s.store->staff().name, "Dele");
    EXPECT_EQ(s.store->user().email, "ada@shop.test");
}

TEST(PinPad, KeySequences) {
    struct Case {
        const char* name;
        QStringList keys;
        std::vector<std::string> passwordsSent;
        // What the pad still shows after the last key; this is separate from the password held by
        // the form.
        QString entryAfter;
        // True when the form itself asked for a password, as when the check key is pressed on an
        // empty entry.
        bool passwordRequired;
    };
    // The check mark submits early, "C" empties the entry and the erase key takes one digit back.
    // With 1, 9, erase, 2, 3, 4 the entry runs 1, 19, 1, 12, 123, 1234 and is sent then. The
    // Arabic-Indic digit three is ignored, although a general Unicode digit test would accept it,
    // and so is a key of two characters.
    const Case cases[] = {
        {"fourDigitsSignIn", {"1", "2", "3", "4"}, {"1234"}, "", false},
        {"clearStartsAgain", {"9", "9", "C", "1", "2", "3", "4"}, {"1234"}, "", false},
        {"checkEarly", {"5", "6", "\u2713"}, {"56"}, "", false},
        {"checkEmpty", {"\u2713"}, {}, "", true},
        {"fifthDigitStartsNew", {"1", "2", "3", "4", "5"}, {"1234"}, "5", false},
        {"partial", {"7", "8"}, {}, "78", false},
        {"notAKey", {"x", "12", "\u0663"}, {}, "", false},
        {"backspaceTakesTheLastDigit", {"1", "9", "\u232B", "2", "3", "4"}, {"1234"}, "", false},
        {"backspaceOnNothing", {"\u232B", "5"}, {}, "5", false},
    };
    for (const Case& c : cases) {
        Session s;
        s.storage.values["terminal_token"] = "term-1";
        s.storage.values["staff"] = Ada;
        s.start();
        // More refusals than a case needs are queued, so a submission fails instead of meeting the
        // default 200. For 1, 2, 3, 4, 5 the fourth key sends 1234, the refusal leaves the entry
        // empty, and the 5 starts a new one.
        for (int i = 0; i < 3; ++i)
            s.transport.answer(422,
                               R"({"message":"Wrong PIN","errors":{"password":["The PIN is incorrect."]}})");
        for (const QString& key : c.keys)
            s.flow->pin_input(key);
        std::vector<std::string> sent;
        for (const auto& request : s.transport.requests)
            sent.push_back(Json::parse(request.body.toStdString())["password"].get<std::string>());
        EXPECT_EQ(sent, c.passwordsSent) << c.name;
        EXPECT_EQ(s.form->pinEntry(), c.entryAfter) << c.name;
        // A refusal by the back office also leaves a password error. Looking at the error only
        // when nothing was sent isolates the one raised by the form.
        EXPECT_EQ(s.form->loginErrors().contains("password") && c.passwordsSent.empty(), c.passwordRequired)
            << c.name;
    }
}

TEST(SignIn, OutcomesReportedAsTheCashierSeesThem) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* general;
        // Null when no error may be attached to the password field.
        const char* passwordError;
        const char* tone;
        bool authenticated;
    };
    // The general error is the body's message if there is one, otherwise "Validation failed." for
    // a 422 with field errors, or the HTTP status for a 503. A 200 without session data is a
    // failed sign-in too, and a token with characters unfit for a header is turned down before it
    // reaches storage.
    const Case cases[] = {
        {"success", 200, R"({"data":{"user":{"email":"ada@shop.test"},"token":"s1"}})", "", nullptr,
         "success", true},
        {"validation", 422, R"({"errors":{"password":["The PIN is incorrect."]}})", "Validation failed.",
         "The PIN is incorrect.", "error", false},
        {"validationMessage", 422, R"({"message":"Bad","errors":{"password":["No"]}})", "Bad", "No", "error",
         false},
        {"serverDown", 503, "", "HTTP error 503", nullptr, "error", false},
        {"successWithoutData", 200, R"({"success":true})",
         "Authentication failed. Please verify credentials.", nullptr, "error", false},
        {"rejected", 401, "", "Unauthorized session. Please log in again.", nullptr, "error", false},
        // A token that would add header lines to every later request is refused, not stored.
        {"tokenWithLineBreak", 200,
         R"({"data":{"user":{"email":"ada@shop.test"},"token":"s1\r\nX-Evil: 1"}})",
         "The back office sent a session token this terminal cannot use. Sign in again, and report it if it "
         "persists.",
         nullptr, "error", false},
        {"tokenWithSpace", 200, R"({"data":{"user":{"email":"ada@shop.test"},"token":"s 1"}})",
         "The back office sent a session token this terminal cannot use. Sign in again, and report it if it "
         "persists.",
         nullptr, "error", false},
    };
    for (const Case& c : cases) {
        Session s;
        s.storage.values["terminal_token"] = "term-1";
        s.storage.values["staff"] = Ada;
        s.start();
        s.transport.answer(c.status, c.body);
        for (const char* digit : {"4", "3", "2", "1"})
            s.flow->pin_input(QString::fromLatin1(digit));
        EXPECT_EQ(s.form->loginGeneralError(), QString::fromUtf8(c.general)) << c.name;
        const QStringList passwordErrors = s.form->loginErrors().value("password").toStringList();
        // Reading index 0 of a missing list gives an empty string, so one comparison covers both
        // an expected error and its absence.
        EXPECT_EQ(passwordErrors.value(0), QString::fromUtf8(c.passwordError ? c.passwordError : ""))
            << c.name;
        EXPECT_EQ(s.tones.played, QStringList{QString::fromLatin1(c.tone)}) << c.name;
        EXPECT_EQ(s.store->sessionStatus() == "authenticated", c.authenticated) << c.name;
        EXPECT_FALSE(s.form->isLoggingIn()) << c.name;
        if (c.authenticated) {
            ASSERT_EQ(s.notifications->toasts().size(), 1u);
            // The answer holds only an e-mail address, so the name in the greeting must come from
            // the staff record.
            EXPECT_EQ(s.notifications->toasts()[0].message, "Welcome back, Ada Okafor")
                << "the chosen staff member";
            EXPECT_TRUE(s.form->password().isEmpty());
            EXPECT_EQ(s.storage.values["pos_auth_token"], "s1");
            // Ties the open state to the token s1; a different token in storage would not match
            // this row.
            EXPECT_EQ(s.storage.values["pos_is_locked"], "false\ns1") << "open for this session only";
            EXPECT_TRUE(s.storage.values.contains("pos_auth_verifier"));
            // What is kept for offline use must not contain the PIN as readable text.
            EXPECT_EQ(s.storage.values["pos_auth_verifier"].find("4321"), std::string::npos);
        } else {
            EXPECT_EQ(s.form->password(), "4321") << "a failed sign-in keeps its fields";
            EXPECT_FALSE(s.storage.values.contains("pos_auth_token")) << c.name;
        }
    }
}

TEST(SignIn, ValidationStopsBeforeAnyRequest) {
    Session s;
    // Without an e-mail address the form rejects the entry itself. That leaves a field error but
    // no tone and no toast, since no sign-in took place.
    s.storage.values["staff"] = R"({"id":4,"name":"No Mail"})";
    s.start();
    for (const char* digit : {"1", "2", "3", "4"})
        s.flow->pin_input(QString::fromLatin1(digit));
    EXPECT_TRUE(s.transport.requests.empty());
    EXPECT_EQ(s.form->loginErrors().value("email").toStringList(),
              QStringList{"Please enter a valid email address."});
    EXPECT_TRUE(s.tones.played.isEmpty());
    EXPECT_TRUE(s.notifications->toasts().empty());
}

TEST(OfflineSignIn, OnlyTheCachedUserWithItsLastOnlinePassword) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.start();
    // Signing in online once is what gives the terminal a verifier to check later offline attempts
    // against.
    s.signInOnline("1234");
    ASSERT_EQ(s.store->sessionStatus(), "authenticated");
    s.flow->lockTerminal();
    s.reachability.goOffline();

    struct Attempt {
        const char* email;
        const char* password;
        bool accepted;
    };
    // The failures come first and number two, below the five at which waiting begins, so the
    // accepted attempts are not held up. An empty e-mail address stands for the cached user.
    const Attempt attempts[] = {{"ada@shop.test", "9999", false},
                                {"other@shop.test", "1234", false},
                                {"", "1234", true},
                                {"ada@shop.test", "1234", true}};
    for (const Attempt& attempt : attempts) {
        // Locks again before each attempt, so an earlier success cannot make a later one look
        // accepted.
        s.store->lockTerminal();
        auto outcome = start(s.store->login(attempt.email, attempt.password));
        ASSERT_TRUE(outcome->done());
        EXPECT_EQ(outcome->value->success(), attempt.accepted) << attempt.email << " " << attempt.password;
        if (!attempt.accepted) {
            EXPECT_EQ(outcome->value->message(),
                      "Terminal is offline. Offline unlock only available for cached user.");
        }
    }
    EXPECT_EQ(s.store->sessionStatus(), "authenticated");
    // The single request is the online sign-in at the start.
    EXPECT_EQ(s.sentPaths().size(), 1u) << "offline sign-ins send nothing";

    // A terminal that has seen no sign-in has nothing to compare with, so even a plausible pair is
    // refused.
    Session stranger;
    stranger.reachability.goOffline();
    stranger.start();
    auto outcome = start(stranger.store->login("ada@shop.test", "1234"));
    EXPECT_FALSE(outcome->value->success());
}

TEST(OfflineSignIn, RepeatedFailuresWaitLongerAndASuccessResets) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.start();
    s.signInOnline("1234");
    s.reachability.goOffline();
    // Returns the message of one attempt; an empty text means it succeeded.
    const auto attempt = [&s](const char* pin) {
        auto outcome = start(s.store->login("ada@shop.test", pin));
        return outcome->value->message();
    };
    // The fifth failure still gets the ordinary message, and the wait it causes is felt by the
    // next attempt.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(attempt("0000"), "Terminal is offline. Offline unlock only available for cached user.");
    EXPECT_EQ(attempt("1234"), "Too many failed offline sign-ins. Try again in 30 seconds.")
        << "even the right PIN waits";
    // The attempt refused for waiting did not count as a failure. One more wrong PIN therefore
    // makes six, and the wait becomes 60 seconds; had it counted, seven would give 120.
    s.clock.advance(30'000);
    EXPECT_EQ(attempt("0000"), "Terminal is offline. Offline unlock only available for cached user.");
    EXPECT_EQ(attempt("0000"), "Too many failed offline sign-ins. Try again in 60 seconds.");
    s.clock.advance(60'000);
    EXPECT_EQ(attempt("1234"), "");
    EXPECT_EQ(attempt("0000"), "Terminal is offline. Offline unlock only available for cached user.");
    EXPECT_EQ(attempt("0000"), "Terminal is offline. Offline unlock only available for cached user.")
        << "the count started again after the success";

    // Nothing up to four failures, then 30 seconds doubling with each one: 30, 60, 120 and 240 for
    // five to eight. Nine would give 480 and is held at 300, and 500 failures must reach the same
    // limit without the doubling overflowing.
    EXPECT_EQ(OfflineSignInThrottle::delayAfter(4), 0);
    EXPECT_EQ(OfflineSignInThrottle::delayAfter(5), 30'000);
    EXPECT_EQ(OfflineSignInThrottle::delayAfter(8), 240'000);
    EXPECT_EQ(OfflineSignInThrottle::delayAfter(9), 300'000);
    EXPECT_EQ(OfflineSignInThrottle::delayAfter(500), 300'000);
}

TEST(OfflineVerifierCost, ProductionVerifierIsArgon2idAtUnlockCost) {
    const auto verifier = OfflineVerifier::make("ada@shop.test", "1234", OfflineVerifier::unlockCost());
    ASSERT_TRUE(verifier);
    const std::string hash = verifier->hash;
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    // Argon2 writes memory in KiB, so m=131072 is 128 MiB, with three passes. These figures are
    // part of the stored hash, and lowering the cost would show here.
    EXPECT_NE(hash.find("m=131072,t=3"), std::string::npos) << hash;
    EXPECT_TRUE(OfflineVerifier::matches(*verifier, "ada@shop.test", "1234"));
    OfflineVerifier::Record moved = *verifier;
    // Swaps the e-mail address in the record and asks with the same new address. Comparing the two
    // addresses alone would accept this, so the refusal shows that the address goes into the hash
    // itself.
    moved.email = "mallory@shop.test";
    EXPECT_FALSE(OfflineVerifier::matches(moved, "mallory@shop.test", "1234")) << "bound to its e-mail";
}

TEST(Activation, ButtonStaysReachableWhileTheNextChoiceHasNoList) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.storage.values["staffs"] =
        R"([{"id":1,"name":"Ada","email":"ada@shop.test"}])"; // restored; branches are not
    s.start();
    // The staff list came back from storage, but the next choice is the branch, and its list is
    // missing. The button must stay so that the lists can be fetched again.
    EXPECT_TRUE(s.steps->showActivationButton()) << "no branch list after a restart";

    s.transport.answer(200, R"({"success":true,"status":"active","branches":[{"id":1,"name":"Lekki"}],
        "stores":[{"id":2,"name":"Main"}],"staffs":[{"id":1,"name":"Ada"}]})");
    s.flow->activate_and_load_data();
    EXPECT_FALSE(s.steps->showActivationButton());
    // These overloads take a position in the lists that the activation has just filled; the record
    // overload is used further down.
    s.flow->set_device_branche(0);
    s.flow->set_device_store(0);
    EXPECT_FALSE(s.steps->showActivationButton());
    s.flow->set_device_user(0);
    EXPECT_TRUE(s.steps->staffChosen());
    EXPECT_FALSE(s.steps->showActivationButton());

    s.flow->set_device_branche(sessionRecordFromJson(Json::parse(R"({"id":9})")));
    EXPECT_FALSE(s.steps->brancheChosen()) << "a record without a name is not a choice";
}

// The activation section's parts each follow their own condition, so several can show at once.
TEST(Activation, SectionPartsFollowTheChoicesMade) {
    // A null entry leaves the row out of storage, meaning that choice was not made.
    struct Case {
        const char* name;
        const char* branche;
        const char* store;
        const char* staff;
        const char* staffs;
        // branch list, store list, staff panel, PIN pad
        std::array<bool, 4> shown;
    };
    // The parts do not form a strict sequence. In storeWithoutBranch the missing branch brings up
    // the branch list while the chosen store brings up the staff panel, so both show. With a store
    // but an empty staff list the panel has nothing to offer and stays hidden.
    const Case cases[] = {
        {"fresh", nullptr, nullptr, nullptr, nullptr, {true, false, false, false}},
        {"branchChosen",
         R"({"name":"Lekki"})",
         nullptr,
         nullptr,
         R"([{"name":"Ada"}])",
         {false, true, false, false}},
        {"storeChosen",
         R"({"name":"Lekki"})",
         R"({"name":"Main"})",
         nullptr,
         R"([{"name":"Ada"}])",
         {false, false, true, false}},
        {"storeChosenNoStaff",
         R"({"name":"Lekki"})",
         R"({"name":"Main"})",
         nullptr,
         "[]",
         {false, false, false, false}},
        {"allChosen",
         R"({"name":"Lekki"})",
         R"({"name":"Main"})",
         R"({"name":"Ada"})",
         R"([{"name":"Ada"}])",
         {false, false, false, true}},
        {"storeWithoutBranch",
         nullptr,
         R"({"name":"Main"})",
         nullptr,
         R"([{"name":"Ada"}])",
         {true, false, true, false}},
    };
    for (const Case& c : cases) {
        Session s;
        s.storage.values["terminal_token"] = "term-1";
        if (c.branche)
            s.storage.values["branche"] = c.branche;
        if (c.store)
            s.storage.values["store"] = c.store;
        if (c.staff)
            s.storage.values["staff"] = c.staff;
        if (c.staffs)
            s.storage.values["staffs"] = c.staffs;
        s.start();
        // Read in the order of the table's columns, so one array comparison checks the four parts
        // together.
        const std::array<bool, 4> shown{s.steps->showBranchList(), s.steps->showStoreList(),
                                        s.steps->showStaffPanel(), s.steps->showPinPad()};
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

// Two submissions while the first is being answered, and answers that arrive after the session
// moved on: one request each, and the state the cashier left is the state that stays.
TEST(SessionRaces, OneRequestPerSubmissionAndLateAnswersChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(Session&)> act; // submits, then releases the held answer (if any)
        std::size_t requests;
        const char* status;
        bool paired;
    };
    const Case cases[] = {
        {"pairingCodeEnteredTwice",
         [](Session& s) {
             // The answer is held back, so the second submission arrives while the first is still
             // open and must be ignored.
             const auto held = s.transport.answerLater(200, R"({"success":true,"key":"term-abc"})");
             s.flow->submitPairingCode(QStringLiteral("PAIR-1"));
             s.flow->submitPairingCode(QStringLiteral("PAIR-1"));
             held->cancel();
         },
         1, "logged_out", true},
        {"activateClickedTwice",
         [](Session& s) {
             const auto held = s.transport.answerLater(200, R"({"success":true,"status":"active"})");
             s.flow->activate_and_load_data();
             s.flow->activate_and_load_data();
             held->cancel();
         },
         1, "logged_out", true},
        {"pinEnteredTwice",
         [](Session& s) {
             const auto held = s.transport.answerLater(
                 200, R"({"data":{"user":{"email":"ada@shop.test"},"token":"fresh"}})");
             s.transport.answer(401, R"({"message":"bad"})"); // what a second login would get
             s.store->chooseStaff(sessionRecordFromJson(Json::parse(Ada)));
             // The second PIN is typed while the first is being answered, and verifyPin() then
             // tries once more. Neither may reach the transport, or the queued 401 would be used
             // and the request count would rise.
             for (const char* pin : {"1234", "9999"})
                 s.enterPin(pin);
             s.flow->verifyPin();
             held->cancel();
         },
         1, "authenticated", true},
        {"signInAnsweredAfterSignOut",
         [](Session& s) {
             // Held until after the sign-out. The token "late" must be dropped, because storing it
             // would reopen a session the cashier has ended.
             const auto held = s.transport.answerLater(
                 200, R"({"data":{"user":{"email":"ada@shop.test"},"token":"late"}})");
             s.store->chooseStaff(sessionRecordFromJson(Json::parse(Ada)));
             s.enterPin("1234");
             s.reachability.goOffline(); // sign-out sends nothing offline
             s.flow->logoutCurrentTerminal();
             held->cancel();
         },
         1, "logged_out", true},
        {"signInAnsweredAfterALock",
         [](Session& s) {
             const auto held = s.transport.answerLater(
                 200, R"({"data":{"user":{"email":"ada@shop.test"},"token":"fresh"}})");
             s.store->chooseStaff(sessionRecordFromJson(Json::parse(Ada)));
             s.enterPin("1234");
             s.flow->lockTerminal();
             held->cancel(); // the PIN was right: the sign-in opens the session it was asked for
         },
         1, "authenticated", true},
    };
    for (const Case& c : cases) {
        Session s;
        // The pairing case has to begin unpaired; the others start with a stored pairing.
        if (std::string(c.name) != "pairingCodeEnteredTwice")
            s.storage.values["terminal_token"] = "term-1";
        s.start();
        c.act(s);
        EXPECT_EQ(s.transport.requests.size(), c.requests) << c.name;
        EXPECT_EQ(s.store->sessionStatus(), c.status) << c.name;
        // After the sign-out case the terminal still counts as paired: the sign-out removes the
        // stored row, but the running store keeps the pairing in memory.
        EXPECT_EQ(s.store->isPaired(), c.paired) << c.name;
        // A dropped or superseded answer must still release the form, or the cashier could not try
        // again.
        EXPECT_FALSE(s.form->isLoggingIn()) << c.name;
        if (std::string(c.status) == "logged_out") {
            EXPECT_FALSE(s.store->hasToken()) << c.name;
        }
    }
}

TEST(SessionRestart, SignOutThenSignInAgainSurvivesARestart) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.storage.values["terminal_name"] = "Counter 2";
    s.start();
    s.signInOnline();
    s.flow->logoutCurrentTerminal();
    EXPECT_FALSE(s.storage.values.contains("terminal_token")) << "sign-out forgets the stored pairing";
    // Possible without pairing again because the running store still knows its pairing. This
    // sign-in must also write it back to storage, which the restart below depends on.
    s.signInOnline();
    ASSERT_EQ(s.store->sessionStatus(), "authenticated");

    s.start(); // the same files, a new run
    EXPECT_TRUE(s.store->isPaired());
    EXPECT_EQ(s.store->terminalName(), std::optional<std::string>("Counter 2"));
    EXPECT_EQ(s.store->sessionStatus(), "authenticated");
    // The lock row written by the second sign-in matches the stored token, so the new run opens
    // without a PIN.
    EXPECT_FALSE(s.store->isLocked());
}

TEST(OfflineSignIn, WaitsRunOnTheMonotonicClockWhateverTheWallClockDoes) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.start();
    s.signInOnline("1234");
    s.reachability.goOffline();
    const auto attempt = [&s](const char* pin) {
        auto outcome = start(s.store->login("ada@shop.test", pin));
        return outcome->value->message();
    };
    // Five failures reach the first step, a wait of 30 seconds.
    for (int i = 0; i < 5; ++i)
        (void)attempt("0000");
    s.clock.stepWallClock(-86'400'000); // set back a day
    // With the wall clock a day back, a wait measured on it would seem to last a day longer; the
    // remaining time is still 30 seconds.
    EXPECT_EQ(attempt("1234"), "Too many failed offline sign-ins. Try again in 30 seconds.");
    s.clock.advance(30'000);
    EXPECT_EQ(attempt("1234"), "") << "the right PIN after the wait, the wall clock notwithstanding";

    // The success above cleared the count, so five new failures lead to the first step again and
    // not to a longer one.
    for (int i = 0; i < 5; ++i)
        (void)attempt("0000");
    s.clock.stepWallClock(86'400'000 * 2); // and forward two days: the wait still runs its course
    EXPECT_EQ(attempt("1234"), "Too many failed offline sign-ins. Try again in 30 seconds.");

    // Across a restart only the wall clock is left; set back, it cannot make the wait longer
    // than the step reached.
    s.clock.stepWallClock(-86'400'000 * 3);
    // The steps add up to two days back, while the failures were recorded at one day back. The
    // stored time thus lies a day in the future, and a plain difference would ask for more than a
    // day; the wait is held to the 30 seconds of its step.
    s.start();
    EXPECT_EQ(attempt("1234"), "Too many failed offline sign-ins. Try again in 30 seconds.");
    s.clock.advance(30'000);
    EXPECT_EQ(attempt("1234"), "");

    // A failure record that cannot be read counts as throttled, never as a clean slate.
    for (const char* damaged : {"{broken", R"({"failures":"5"})", "[]"}) {
        // The three rows are broken text, a count of the wrong type and a value of the wrong kind.
        // Each is written before start(), because the throttle state is then read anew.
        s.storage.values[OfflineSignInThrottle::StorageKey] = damaged;
        s.start();
        EXPECT_EQ(attempt("1234"), "Too many failed offline sign-ins. Try again in 30 seconds.") << damaged;
        s.clock.advance(30'000);
    }
}

TEST(SwitchCashier, AnotherStaffMemberSignsInOnlineOrOfflineWithoutPairingAgain) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.storage.values["branche"] = R"({"name":"Main"})";
    s.storage.values["store"] = R"({"name":"Shop 1"})";
    // The order matters, since set_device_user() is called with positions below: 0 is Ada, 1 is
    // Bayo and 2 is Chioma.
    s.storage.values["staffs"] = std::string("[") + Ada +
                                 R"(,{"id":2,"name":"Bayo Ade","email":"bayo@shop.test"},)"
                                 R"({"id":3,"name":"Chioma Eze","email":"chioma@shop.test"}])";
    s.start();
    s.signInOnline("1234");
    ASSERT_EQ(s.store->sessionStatus(), "authenticated");
    ASSERT_TRUE(s.steps->canSwitchCashier());
    s.flow->lockTerminal();

    // The list replaces the PIN until a choice is made or the change is called off.
    s.flow->switchCashier();
    EXPECT_TRUE(s.steps->showStaffPanel());
    EXPECT_FALSE(s.steps->showPinPad());
    // Calling the change off brings back the PIN pad with the same staff member still chosen.
    s.flow->keepCashier();
    EXPECT_TRUE(s.steps->showPinPad());
    EXPECT_EQ(s.store->staff().email, "ada@shop.test");

    // Online: Bayo signs in with his own PIN; Ada's session at the back office ends.
    s.flow->switchCashier();
    // Making a choice ends the switching state by itself, so the pad returns at once for the new
    // cashier.
    s.flow->set_device_user(1);
    EXPECT_FALSE(s.steps->switchingCashier());
    EXPECT_TRUE(s.steps->showPinPad());
    s.transport.answer(200, R"({"data":{"user":{"id":2,"email":"bayo@shop.test"},"token":"bayo-tok"}})");
    s.enterPin("2468");
    EXPECT_EQ(s.store->sessionStatus(), "authenticated");
    EXPECT_EQ(s.store->user().email, "bayo@shop.test");
    EXPECT_EQ(s.toastTitles().back(), "Authentication Successful");
    // The change sends two requests, the new sign-in and then the sign-out of the previous
    // session, so the sign-in is the last but one.
    const std::size_t login = s.transport.requests.size() - 2;
    EXPECT_TRUE(s.transport.requests[login].body.contains("bayo@shop.test"));
    EXPECT_EQ(s.sentPaths().back(), "/api/logout");
    // The sign-out must carry the old token, "fresh". With the new one it would end the session
    // that has just been opened.
    EXPECT_EQ(s.transport.header(login + 1, "Authorization"), "Bearer fresh");

    // Offline: back to Ada, whose PIN this terminal has seen; the session token stays Bayo's.
    s.flow->lockTerminal();
    s.reachability.goOffline();
    // Everything from here on happens offline, and the count is compared again after the last
    // attempt.
    const std::size_t sent = s.transport.requests.size();
    s.flow->switchCashier();
    s.flow->set_device_user(0);
    s.enterPin("9999");
    EXPECT_EQ(s.store->sessionStatus(), "locked") << "a wrong PIN opens nothing";
    s.clock.advance(60'000);
    s.enterPin("1234");
    EXPECT_EQ(s.store->sessionStatus(), "authenticated");
    EXPECT_EQ(s.store->user().email, "ada@shop.test");
    // The cached user becomes the full staff record, because offline there is no answer from the
    // back office to take it from.
    EXPECT_EQ(s.storage.values["pos_auth_user"], s.storage.values["staff"]);
    // Only the chosen staff member signs in: Bayo's PIN is known here, but Ada is at the counter.
    s.store->lockTerminal();
    s.clock.advance(60'000);
    // The PIN is right for its address and its verifier is stored, but the address is not that of
    // the chosen staff member, so the attempt is refused and the user stays as it was.
    EXPECT_FALSE(start(s.store->login("bayo@shop.test", "2468"))->value->success());
    EXPECT_EQ(s.store->user().email, "ada@shop.test");
    s.clock.advance(OfflineSignInThrottle::MaxDelayMs);
    s.enterPin("1234");
    EXPECT_EQ(s.store->sessionStatus(), "authenticated");

    // Chioma never signed in here: offline, her PIN cannot be checked.
    s.flow->lockTerminal();
    s.flow->switchCashier();
    s.flow->set_device_user(2);
    s.clock.advance(60'000);
    s.enterPin("1357");
    EXPECT_EQ(s.store->sessionStatus(), "locked");
    // The same text as for a wrong PIN, so the form does not tell the two situations apart.
    EXPECT_EQ(s.form->loginGeneralError(),
              "Terminal is offline. Offline unlock only available for cached user.");
    EXPECT_EQ(s.transport.requests.size(), sent) << "offline changes send nothing";

    // A sign-out ends every offline PIN on this terminal.
    s.store->clearLocalSession();
    // The verifiers of the other staff members are kept under a key of their own, which must be
    // removed as well.
    EXPECT_FALSE(s.storage.values.contains(AuthStore::StaffVerifiersKey));
}

TEST(SwitchCashier, NotOfferedWithoutAnotherStaffMember) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.storage.values["branche"] = R"({"name":"Main"})";
    s.storage.values["store"] = R"({"name":"Shop 1"})";
    s.storage.values["staffs"] = std::string("[") + Ada + "]";
    s.start();
    s.store->chooseStaff(sessionRecordFromJson(Json::parse(Ada)));
    EXPECT_FALSE(s.steps->canSwitchCashier());
    // Called although the change is not offered, to show that the flow itself refuses it and the
    // pad does not give way to a list without alternatives.
    s.flow->switchCashier();
    EXPECT_FALSE(s.steps->switchingCashier());
    EXPECT_TRUE(s.steps->showPinPad());
}

// The link stays up while the back office cannot be reached: a locked lane unlocks on its
// verifier. An answer that refuses the sign-in is never a reason to fall back.
TEST(OfflineSignIn, UsedWheneverTheBackOfficeCannotBeReachedNotOnlyWithoutALink) {
    struct Case {
        const char* name;
        std::function<void(ScriptedTransport&)> answer;
        bool unlocked;
        // isOnline() tells whether the back office can be reached, so it turns false after a
        // failed request even though the link stays up.
        bool onlineAfter;
    };
    // A refused connection and a 503 say nothing about the PIN, so the verifier decides. A 401,
    // 403 or 422 is an answer, as is a 200 without a session: the sign-in fails, and the back
    // office still counts as reachable.
    const Case cases[] = {
        {"refused", [](ScriptedTransport& t) { t.fail(QStringLiteral("Connection refused")); }, true, false},
        {"gateway", [](ScriptedTransport& t) { t.answer(503); }, true, false},
        {"unauthorized", [](ScriptedTransport& t) { t.answer(401, R"({"message":"no"})"); }, false, true},
        {"forbidden", [](ScriptedTransport& t) { t.answer(403, R"({"message":"no"})"); }, false, true},
        {"invalid", [](ScriptedTransport& t) { t.answer(422, R"({"message":"no"})"); }, false, true},
        {"noSession", [](ScriptedTransport& t) { t.answer(200, R"({"success":true,"data":{}})"); }, false,
         true},
    };
    for (const Case& c : cases) {
        Session s;
        s.storage.values["terminal_token"] = "term-1";
        s.start();
        // Leaves the verifier behind that the fallback needs; without it the first two cases could
        // not unlock.
        s.signInOnline("1234");
        ASSERT_EQ(s.store->sessionStatus(), "authenticated") << c.name;
        s.store->lockTerminal();
        ASSERT_TRUE(s.store->isOnline()) << c.name << ": the link is up all along";
        c.answer(s.transport);
        auto outcome = start(s.store->login("ada@shop.test", "1234"));
        ASSERT_TRUE(outcome->done()) << c.name;
        EXPECT_EQ(outcome->value->success(), c.unlocked) << c.name << ": " << outcome->value->message();
        EXPECT_EQ(s.store->sessionStatus() == "authenticated", c.unlocked) << c.name;
        EXPECT_EQ(s.store->isOnline(), c.onlineAfter) << c.name;
    }
}

// The PIN's hash takes most of a second off the interface thread: what happens meanwhile is
// decided when it ends, and a sign-out meanwhile leaves nothing open or stored.
TEST(OfflineSignIn, WhatHappensWhileThePinIsHashedDecidesItsEnd) {
    struct Case {
        const char* name;
        // Selects which of the two hash operations is held at the gate, the check or the making of
        // a record.
        bool reachable; // an online sign-in hashes its new verifier; an offline one checks it
        bool signOutMeanwhile;
        bool opened;
    };
    const Case cases[] = {
        {"offlineCheckEnds", false, false, true},
        {"offlineSignedOutMeanwhile", false, true, false},
        {"onlineVerifierEnds", true, false, true},
        {"onlineSignedOutMeanwhile", true, true, false},
    };
    for (const Case& c : cases) {
        Session s;
        s.storage.values["terminal_token"] = "term-1";
        s.start();
        // Runs with the ordinary hashing, so the terminal already has a verifier when the held one
        // is put in place.
        s.signInOnline("1234");
        ASSERT_EQ(s.store->sessionStatus(), "authenticated") << c.name;
        s.store->lockTerminal();
        HeldVerifierHashing held;
        s.hashing = &held;
        // The hashing is handed over when the store is built, so the store has to be made anew.
        // The flow and the steps refer to the store and are therefore released before it.
        s.flow.reset();
        s.steps.reset();
        s.store.reset();
        s.start();
        if (!c.reachable)
            s.reachability.goOffline();
        else
            s.transport.answer(200, R"({"data":{"user":{"id":1,"email":"ada@shop.test"},"token":"again"}})");

        auto outcome = start(s.store->login("ada@shop.test", "1234"));
        // One hash per sign-in on either path, and it has begun before the sign-in suspends.
        ASSERT_EQ(held.started, 1) << c.name;
        EXPECT_FALSE(outcome->done()) << c.name << ": the sign-in waits for its hash";
        // Online the back office has already accepted, yet the session does not open until the new
        // verifier is made.
        EXPECT_NE(s.store->sessionStatus(), "authenticated") << c.name;
        // Signs out while the hash is pending. The sign-in has to notice this when it resumes, not
        // just when it starts.
        if (c.signOutMeanwhile)
            start(s.store->logout());
        held.done.cancel();

        ASSERT_TRUE(outcome->done()) << c.name;
        EXPECT_EQ(outcome->value->success(), c.opened) << c.name << ": " << outcome->value->message();
        EXPECT_EQ(s.store->sessionStatus() == "authenticated", c.opened) << c.name;
        if (c.signOutMeanwhile) {
            EXPECT_EQ(outcome->value->message(), "Signed out while signing in. Sign in again.") << c.name;
            // A token written after the sign-out would bring the session back at the next start,
            // so the row must be missing.
            EXPECT_FALSE(s.storage.values.count("pos_auth_token")) << c.name << ": no session stored";
        }
    }
}

// With the link up and the back office silent, it is asked again on a growing interval until it
// answers, and not at all while the link is down: reachability comes back without a sale waiting.
TEST(BackOfficeProbe, AskedAgainOnABackoffUntilItAnswers) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.start();
    s.signInOnline("1234");
    // Answers requests for which no reply is scripted, so the probes keep failing however many
    // there are.
    s.transport.fallback = [](const HttpRequest&) {
        return ScriptedTransport::Reply{HttpResponse::failed(QStringLiteral("Connection refused")), false,
                                        nullptr};
    };
    auto verified = start(s.store->verifySession());
    ASSERT_FALSE(s.store->isOnline());
    const auto asked = [&s] { return s.transport.requests.size(); };
    const std::size_t before = asked();

    // With the first wait as the unit, requests come at 1 and 3 but not at 2: the second wait is
    // longer than one unit and no longer than two.
    s.clock.advance(AuthStore::FirstProbeMs);
    EXPECT_EQ(asked(), before + 1);
    s.clock.advance(AuthStore::FirstProbeMs);
    EXPECT_EQ(asked(), before + 1) << "the second wait is longer";
    s.clock.advance(AuthStore::FirstProbeMs);
    EXPECT_EQ(asked(), before + 2);

    s.reachability.goOffline();
    const std::size_t linkDown = asked();
    // Twice the longest interval would be enough for a probe if the timer were still running.
    s.clock.advance(AuthStore::LongestProbeMs * 2);
    EXPECT_EQ(asked(), linkDown) << "no link, nothing to ask";

    s.transport.fallback = nullptr; // a plain 200 from now on
    s.reachability.goOnline();
    // Queued after the link returns, because that return itself triggers a check which would
    // otherwise use up the failure.
    s.transport.fail(QStringLiteral("Connection refused"));
    auto again = start(s.store->verifySession());
    ASSERT_FALSE(s.store->isOnline());
    s.clock.advance(AuthStore::FirstProbeMs);
    EXPECT_TRUE(s.store->isOnline()) << "the probe's answer brings it back";
    const std::size_t back = asked();
    // Three of the longest intervals pass without a request, so the probing has stopped and is not
    // merely between two attempts.
    s.clock.advance(AuthStore::LongestProbeMs * 3);
    EXPECT_EQ(asked(), back) << "reachable: no more probes";
}

// While the throttle holds the next offline try, the PIN pad's message counts the wait down to
// it, second by second, and clears when a try may be made.
TEST(OfflineSignIn, TheWaitIsShownCountingDown) {
    Session s;
    s.storage.values["terminal_token"] = "term-1";
    s.start();
    s.signInOnline("1234");
    s.flow->lockTerminal();
    s.reachability.goOffline();
    for (int i = 0; i < 5; ++i)
        s.enterPin("0000");
    EXPECT_EQ(s.form->loginGeneralError(), "Too many failed offline sign-ins. Try again in 30 seconds.");
    s.clock.advance(1'000);
    EXPECT_EQ(s.form->loginGeneralError(), "Too many failed offline sign-ins. Try again in 29 seconds.");
    s.clock.advance(28'000);
    EXPECT_EQ(s.form->loginGeneralError(), "Too many failed offline sign-ins. Try again in 1 second.");
    s.clock.advance(1'000);
    EXPECT_EQ(s.form->loginGeneralError(), "") << "a try may be made";
    s.enterPin("1234");
    EXPECT_TRUE(s.store->isOpen());
}

// A sign-in refused for the terminal, not the PIN, offers to pair again; only the activation's
// answer may then forget the pairing, and the chosen shop and cashier stay for the next pairing.
TEST(RefusedTerminal, OnlyTheActivationsAnswerSendsItBackToPairing) {
    struct Case {
        const char* name;
        std::function<void(Session&)> answer;
        bool terminalRefused;
    };
    const Case refusals[] = {
        {"not paired",
         [](Session& s) { s.transport.answer(422, R"({"message":"This terminal is not paired."})"); }, true},
        {"forbidden", [](Session& s) { s.transport.answer(403, R"({"message":"Terminal disabled."})"); },
         true},
        {"wrong PIN",
         [](Session& s) {
             s.transport.answer(422, R"({"message":"These credentials do not match our records.",
                                          "errors":{"password":["The PIN is incorrect."]}})");
         },
         false},
        {"throttled", [](Session& s) { s.transport.answer(429, R"({"message":"Too many attempts."})"); },
         false},
        {"server fault", [](Session& s) { s.transport.answer(500, R"({"message":"Server Error"})"); }, false},
        {"no answer", [](Session& s) { s.transport.fail(QStringLiteral("Connection refused")); }, false},
    };
    for (const Case& c : refusals) {
        Session s;
        s.storage.values["terminal_token"] = "term-1";
        s.start();
        c.answer(s);
        s.store->chooseStaff(sessionRecordFromJson(Json::parse(Ada)));
        s.enterPin("1234");
        EXPECT_EQ(s.form->terminalRefused(), c.terminalRefused) << c.name;
        EXPECT_TRUE(s.store->isPaired()) << c.name << ": a refused sign-in forgets nothing";
    }

    const auto refused = [](Session& s) {
        s.storage.values["terminal_token"] = "term-1";
        s.storage.values["staff"] = Ada;
        s.start();
        s.transport.answer(422, R"({"message":"This terminal is not paired."})");
        s.enterPin("1234");
        EXPECT_TRUE(s.form->terminalRefused());
        s.transport.requests.clear();
    };
    {
        Session s;
        refused(s);
        s.transport.answer(200, R"({"success":false,"status":"pairing"})");
        s.flow->checkPairing();
        EXPECT_EQ(s.sentPaths(), std::vector<std::string>{"/api/auth/device-activation"});
        EXPECT_FALSE(s.store->isPaired());
        EXPECT_FALSE(s.form->terminalRefused());
        EXPECT_TRUE(s.toastTitles().contains(QStringLiteral("Pair This Terminal")));
        EXPECT_EQ(s.storage.values["staff"], Ada) << "the cashier chosen stays for the next pairing";
    }
    {
        Session s;
        refused(s);
        s.transport.answer(200, R"({"success":true,"status":"active","branches":[{"id":1,"name":"Lekki"}],
            "stores":[{"id":2,"name":"Main"}],"staffs":[{"id":1,"name":"Ada","email":"ada@shop.test"}]})");
        s.flow->checkPairing();
        EXPECT_TRUE(s.store->isPaired());
        EXPECT_FALSE(s.form->terminalRefused());
        EXPECT_TRUE(s.form->loginGeneralError().startsWith(QStringLiteral("The back office still knows")));
    }
    {
        Session s;
        refused(s);
        s.transport.fail(QStringLiteral("Connection refused"));
        s.flow->checkPairing();
        EXPECT_TRUE(s.store->isPaired()) << "no answer is no reason to forget the pairing";
        EXPECT_TRUE(s.form->terminalRefused()) << "the way out stays offered";
    }
}
