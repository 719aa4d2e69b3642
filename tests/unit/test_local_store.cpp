#include "platform/ProtectedLocalStore.h"
#include "platform/SodiumCredentialVault.h"
#include "platform/SqliteLocalStore.h"
#include "support/TempDir.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace tillora;
using tillora::testing::TempDir;

namespace {

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<SqliteLocalStore> openStore(const std::filesystem::path& file) {
    auto opened = SqliteLocalStore::open(file, "test", 20);
    EXPECT_TRUE(opened.store) << opened.error;
    return std::move(opened.store);
}

} // namespace

TEST(SqliteLocalStore, ReadsBackWritesAndRemovesAcrossReopen) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    {
        auto store = openStore(file);
        EXPECT_EQ(store->read("products"), std::nullopt);
        ASSERT_TRUE(store->write("products", "[1]"));
        ASSERT_TRUE(store->write("products", "[2]"));
        ASSERT_TRUE(store->write("empty", ""));
        ASSERT_TRUE(store->write("unicode", "\u20A6 caf\u00e9 \xF0\x9F\x9B\x92"));
        ASSERT_TRUE(store->write("gone", "x"));
        ASSERT_TRUE(store->remove("gone"));
        ASSERT_TRUE(store->remove("never-there"));
    }
    auto store = openStore(file);
    EXPECT_EQ(store->read("products"), "[2]");
    EXPECT_EQ(store->read("empty"), "");
    EXPECT_EQ(store->read("unicode"), "\u20A6 caf\u00e9 \xF0\x9F\x9B\x92");
    EXPECT_EQ(store->read("gone"), std::nullopt);
}

TEST(SqliteLocalStore, KeysAreDataNotSql) {
    TempDir dir;
    auto store = openStore(dir.file("store.sqlite3"));
    const std::string key = "x'); DROP TABLE kv; --";
    ASSERT_TRUE(store->write(key, "v"));
    ASSERT_TRUE(store->write("other", "kept"));
    EXPECT_EQ(store->read(key), "v");
    EXPECT_EQ(store->read("other"), "kept");
}

TEST(SqliteLocalStore, AWriteBlockedByAnotherProcessIsReportedAsFailure) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    auto store = openStore(file);
    ASSERT_TRUE(store->write("pending_sales", "[]"));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store->write("pending_sales", "[{\"transaction_id\":\"a\"}]"));
    EXPECT_FALSE(store->remove("pending_sales"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(store->read("pending_sales"), "[]");
    EXPECT_TRUE(store->write("pending_sales", "[1]"));
}

TEST(SqliteLocalStore, ValueWrittenJustBeforeAKillIsThereOnReopen) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    for (int round = 0; round < 5; ++round) {
        const std::string value = "[{\"transaction_id\":\"cart-" + std::to_string(round) + "\"}]";
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            execl(STORE_WRITER_CHILD, STORE_WRITER_CHILD, file.c_str(), "pending_sales", value.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child did not reach its kill, exit " << WEXITSTATUS(status);
        auto store = openStore(file);
        EXPECT_EQ(store->read("pending_sales"), value);
    }
}

TEST(SqliteLocalStore, UnreadableFileIsSetAsideAndAFreshOneStarts) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    const std::string garbage(8192, 'Z');
    std::ofstream(file, std::ios::binary) << garbage;

    auto opened = SqliteLocalStore::open(file, "20261215-120000");
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.setAside.filename(), "store.sqlite3.corrupt-20261215-120000");
    EXPECT_EQ(fileBytes(opened.setAside), garbage) << "the damaged file must be kept for recovery";
    EXPECT_EQ(opened.store->read("pending_sales"), std::nullopt);
    EXPECT_TRUE(opened.store->write("pending_sales", "[]"));
}

TEST(SqliteLocalStore, DamagedPagesAreDetectedAndSetAside) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    {
        auto store = openStore(file);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(store->write("key" + std::to_string(i), std::string(500, 'v')));
    }
    {
        // Fold the write-ahead log in, then scribble over the middle of the table's pages.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(4096 * 3);
        const std::string noise(4096 * 4, '\x5A');
        out.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    auto opened = SqliteLocalStore::open(file, "stamp");
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_FALSE(opened.setAside.empty());
    EXPECT_TRUE(opened.store->write("pos_theme", "dark"));
}

TEST(ProtectedLocalStore, CredentialsNeverReachTheDatabaseFileInClear) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    std::string error;
    auto vault = SodiumCredentialVault::open(dir.file("credentials.key"), error);
    ASSERT_TRUE(vault) << error;
    const std::string secrets[] = {"session-token-3f9a1c", "terminal-token-77d2e0",
                                   "{\"email\":\"a@b.c\",\"hash\":\"h\"}"};
    {
        auto sqlite = openStore(file);
        ProtectedLocalStore store(*sqlite, *vault);
        ASSERT_TRUE(store.write("pos_auth_token", secrets[0]));
        ASSERT_TRUE(store.write("terminal_token", secrets[1]));
        ASSERT_TRUE(store.write("pos_auth_verifier", secrets[2]));
        ASSERT_TRUE(store.write("pos_theme", "light"));
        EXPECT_EQ(store.read("pos_auth_token"), secrets[0]);
        EXPECT_EQ(sqlite->read("pos_theme"), "light");
    }
    std::string bytes;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path part = file;
        part += suffix;
        bytes += fileBytes(part);
    }
    for (const auto& secret : secrets)
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    auto sqlite = openStore(file);
    ProtectedLocalStore store(*sqlite, *vault);
    EXPECT_EQ(store.read("terminal_token"), secrets[1]);
}

TEST(ProtectedLocalStore, ClearValueIsStillReadAndProtectedAtItsNextWrite) {
    TempDir dir;
    std::string error;
    auto vault = SodiumCredentialVault::open(dir.file("credentials.key"), error);
    auto sqlite = openStore(dir.file("store.sqlite3"));
    ProtectedLocalStore store(*sqlite, *vault);

    ASSERT_TRUE(sqlite->write("pos_auth_token", "legacy-clear-token"));
    EXPECT_EQ(store.read("pos_auth_token"), "legacy-clear-token");

    ASSERT_TRUE(store.write("pos_auth_token", "legacy-clear-token"));
    EXPECT_NE(sqlite->read("pos_auth_token"), "legacy-clear-token");
    EXPECT_EQ(store.read("pos_auth_token"), "legacy-clear-token");
}
