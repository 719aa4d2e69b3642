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

class MemorySecretStore final : public SecretStore {
public:
    std::map<std::string, std::string> secrets;
    bool available = true;
    bool refuseWrites = false;
    bool losesWrites = false;

    Read read(const std::string& name) override {
        if (!available)
            return {Status::Unavailable, {}, "no bus"};
        const auto found = secrets.find(name);
        return found == secrets.end() ? Read{Status::NotFound, {}, {}}
                                      : Read{Status::Found, found->second, {}};
    }
    std::string write(const std::string& name, const std::string& bytes) override {
        if (refuseWrites)
            return "locked";
        if (!losesWrites)
            secrets[name] = bytes;
        return {};
    }
};

bool fileExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

} // namespace

TEST(VaultKey, TheSecretStoreWhenItAnswersTheKeyFileOtherwise) {
    struct Case {
        const char* name;
        std::function<void(MemorySecretStore&, const std::filesystem::path& keyFile)> setUp;
        VaultKey::Place place;
        bool keyFileLeft;
        bool sameKeyAsTheEarlierFile;
    };
    const auto earlierFile = [](MemorySecretStore&, const std::filesystem::path& keyFile) {
        std::string error;
        ASSERT_TRUE(SodiumCredentialVault::keyFromFile(keyFile, error)) << error;
    };
    const Case cases[] = {
        {"firstStart", [](MemorySecretStore&, const std::filesystem::path&) {}, VaultKey::Place::SecretStore,
         false, false},
        {"keyFileMovesIn", earlierFile, VaultKey::Place::SecretStore, false, true},
        {"noSecretStore",
         [&](MemorySecretStore& s, const std::filesystem::path& f) {
             s.available = false;
             earlierFile(s, f);
         },
         VaultKey::Place::KeyFile, true, true},
        {"writeRefused",
         [&](MemorySecretStore& s, const std::filesystem::path& f) {
             s.refuseWrites = true;
             earlierFile(s, f);
         },
         VaultKey::Place::KeyFile, true, true},
        {"writeSaidYesButKeptNothing",
         [&](MemorySecretStore& s, const std::filesystem::path& f) {
             s.losesWrites = true;
             earlierFile(s, f);
         },
         VaultKey::Place::KeyFile, true, true},
        {"damagedSecret",
         [&](MemorySecretStore& s, const std::filesystem::path& f) {
             s.secrets["k"] = "short";
             earlierFile(s, f);
         },
         VaultKey::Place::KeyFile, true, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto keyFile = dir.file("credentials.key");
        MemorySecretStore secrets;
        c.setUp(secrets, keyFile);
        std::string error;
        const auto earlier =
            fileExists(keyFile) ? SodiumCredentialVault::keyFromFile(keyFile, error) : std::nullopt;

        const auto first = obtainVaultKey(&secrets, "k", keyFile, error);
        ASSERT_TRUE(first) << c.name << ": " << error;
        EXPECT_EQ(first->place, c.place) << c.name;
        EXPECT_EQ(fileExists(keyFile), c.keyFileLeft) << c.name;
        EXPECT_EQ(first->why.empty(), c.place == VaultKey::Place::SecretStore) << c.name;
        if (c.sameKeyAsTheEarlierFile) {
            ASSERT_TRUE(earlier) << c.name;
            EXPECT_EQ(first->key, *earlier) << c.name << ": values sealed before still open";
        }
        const auto again = obtainVaultKey(&secrets, "k", keyFile, error);
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(again->key, first->key) << c.name << ": the next start finds the same key";
    }
}

// Against the desktop's real secret store: run by ctest once inside a private D-Bus session with
// gnome-keyring unlocked by a test password, and once with no bus at all.
TEST(RealSecretStore, KeyLivesInTheKeyringOrInA0600File) {
    const char* expected = std::getenv("TILLORA_KEYRING_EXPECTED");
    if (!expected)
        GTEST_SKIP() << "run by the keyring tests only";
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

    const auto first = obtainVaultKey(&secrets, "credential-key " + dir.path().string(), keyFile, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->key, *earlier);
    if (std::string(expected) == "1") {
        EXPECT_EQ(first->place, VaultKey::Place::SecretStore) << first->why;
        EXPECT_FALSE(fileExists(keyFile)) << "a copied data folder carries no key";
        const auto again = obtainVaultKey(&secrets, "credential-key " + dir.path().string(), keyFile, error);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->place, VaultKey::Place::SecretStore);
        EXPECT_EQ(again->key, first->key);
        EXPECT_FALSE(fileExists(keyFile));
    } else {
        EXPECT_EQ(first->place, VaultKey::Place::KeyFile);
        EXPECT_FALSE(first->why.empty());
        struct stat info {};
        ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}
