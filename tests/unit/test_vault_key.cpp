/*
 * Runs obtainVaultKey through simulated program starts, with an in-memory secret store whose
 * faults can be switched and a key file in a temporary folder. Each call to startWith is one
 * start; the store and the folder live on between calls, so the order of calls is the scenario. A
 * start with nothing sealed may make a key, and later ones must find that key or ask to wait. The
 * last test uses the desktop's keyring instead, and is skipped unless an environment variable is
 * set.
 */
#include "platform/QtKeychainSecretStore.h"
#include "platform/SecretStore.h"
#include "platform/VaultKeySource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <map>

using namespace tillora;
using namespace tillora::testing;

namespace {

// Reads look at available, writes at the other two flags. The map is public so that a test can
// plant a damaged value or clear what was kept.
class MemorySecretStore final : public SecretStore {
public:
    std::map<std::string, std::string> secrets;
    bool available = true;
    bool refuseWrites = false;
    // The write reports success but keeps nothing, so only reading the value back reveals the
    // loss.
    bool losesWrites = false;

    Read read(const std::string& name) override {
        if (!available)
            return {Status::Unavailable, {}, "no bus"};
        // NotFound means the store answered and has no such entry, which callers must be able to
        // tell from Unavailable.
        const auto found = secrets.find(name);
        return found == secrets.end() ? Read{Status::NotFound, {}, {}}
                                      : Read{Status::Found, found->second, {}};
    }
    // The returned text is the error, and an empty one means success.
    std::string write(const std::string& name, const std::string& bytes) override {
        if (refuseWrites)
            return "locked";
        if (!losesWrites)
            secrets[name] = bytes;
        return {};
    }
};

bool fileExists(const std::filesystem::path& file) {
    // The error_code overload does not throw; a failed check reads as no file.
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

VaultKeyOutcome startWith(MemorySecretStore& secrets, const std::filesystem::path& keyFile,
                          bool sealedValuesExist) {
    // The name stays the same at each start, so a later start finds what an earlier one wrote. It
    // is also the entry that the damagedSecret case plants.
    return obtainVaultKey({&secrets, "k", keyFile, sealedValuesExist});
}

// How the secret store behaves at one start.
enum class Keyring { Answers, Absent, RefusesWrites, LosesWrites, Forgot };

// Sets all three flags at each call, so no fault leaks in from the start before. Forgot differs:
// the store answers normally but its contents are gone, and they stay gone for later starts.
void behave(MemorySecretStore& secrets, Keyring keyring) {
    secrets.available = keyring != Keyring::Absent;
    secrets.refuseWrites = keyring == Keyring::RefusesWrites;
    secrets.losesWrites = keyring == Keyring::LosesWrites;
    if (keyring == Keyring::Forgot)
        secrets.secrets.clear();
}

} // namespace

TEST(VaultKey, TheSecretStoreWhenItAnswersTheKeyFileOtherwise) {
    struct Case {
        const char* name;
        std::function<void(MemorySecretStore&, const std::filesystem::path& keyFile)> setUp;
        VaultKey::Place place;
        bool sameKeyAsTheEarlierFile;
    };
    // Leaves a key file behind as an earlier start would. ASSERT_TRUE returns only from this
    // lambda, so the loop below checks again that an earlier key exists before comparing with it.
    const auto earlierFile = [](MemorySecretStore&, const std::filesystem::path& keyFile) {
        std::string error;
        ASSERT_TRUE(SodiumCredentialVault::keyFromFile(keyFile, error)) << error;
    };
    const Case cases[] = {
        {"firstStart", [](MemorySecretStore&, const std::filesystem::path&) {}, VaultKey::Place::SecretStore,
         false},
        {"keyFileMovesIn", earlierFile, VaultKey::Place::SecretStore, true},
        {"noSecretStore",
         [&](MemorySecretStore& s, const std::filesystem::path& f) {
             s.available = false;
             earlierFile(s, f);
         },
         VaultKey::Place::KeyFile, true},
        {"writeRefused",
         [&](MemorySecretStore& s, const std::filesystem::path& f) {
             s.refuseWrites = true;
             earlierFile(s, f);
         },
         VaultKey::Place::KeyFile, true},
        {"writeSaidYesButKeptNothing",
         [&](MemorySecretStore& s, const std::filesystem::path& f) {
             s.losesWrites = true;
             earlierFile(s, f);
         },
         VaultKey::Place::KeyFile, true},
        {"damagedSecret",
         [&](MemorySecretStore& s, const std::filesystem::path& f) {
             // The store answers Found with five bytes, too few for a key, so the key in the file
             // has to be used.
             s.secrets["k"] = "short";
             earlierFile(s, f);
         },
         VaultKey::Place::KeyFile, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto keyFile = dir.file("credentials.key");
        MemorySecretStore secrets;
        c.setUp(secrets, keyFile);
        // Read before the first start, because a later start may remove the file.
        const auto earlier = SodiumCredentialVault::existingKey(keyFile);

        const auto first = startWith(secrets, keyFile, false);
        ASSERT_TRUE(first.key) << c.name << ": " << first.error;
        EXPECT_EQ(first.key->place, c.place) << c.name;
        // This holds for firstStart too: no file existed, yet the start leaves one beside the key
        // it put in the secret store.
        EXPECT_TRUE(fileExists(keyFile)) << c.name << ": the file stays until a second start agrees";
        // The reason is filled in exactly when the key did not end up in the secret store.
        EXPECT_EQ(first.key->why.empty(), c.place == VaultKey::Place::SecretStore) << c.name;
        if (c.sameKeyAsTheEarlierFile) {
            ASSERT_TRUE(earlier) << c.name;
            EXPECT_EQ(first.key->key, *earlier) << c.name << ": values sealed before still open";
        }
        // The second start says that sealed values exist, so a fresh key would be wrong from here
        // on.
        const auto again = startWith(secrets, keyFile, true);
        ASSERT_TRUE(again.key) << c.name;
        EXPECT_EQ(again.key->key, first.key->key) << c.name << ": the next start finds the same key";
        EXPECT_EQ(fileExists(keyFile), c.place == VaultKey::Place::KeyFile)
            << c.name << ": a copied data folder carries no key once the secret store has kept it";
    }
}

// Once something was sealed, every start either opens it with the same key or waits for the
// secret store: whatever the secret store does across starts, no key is ever made afresh.
TEST(VaultKey, NoStartMakesANewKeyOnceValuesAreSealed) {
    // Five behaviours over four starts give 625 sequences, each with its own folder and store.
    constexpr Keyring all[] = {Keyring::Answers, Keyring::Absent, Keyring::RefusesWrites,
                               Keyring::LosesWrites, Keyring::Forgot};
    for (const Keyring atFirst : all)
        for (const Keyring second : all)
            for (const Keyring third : all)
                for (const Keyring fourth : all) {
                    // The digits are the enum's positions, in order of starts: 1040 means Absent,
                    // Answers, Forgot, Answers.
                    const std::string name = std::to_string(int(atFirst)) + std::to_string(int(second)) +
                                             std::to_string(int(third)) + std::to_string(int(fourth));
                    TempDir dir;
                    const auto keyFile = dir.file("credentials.key");
                    MemorySecretStore secrets;
                    behave(secrets, atFirst);
                    const auto first = startWith(secrets, keyFile, false);
                    ASSERT_TRUE(first.key) << name;
                    // Each later start is compared with the first key, not the previous result, so
                    // a slow drift cannot pass. An outcome that waits does not end the sequence,
                    // as the store may answer again at the next start.
                    for (const Keyring later : {second, third, fourth}) {
                        behave(secrets, later);
                        const auto next = startWith(secrets, keyFile, true);
                        if (next.key)
                            EXPECT_EQ(next.key->key, first.key->key)
                                << name << ": a new key strands the sealed";
                        else
                            EXPECT_TRUE(next.waitForSecretStore) << name << ": " << next.error;
                    }
                }
}

TEST(VaultKey, WaitsForASecretStoreThatHoldsTheOnlyKey) {
    TempDir dir;
    const auto keyFile = dir.file("credentials.key");
    MemorySecretStore secrets;
    const auto made = startWith(secrets, keyFile, false);
    ASSERT_TRUE(made.key);
    // The first start keeps the key in both places; this second one finds it in the store and
    // removes the file. Without it the file would still supply the key below.
    ASSERT_TRUE(startWith(secrets, keyFile, true).key);
    ASSERT_FALSE(fileExists(keyFile));

    secrets.available = false; // a till started before its keyring daemon
    const auto late = startWith(secrets, keyFile, true);
    EXPECT_FALSE(late.key);
    // A key made here would differ from the one in the store and could not open what that one
    // sealed, so the outcome must carry no key.
    EXPECT_TRUE(late.waitForSecretStore);
    EXPECT_NE(late.error.find("no bus"), std::string::npos) << late.error;
    EXPECT_FALSE(fileExists(keyFile)) << "no key file made while waiting";

    secrets.available = true;
    const auto back = startWith(secrets, keyFile, true);
    ASSERT_TRUE(back.key);
    EXPECT_EQ(back.key->key, made.key->key);
}

// Values sealed by an earlier version that removed the key file at once, with no marker beside it.
TEST(VaultKey, SealedValuesAloneAreReasonToWait) {
    TempDir dir;
    const auto keyFile = dir.file("credentials.key");
    MemorySecretStore secrets;
    secrets.available = false;
    EXPECT_TRUE(startWith(secrets, keyFile, true).waitForSecretStore);
    secrets.available = true;
    // The store now answers but has no entry. Sealed values still prove that a key once existed,
    // so none may be made.
    EXPECT_TRUE(startWith(secrets, keyFile, true).waitForSecretStore) << "not found is not a reason either";
    EXPECT_FALSE(fileExists(keyFile));
    // Store and folder are as before; only the flag for sealed values has changed, and it alone
    // allows a new key.
    const auto fresh = startWith(secrets, keyFile, false);
    EXPECT_TRUE(fresh.key) << "a terminal with nothing sealed starts with a new key";
}

// Against the desktop's real secret store: run by ctest once inside a private D-Bus session with
// gnome-keyring unlocked by a test password, and once with no bus at all.
TEST(RealSecretStore, KeyLivesInTheKeyringOrInA0600File) {
    // Unset skips the test, "1" expects the keyring to hold the key, and any other value expects
    // the key file.
    const char* expected = std::getenv("TILLORA_KEYRING_EXPECTED");
    if (!expected)
        GTEST_SKIP() << "run by the keyring tests only";
    // QCoreApplication keeps references to argc and argv, so these locals must outlive it. The
    // name is an array because argv needs writable characters.
    int argc = 1;
    char name[] = "test_vault_key";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QtKeychainSecretStore secrets(QStringLiteral("com.tillora.tests"));
    TempDir dir;
    const auto keyFile = dir.file("credentials.key");
    std::string error;
    const auto earlier = SodiumCredentialVault::keyFromFile(keyFile, error);
    ASSERT_TRUE(earlier) << error;

    // The temporary folder's path is part of the entry name, so one run does not find the entry of
    // another in a keyring they share.
    const VaultKeyRequest request{&secrets, "credential-key " + dir.path().string(), keyFile, true};
    const auto first = obtainVaultKey(request);
    ASSERT_TRUE(first.key) << first.error;
    EXPECT_EQ(first.key->key, *earlier);
    if (std::string(expected) == "1") {
        EXPECT_EQ(first.key->place, VaultKey::Place::SecretStore) << first.key->why;
        // The file is removed only once a second start has found the key in the keyring, hence the
        // repeated request.
        const auto again = obtainVaultKey(request);
        ASSERT_TRUE(again.key);
        EXPECT_EQ(again.key->place, VaultKey::Place::SecretStore);
        EXPECT_EQ(again.key->key, first.key->key);
        EXPECT_FALSE(fileExists(keyFile)) << "a copied data folder carries no key";
    } else {
        EXPECT_EQ(first.key->place, VaultKey::Place::KeyFile);
        EXPECT_FALSE(first.key->why.empty());
        struct stat info {};
        ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
        // The mask strips the file type bits from the mode: 0100600 becomes 0600.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}
