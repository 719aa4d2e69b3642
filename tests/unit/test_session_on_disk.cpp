/*
 * Exercises sign-in and lock state across restarts, with a real SQLite file and key file while
 * network, reachability, clock and randomness are test doubles. A terminal is started with `run`,
 * signed in through a scripted reply, then altered either through the session store or by writing
 * raw rows beneath the sealing layer. A second `run` rebuilds the stores from disk, so the checks
 * that follow see what a restarted terminal would conclude. One test edits the lock row, the other
 * replaces the offline verifier.
 */
#include "platform/ProtectedLocalStore.h"
#include "platform/SodiumCredentialVault.h"
#include "platform/SqliteLocalStore.h"
#include "session/AuthStore.h"
#include "session/OfflineVerifier.h"
#include "session/SessionStoreCodec.h"
#include "support/FakeReachability.h"
#include "support/ScriptedTransport.h"
#include "support/SequenceRandom.h"
#include "support/TempDir.h"
#include "support/VirtualClock.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <functional>

using namespace tillora;
using namespace tillora::testing;

namespace {

// libsodium's minimum password-hashing cost keeps the many sign-ins here quick; it suits tests
// only.
const OfflineVerifier::Cost FastCost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};

// A terminal's session on a real database file and key file; `run` opens them as a start does.
struct DiskTerminal {
    // Declared first so it is destroyed last, after the stores and vault that use files inside it.
    TempDir dir;
    FakeReachability reachability;
    SequenceRandom random;
    VirtualClock clock;
    ScriptedTransport transport;
    std::unique_ptr<SodiumCredentialVault> vault;
    std::unique_ptr<SqliteLocalStore> sqlite; // the raw rows, as someone with the file sees them
    std::unique_ptr<ProtectedLocalStore> storage;
    std::unique_ptr<AuthStore> store;

    // Can be called repeatedly: the directory and the test doubles survive, while the vault and
    // stores are rebuilt. A failed ASSERT leaves only this function, so the calling test carries
    // on.
    void run() {
        // Teardown runs from the top layer down, because each store is built over the objects
        // below it. The old vault is replaced only once `storage` is gone.
        store.reset();
        storage.reset();
        sqlite.reset();
        std::string error;
        vault = SodiumCredentialVault::open(dir.file("credentials.key"), error);
        ASSERT_TRUE(vault) << error;
        auto opened = SqliteLocalStore::open(dir.file("store.sqlite3"), "test", 20);
        ASSERT_TRUE(opened.store) << opened.error;
        sqlite = std::move(opened.store);
        storage = std::make_unique<ProtectedLocalStore>(*sqlite, *vault);
        AuthStore::Options options;
        options.verifierCost = FastCost;
        store = std::make_unique<AuthStore>(AuthStore::Ports{*storage, reachability, random, clock, transport,
                                                             QStringLiteral("https://bo.test/api")},
                                            options);
    }
    // The reply must be scripted before `login` asks for it. Email and PIN stay fixed, so the
    // token is what tells one session from another; it is spliced into the JSON unescaped and must
    // need no escaping.
    void signInOnline(const char* token) {
        transport.answer(200, QByteArray(R"({"data":{"user":{"email":"ada@shop.test"},"token":")") + token +
                                  R"("}})");
        auto outcome = start(store->login("ada@shop.test", "1234"));
        ASSERT_TRUE(outcome->value->success());
    }
    // Returns an empty string on success and the refusal message otherwise. Reachability is down
    // only for this attempt, so later online sign-ins are unaffected.
    [[nodiscard]] std::string offlineSignIn(const char* pin) {
        reachability.goOffline();
        auto outcome = start(store->login("ada@shop.test", pin));
        reachability.goOnline();
        return outcome->value->success() ? "" : outcome->value->message();
    }
};

} // namespace

