/*
 * Checks how an AuthStore rebuilds its session from the rows of a local store, and which rows it
 * writes or removes afterwards. A test fills the storage map first and then calls start(), because
 * the new store takes its session from the rows it finds. Storage belongs to the fixture, so a
 * second start() on the same fixture behaves like the next run of the program. The last two tests
 * follow a rejected session from memory into the stored lock row.
 */
#include "session/AuthStore.h"
#include "support/FakeReachability.h"
#include "support/MemoryLocalStore.h"
#include "support/ScriptedTransport.h"
#include "support/SequenceRandom.h"
#include "support/VirtualClock.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>

using namespace tillora;
using namespace tillora::testing;

namespace {

// The store works over these members, so a test that keeps one declares it after the fixture and
// thereby destroys it first.
struct Fixture {
    MemoryLocalStore storage;
    FakeReachability reachability;
    SequenceRandom random;
    VirtualClock clock;
    ScriptedTransport transport;

    std::unique_ptr<AuthStore> start() {
        return std::make_unique<AuthStore>(AuthStore::Ports{storage, reachability, random, clock, transport,
                                                            QStringLiteral("https://bo.test/api")},
                                           AuthStore::Options{});
    }
};

} // namespace

TEST(AuthStoreRestore, EmptyStoreStartsLoggedOutUnpairedWithDefaults) {
    Fixture f;
    auto store = f.start();
    EXPECT_EQ(store->sessionStatus(), "logged_out");
    EXPECT_EQ(store->syncStatus(), "synced");
    EXPECT_FALSE(store->hasToken());
    EXPECT_EQ(store->terminalToken(), "");
    EXPECT_FALSE(store->isLocked());
    // With no stored abilities row the three defaults apply.
    EXPECT_EQ(store->abilities(), Json::parse(R"(["pos:access","pos:transactions","pos:offline-sync"])"));
    EXPECT_EQ(store->deviceId().size(), 8);
    // Indexing a missing row yields an empty string, which cannot equal an eight-character id, so
    // this also proves that the row was written.
    EXPECT_EQ(f.storage.values["pos_device_id"], store->deviceId().toStdString());
}

TEST(AuthStoreRestore, DeviceIdIsMadeOnceAndKept) {
    Fixture f;
    // The first store is a temporary and is gone before the second is built, so the id can only
    // come back through storage.
    const QString first = f.start()->deviceId();
    EXPECT_EQ(f.start()->deviceId(), first);
}

struct SessionCase {
    const char* name;
    std::map<std::string, std::string> stored;
    bool online;
    const char* sessionStatus;
    const char* syncStatus;
    bool locked;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the same namespace as
// SessionCase.
void PrintTo(const SessionCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class AuthStoreSessionTable : public ::testing::TestWithParam<SessionCase> {};

TEST_P(AuthStoreSessionTable, RestoresSessionAndStateMachines) {
    const SessionCase& c = GetParam();
    Fixture f;
    f.storage.values.insert(c.stored.begin(), c.stored.end());
    // Going online first gives both kinds of case a definite starting state, whatever the fake
    // begins with.
    f.reachability.goOnline();
    if (!c.online)
        f.reachability.goOffline();
    auto store = f.start();
    EXPECT_EQ(store->sessionStatus(), c.sessionStatus);
    EXPECT_EQ(store->syncStatus(), c.syncStatus);
    EXPECT_EQ(store->isLocked(), c.locked);
}

// An open lock row is "false", a newline and the session's token, so "false\nt" opens token "t"
// while "false\nolder" leaves it locked. The lock counts only once there is a session: without a
// usable token and user the result is logged_out and not locked, even when the lock row is
// missing. The names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthStoreSessionTable,
    ::testing::Values(
        SessionCase{
            "tokenAndUser",
            {{"pos_auth_token", "t"}, {"pos_auth_user", R"({"email":"a@b"})"}, {"pos_is_locked", "false\nt"}},
            true,
            "authenticated",
            "synced",
            false},
        SessionCase{"locked",
                    {{"pos_auth_token", "t"}, {"pos_auth_user", "{}"}, {"pos_is_locked", "true"}},
                    true,
                    "locked",
                    "synced",
                    true},
        // Only the open lock written for this very token opens it: anything else locks.
        SessionCase{"lockRowOfAnotherKind",
                    {{"pos_auth_token", "t"}, {"pos_auth_user", "{}"}, {"pos_is_locked", "TRUE"}},
                    true,
                    "locked",
                    "synced",
                    true},
        SessionCase{"lockRowMissing",
                    {{"pos_auth_token", "t"}, {"pos_auth_user", "{}"}},
                    true,
                    "locked",
                    "synced",
                    true},
        SessionCase{"lockRowWithoutItsSession",
                    {{"pos_auth_token", "t"}, {"pos_auth_user", "{}"}, {"pos_is_locked", "false"}},
                    true,
                    "locked",
                    "synced",
                    true},
        SessionCase{"lockRowOfAnEarlierSession",
                    {{"pos_auth_token", "t"}, {"pos_auth_user", "{}"}, {"pos_is_locked", "false\nolder"}},
                    true,
                    "locked",
                    "synced",
                    true},
        SessionCase{"userDoesNotParse",
                    {{"pos_auth_token", "t"}, {"pos_auth_user", "{oops"}, {"pos_is_locked", "false\nt"}},
                    true,
                    "logged_out",
                    "synced",
                    false},
        SessionCase{"emptyToken",
                    {{"pos_auth_token", ""}, {"pos_auth_user", "{}"}},
                    true,
                    "logged_out",
                    "synced",
                    false},
        SessionCase{"offline",
                    {{"pos_auth_token", "t"}, {"pos_auth_user", "{}"}, {"pos_is_locked", "false\nt"}},
                    false,
                    "authenticated",
                    "offline",
                    false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(AuthStoreRestore, AbilitiesFallBackToTheDefaultList) {
    for (const char* stored : {"", "not json", "{bad"}) {
        Fixture f;
        f.storage.values["pos_auth_abilities"] = stored;
        EXPECT_EQ(f.start()->abilities().size(), 3u) << stored;
    }
    Fixture f;
    f.storage.values["pos_auth_abilities"] = R"(["*"])";
    auto store = f.start();
    EXPECT_TRUE(store->hasAbility("pos:anything"));
}

TEST(AuthStoreRestore, HasAbilityNeedsAList) {
    // These rows are valid JSON, so the default list does not step in. It contains pos:access, so
    // a fallback applied here by mistake would make the check fail.
    for (const char* stored : {R"({"pos:access": true})", "null", "[]"}) {
        Fixture f;
        f.storage.values["pos_auth_abilities"] = stored;
        EXPECT_FALSE(f.start()->hasAbility("pos:access")) << stored << ": parses, and grants nothing";
    }
}

TEST(AuthStoreRestore, ClearLocalSessionRemovesExactlyItsEightKeys) {
    Fixture f;
    const std::vector<std::string> cleared = {"pos_auth_token", "pos_auth_user",     "pos_auth_abilities",
                                              "pos_is_locked",  "pos_auth_verifier", "products",
                                              "terminal_token", "terminal_name"};
    const std::vector<std::string> kept = {
        "pos_device_id", "tillora_device_id", "staffs",    "business", "branche", "store",
        "staff",         "pending_sales",     "pos_shift", "pos_theme"};
    for (const auto& key : cleared)
        f.storage.values[key] = "\"x\"";
    for (const auto& key : kept)
        f.storage.values[key] = "{\"kept\":true}";
    // These two get bare text instead of the quoted filler, so that the terminal token can be
    // compared below.
    f.storage.values["pos_auth_token"] = "tok";
    f.storage.values["terminal_token"] = "term";
    auto store = f.start();

    store->clearLocalSession();
    for (const auto& key : cleared)
        EXPECT_FALSE(f.storage.values.contains(key)) << key;
    for (const auto& key : kept)
        EXPECT_EQ(f.storage.values[key], "{\"kept\":true}") << key;
    EXPECT_EQ(store->sessionStatus(), "logged_out");
    EXPECT_FALSE(store->hasToken());
    EXPECT_EQ(store->terminalToken(), "term") << "the same run keeps its terminal token";
    // The clear leaves the running store with no abilities at all, whereas a new store that finds
    // no row starts with the defaults.
    EXPECT_TRUE(store->abilities().empty());
}

TEST(AuthStoreRestore, UnauthorizedAndLockArePersisted) {
    Fixture f;
    f.storage.values["pos_auth_token"] = "t";
    f.storage.values["pos_auth_user"] = "{}";
    // Without a lock row the session comes up locked; handleUnauthorized() then moves it on to
    // reauth_required.
    auto store = f.start();
    store->handleUnauthorized();
    EXPECT_EQ(store->sessionStatus(), "reauth_required");
    EXPECT_EQ(store->syncStatus(), "reauth_required");
    EXPECT_EQ(f.storage.values["pos_is_locked"], "true");
    // The reauth_required status does not outlive the run: the next store sees the token, the user
    // and the lock row "true", and reports a plain lock.
    EXPECT_EQ(f.start()->sessionStatus(), "locked");
}

TEST(AuthStoreClient, AnyRejectedRequestLocksTheSessionBeforeTheCallerSeesIt) {
    Fixture f;
    f.storage.values["pos_auth_token"] = "live-token";
    f.storage.values["pos_auth_user"] = "{}";
    auto store = f.start();
    // The scripted answer has to be queued before the request is sent.
    f.transport.answer(401);
    // This is the free start() from the test support, not the fixture's method. The call must have
    // finished at once, since the checks below read its effects.
    auto outcome = start(store->client().getDevices());
    ASSERT_TRUE(outcome->done());
    EXPECT_EQ(f.transport.header(0, "Authorization"), "Bearer live-token") << "the in-memory token is sent";
    EXPECT_EQ(store->sessionStatus(), "reauth_required");
    EXPECT_TRUE(store->isLocked());
    EXPECT_EQ(f.storage.values["pos_is_locked"], "true");
}