// Whoever can write the database file but lacks the key can neither lift the lock nor plant a
// PIN: every edit of the lock row, and any verifier not sealed here, leaves the terminal locked.
TEST(SessionOnDisk, EditedLockRowsNeverUnlock) {
    struct Case {
        const char* name;
        std::function<void(DiskTerminal&, const std::string& earlierOpenRow)> edit;
        const char* status;
        bool unverified;
    };
    // `unverified` separates a lock the cashier set from one imposed because the row could not be
    // trusted: both report "locked", but only the second expects true.
    const Case cases[] = {
        {"untouched", [](DiskTerminal&, const std::string&) {}, "authenticated", false},
        {"lockedByTheCashier", [](DiskTerminal& t, const std::string&) { t.store->lockTerminal(); }, "locked",
         false},
        {"plainFalse",
         [](DiskTerminal& t, const std::string&) { ASSERT_TRUE(t.sqlite->write("pos_is_locked", "false")); },
         "locked", true},
        {"plainOpenRowOfThisSession",
         [](DiskTerminal& t, const std::string&) {
             // "second" is the token of the current sign-in, so even the right session in the
             // clear is refused.
             ASSERT_TRUE(t.sqlite->write("pos_is_locked", "false\nsecond"));
         },
         "locked", true},
        {"rowDeleted",
         [](DiskTerminal& t, const std::string&) { ASSERT_TRUE(t.sqlite->remove("pos_is_locked")); },
         "locked", true},
        {"sealedRowOfAnEarlierSessionCopiedBack",
         [](DiskTerminal& t, const std::string& earlier) {
             // The row copied back was genuinely sealed here, but under the token "first" while
             // the session is now "second". Sealing alone is therefore not enough; the row must
             // also belong to the current session.
             t.store->lockTerminal();
             ASSERT_TRUE(t.sqlite->write("pos_is_locked", earlier));
         },
         "locked", true},
        {"garbageInSealedForm",
         [](DiskTerminal& t, const std::string&) {
             ASSERT_TRUE(
                 t.sqlite->write("pos_is_locked", std::string(SodiumCredentialVault::Prefix) + "AAAA"));
         },
         "locked", true},
    };
    for (const Case& c : cases) {
        DiskTerminal t;
        t.run();
        t.signInOnline("first");
        // Read through `sqlite`, not `storage`, to capture the stored text as it is and let a case
        // write it back unchanged.
        const std::string earlierOpenRow = t.sqlite->read("pos_is_locked").value_or("");
        t.signInOnline("second");
        c.edit(t, earlierOpenRow);
        t.run();
        EXPECT_EQ(t.store->sessionStatus(), c.status) << c.name;
        EXPECT_EQ(t.store->lockUnverified(), c.unverified) << c.name;
        // Converting to std::string makes this compare text rather than pointers.
        EXPECT_EQ(t.store->isLocked(), std::string(c.status) == "locked") << c.name;
        // The PIN still opens it, and the next start finds it open.
        t.signInOnline("third");
        t.run();
        EXPECT_EQ(t.store->sessionStatus(), "authenticated") << c.name;
        EXPECT_FALSE(t.store->lockUnverified()) << c.name;
    }
}

TEST(SessionOnDisk, OnlyAVerifierSealedHereSignsInOffline) {
    DiskTerminal t;
    t.run();
    t.signInOnline("first");
    t.store->lockTerminal();
    // Proves the offline path works before the record is replaced, so the later refusals can be
    // put down to the planted row.
    EXPECT_EQ(t.offlineSignIn("1234"), "") << "the verifier this terminal wrote works";
    t.store->lockTerminal();

    // A verifier for a PIN of the intruder's choosing, well formed but in the clear.
    const auto planted = OfflineVerifier::make("ada@shop.test", "0000", FastCost);
    ASSERT_TRUE(planted);
    // Writing straight to `sqlite` bypasses `storage`, so the row is left unsealed, and it
    // overwrites the genuine verifier.
    ASSERT_TRUE(t.sqlite->write("pos_auth_verifier", verifierText(*planted)));
    t.run();
    const std::string refused = t.offlineSignIn("0000");
    // "0000" does match the planted verifier, so the exact message matters: it shows the record
    // was rejected, not the PIN.
    EXPECT_EQ(refused, "The offline sign-in record on this terminal could not be verified. "
                       "Connect to the network and sign in online.");
    EXPECT_EQ(t.store->sessionStatus(), "locked");
    EXPECT_EQ(t.offlineSignIn("1234"), refused) << "nor the old PIN: the record is gone";
}
