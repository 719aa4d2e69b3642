#include "platform/DataFolderCheck.h"
#include "platform/ProtectedLocalStore.h"
#include "platform/SodiumCredentialVault.h"
#include "platform/SqliteLocalStore.h"
#include "platform/StorePresence.h"
#include "platform/StoreSalvageReport.h"
#include "support/BesideThisProgram.h"
#include "support/TempDir.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

using namespace tillora;
using tillora::testing::TempDir;

namespace {

// A file that does not exist gives an empty string, because the stream fails to open and the
// iterators meet at once. Callers that join several files rely on this.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed open is recorded as a test failure but still returns a null pointer, since a fatal
// assertion cannot be used in a function that returns a value.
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
        // The inner scope closes this store, so the reads further down come from what reached the
        // disk and not from this connection.
        auto store = openStore(file);
        EXPECT_EQ(store->read("products"), std::nullopt);
        ASSERT_TRUE(store->write("products", "[1]"));
        ASSERT_TRUE(store->write("products", "[2]"));
        ASSERT_TRUE(store->write("empty", ""));
        ASSERT_TRUE(store->write("unicode", "\u20A6 caf\u00e9 \xF0\x9F\x9B\x92"));
        ASSERT_TRUE(store->write("gone", "x"));
        ASSERT_TRUE(store->remove("gone"));
        // Removing a key that was never written counts as success: the result asked for already
        // holds.
        ASSERT_TRUE(store->remove("never-there"));
    }
    auto store = openStore(file);
    EXPECT_EQ(store->read("products"), "[2]");
    // An empty value is a stored value. It must come back as an empty string and not as the
    // nullopt that stands for a missing key.
    EXPECT_EQ(store->read("empty"), "");
    EXPECT_EQ(store->read("unicode"), "\u20A6 caf\u00e9 \xF0\x9F\x9B\x92");
    EXPECT_EQ(store->read("gone"), std::nullopt);
}

TEST(SqliteLocalStore, OnlyItsOwnerCanReadTheFolderItMakesAndTheFile) {
    TempDir dir;
    const auto file = dir.path() / "made" / "store.sqlite3";
    auto store = openStore(file);
    ASSERT_TRUE(store->write("pending_sales", "[]"));
    // The mask drops the set-id and sticky bits, leaving the nine read, write and execute bits to
    // compare.
    const auto mode = [](const std::filesystem::path& path) {
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    EXPECT_EQ(mode(file.parent_path()), std::filesystem::perms::owner_all);
    EXPECT_EQ(mode(file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The log must be checked while the store is open, because SQLite normally deletes it when the
    // last connection closes. It holds the same data as the main file, so it needs the same mode.
    std::filesystem::path wal = file;
    wal += "-wal";
    EXPECT_EQ(mode(wal), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SqliteLocalStore, KeysAreDataNotSql) {
    TempDir dir;
    auto store = openStore(dir.file("store.sqlite3"));
    // Pasted into a statement as text, this key would close the string and drop the table. Both
    // reads below succeed only if keys are bound as parameters.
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
    // This second connection holds the write lock until its rollback, so the store's write and
    // remove cannot start and must return false instead of claiming success.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store->write("pending_sales", "[{\"transaction_id\":\"a\"}]"));
    EXPECT_FALSE(store->remove("pending_sales"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The refused write and the refused remove both left the old value in place, and the same
    // store object writes again once the lock is gone.
    EXPECT_EQ(store->read("pending_sales"), "[]");
    EXPECT_TRUE(store->write("pending_sales", "[1]"));
}

TEST(SqliteLocalStore, ARowOnADamagedPageReadsAsAFailureNotAsMissing) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    auto store = openStore(file);
    const std::string queue(20000, 'Q'); // long enough to run over several pages
    ASSERT_TRUE(store->write("pending_sales", queue));
    {
        // Another connection moves everything into the file, so the next read comes from disk.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        // The added row also serves as the control: it sits on an undamaged page and must still be
        // readable at the end.
        ASSERT_EQ(sqlite3_exec(other, "INSERT INTO kv VALUES('touch', '1'); PRAGMA wal_checkpoint(TRUNCATE)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    // Damage the link from the row's first continuation page to the next one.
    std::string bytes = fileBytes(file);
    // SQLite puts a long value on a chain of overflow pages, each starting with the four-byte
    // number of the next page and followed by content. That is why the search looks for the run of
    // Q at offset 4 of a page.
    constexpr std::size_t PageSize = 4096;
    bool damaged = false;
    // Starts at the second page, since the first holds the database header, and stops after the
    // first match so that a single link is broken.
    for (std::size_t page = PageSize; page + PageSize <= bytes.size() && !damaged; page += PageSize)
        if (bytes.compare(page + 4, 64, queue, 0, 64) == 0) {
            // Four bytes replace four bytes, so the file keeps its size. The new link names page
            // 0x7fffffff, far beyond the end of this small file, so following it must fail.
            bytes.replace(page, 4, "\x7f\xff\xff\xff");
            damaged = true;
        }
    ASSERT_TRUE(damaged);
    {
        // Opening with the in flag as well keeps the file from being truncated. The bytes are
        // overwritten in place, so the handle the store already holds sees the damage.
        std::ofstream out(file, std::ios::binary | std::ios::in);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_TRUE(store->readChecked("pending_sales").failed()) << "a queue that cannot be read is not empty";
    EXPECT_EQ(store->read("touch"), "1") << "rows on sound pages still read";
}

TEST(SqliteLocalStore, ValueWrittenJustBeforeAKillIsThereOnReopen) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    const std::string writer = tillora::testing::besideThisProgram("store_writer_child").string();
    for (int round = 0; round < 5; ++round) {
        // The value differs in each round, so one left over from the round before cannot pass for
        // the new one.
        const std::string value = "[{\"transaction_id\":\"cart-" + std::to_string(round) + "\"}]";
        // No store is open in the parent at this point, because the one from the previous round
        // was closed at the end of the loop body. SQLite connections must not be carried across a
        // fork.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            execl(writer.c_str(), writer.c_str(), file.c_str(), "pending_sales", value.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. The child must leave without running the parent's
            // exit handlers or the remaining tests, and the 127 then shows up in the message of
            // the signal check below.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A normal exit would have closed the database tidily and proved nothing, so the round
        // counts only if a signal ended the child.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child did not reach its kill, exit " << WEXITSTATUS(status);
        auto store = openStore(file);
        EXPECT_EQ(store->read("pending_sales"), value);
    }
}

// A desktop shutdown ends the terminal by SIGTERM (or a terminal's Ctrl+C, or a hang-up): it ends
// as closing the window does, the store closed and its log folded in, so the next start does
// not read a big log again.
TEST(SqliteLocalStore, ASignalToEndClosesTheStoreAndLeavesNoLog) {
    const std::string writer = tillora::testing::besideThisProgram("store_writer_child").string();
    const std::string big(100'000, 'x');
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir dir;
        const auto file = dir.file("store.sqlite3");
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            dup2(out[1], STDOUT_FILENO);
            execl(writer.c_str(), writer.c_str(), file.c_str(), "catalogue", big.c_str(), "serve",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char ready[6] = {};
        ASSERT_EQ(read(out[0], ready, 5), 5) << "the child never got ready";
        close(out[0]);
        auto wal = file;
        wal += "-wal";
        ASSERT_TRUE(std::filesystem::exists(wal)) << "the write is still in the log";
        kill(child, signalNumber);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << signalNumber << " without closing the store";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(std::filesystem::exists(wal)) << "signal " << signalNumber << " left the log behind";
        EXPECT_EQ(openStore(file)->read("catalogue"), big);
    }
}

// A big write (a catalogue, a converted queue) leaves no big log for a later start to read again,
// whether the lane is stopped after it or killed; a reader that held the log off does not keep it.
TEST(SqliteLocalStore, ABigWriteLeavesNoBigLogEvenWhenAReaderHeldItOff) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    auto wal = file;
    wal += "-wal";
    auto store = openStore(file);
    const std::string big(12'000'000, 'c');
    ASSERT_TRUE(store->write("catalogue", big));
    EXPECT_LT(std::filesystem::file_size(wal), 1'000'000u) << "the write's log is emptied at once";

    const auto endingWith = [&](const char* how, const std::function<void()>& afterTheReader) {
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM kv;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_TRUE(store->write("catalogue", std::string(12'000'000, how[0])))
            << "a reader never fails a write";
        EXPECT_GT(std::filesystem::file_size(wal), 8'000'000u) << how << ": the reader holds the log";
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        afterTheReader();
        EXPECT_LT(std::filesystem::file_size(wal), 1'000'000u) << how << ": the log is emptied";
    };
    endingWith("the reader's end", [&] { store->checkpointBigLog(); });
    endingWith("a small write", [&] { ASSERT_TRUE(store->write("small", "1")); });
    store.reset();
    EXPECT_EQ(openStore(file)->read("catalogue"), std::string(12'000'000, 'a'));
}

TEST(SqliteLocalStore, UnreadableFileIsSetAsideAndAFreshOneStarts) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    // Two pages' worth of Z has no SQLite header, so there is nothing to salvage and the
    // replacement store starts empty.
    const std::string garbage(8192, 'Z');
    std::ofstream(file, std::ios::binary) << garbage;

    auto opened = SqliteLocalStore::open(file, "20261215-120000");
    ASSERT_TRUE(opened.store) << opened.error;
    // The name is the original file name, then .corrupt-, then the stamp passed to open. The
    // caller chooses the stamp, so the test can predict the name.
    EXPECT_EQ(opened.setAside.filename(), "store.sqlite3.corrupt-20261215-120000");
    EXPECT_EQ(fileBytes(opened.setAside), garbage) << "the damaged file must be kept for recovery";
    EXPECT_EQ(opened.store->read("pending_sales"), std::nullopt);
    EXPECT_TRUE(opened.store->write("pending_sales", "[]"));
}

namespace {

// Folds the write-ahead log into the file, then scribbles over `count` pages from `first` on.
void scribbleOverPages(const std::filesystem::path& file, int first, int count) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Leaving write-ahead mode as well as truncating the log means no sound copy of a page remains
    // beside the file to hide the damage.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    // Pages count from zero here: first 20 with count 3 overwrites 12288 bytes from offset 81920.
    // SQLite itself numbers pages from 1, so these are its pages 21 to 23.
    out.seekp(std::streamoff{4096} * first);
    const std::string noise(static_cast<std::size_t>(4096 * count), '\x5A');
    out.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

// A store of 200 values with the queue first, then its middle pages scribbled over.
void damageMiddlePages(const std::filesystem::path& file, std::map<std::string, std::string>& written) {
    {
        auto store = openStore(file);
        // The map records what each key should read back as, so that a salvaged value can be
        // compared with the one written.
        written["pending_sales"] = R"([{"transaction_id":"cart-1","total":5}])";
        ASSERT_TRUE(store->write("pending_sales", written["pending_sales"]));
        // These two records go to the queue and not to the key-value rows, so they are absent from
        // the map. Callers add 2 when they compare counts.
        ASSERT_TRUE(store->queueImport(
            {{"cart-2", R"({"total":2})", "", 0}, {"cart-3", R"({"total":3})", "422", 0}}, {}));
        for (int i = 0; i < 200; ++i) {
            const std::string key = "key" + std::to_string(i);
            // Letters repeat every 26 keys, so key0 and key26 are both filled with a and key27
            // with b. At 500 bytes each, the 200 values take up some 100 KB, enough pages for the
            // damage to miss most of them.
            written[key] = std::string(500, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(store->write(key, written[key]));
        }
    }
    // The middle of the file: past the tables' roots, inside the values' pages.
    const auto pages = static_cast<int>(std::filesystem::file_size(file) / 4096);
    // In a file of 40 pages, for example, this overwrites pages 18 to 21 counted from zero.
    scribbleOverPages(file, pages / 2 - 2, 4);
}

// How many of this process's open files are `file`.
int openHandlesTo(const std::filesystem::path& file) {
    int count = 0;
    std::error_code error;
    // Each entry in this folder is a link to an open file. The link text is compared as it stands,
    // so the path passed in must be absolute and free of symbolic links. The error code keeps a
    // descriptor that vanishes during the walk from throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error) == file)
            ++count;
    return count;
}

} // namespace

TEST(SqliteLocalStore, DamagedFileIsSalvagedKeptAndNeverOverwritten) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    std::map<std::string, std::string> written;
    damageMiddlePages(file, written);
    // Taken before open, which moves the damaged file to its set-aside name.
    const std::string damagedBytes = fileBytes(file);

    auto opened = SqliteLocalStore::open(file, "stamp");
    ASSERT_TRUE(opened.store) << opened.error;
    ASSERT_FALSE(opened.setAside.empty());
    EXPECT_EQ(fileBytes(opened.setAside), damagedBytes) << "the damaged file is kept as it was";
    EXPECT_TRUE(opened.salvage.pendingSalesRecovered);
    // The leading space in the searched text keeps a number such as 12 from matching as the 2.
    EXPECT_NE(salvageReport(opened).find(" 2 of 2 queued sales recovered. "), std::string::npos)
        << salvageReport(opened);
    const auto queue = opened.store->queueAt(0, 10);
    ASSERT_TRUE(queue && queue->size() == 2u) << "the queue's rows come over";
    EXPECT_EQ((*queue)[0].id, "cart-2");
    EXPECT_EQ((*queue)[1].value, R"({"total":3})");
    EXPECT_EQ((*queue)[1].note, "422");
    EXPECT_GT(opened.salvage.recovered, 150u) << "rows on undamaged pages come over";
    // The map holds 201 entries, the queue value and 200 keys, and the queue has 2 records, so a
    // full recovery would be 203. Anything from 151 to 202 passes: most rows saved, at least one
    // lost.
    EXPECT_LT(opened.salvage.recovered, written.size() + 2) << "the test must damage something";
    std::size_t carried = 0;
    for (const auto& [key, value] : written)
        if (const auto read = opened.store->read(key)) {
            EXPECT_EQ(*read, value) << key << " came over changed";
            ++carried;
        }
    // Ties the reported number to the rows that can really be read: the key-value rows found plus
    // the two queue records must equal the salvage count.
    EXPECT_EQ(carried + 2, opened.salvage.recovered);
    EXPECT_TRUE(opened.store->write("pos_theme", "dark"));
    EXPECT_EQ(openHandlesTo(opened.setAside), 0) << "the damaged file is let go once read";
    // The store is closed before its file is overwritten, so that the next open meets the new
    // damage with no connection still holding the old content.
    opened.store.reset();

    // A second damage in the same second gets a name of its own.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(8192, 'Z');
    // The stamp is the same as before, so the name it would give is already taken. The second file
    // must get another name, or it would replace the first damaged file and the sales that may
    // still be in it.
    auto again = SqliteLocalStore::open(file, "stamp");
    ASSERT_TRUE(again.store) << again.error;
    EXPECT_NE(again.setAside, opened.setAside);
    EXPECT_EQ(fileBytes(opened.setAside), damagedBytes) << "the first damaged file is still there";
}

TEST(SqliteLocalStore, DamageInTheQueueIsFoundInTheBackgroundAndRecoveredAtTheNextStart) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    {
        auto store = openStore(file);
        ASSERT_TRUE(store->write("pos_theme", "dark"));
        std::vector<QueuedRecord> queue;
        for (int i = 0; i < 300; ++i)
            queue.push_back({"sale-" + std::to_string(i), std::string(500, 'q'), "", 0});
        // 300 records of 500 bytes fill about 40 pages, at roughly seven to a page, which puts
        // pages 20 to 22 inside them.
        ASSERT_TRUE(store->queueImport(queue, {}));
    }
    scribbleOverPages(file, 20, 3); // well inside the queue's pages

    auto opened = SqliteLocalStore::open(file, "first");
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_TRUE(opened.setAside.empty()) << "opening checks the values only, not the whole queue";
    // The full check reads the queue too, so it finds what the quicker check made by open let
    // through.
    EXPECT_FALSE(SqliteLocalStore::checkWhole(file));
    // The mark is stored in the database itself, so it survives the close. The next open acts on
    // it and salvages a file that its own quick check would accept again.
    ASSERT_TRUE(opened.store->markDamaged());
    opened.store.reset();

    auto next = SqliteLocalStore::open(file, "second");
    ASSERT_TRUE(next.store) << next.error;
    EXPECT_FALSE(next.setAside.empty()) << "the damaged file is kept aside";
    // A queue that cannot be counted becomes 0 here, which then fails the lower bound.
    const auto carried = next.store->queueSize().value_or(0);
    // If the three overwritten pages all hold records, about 21 sales are lost and about 279
    // remain, which lies between the two bounds.
    EXPECT_GT(carried, 250) << "queued sales on sound pages come over";
    EXPECT_LT(carried, 300) << "the test must damage some";
    // The queue's index still names every sale, so the report counts the ones lost exactly.
    EXPECT_FALSE(next.salvage.pendingSalesRecovered);
    EXPECT_EQ(next.salvage.queuedFound, 300u);
    EXPECT_EQ(next.salvage.queuedRecovered, static_cast<std::size_t>(carried));
    const std::string report = salvageReport(next);
    // With 279 sales carried over, the report must say 279 of 300 recovered and 21 could not be
    // read.
    EXPECT_NE(report.find(std::to_string(carried) + " of 300 queued sales recovered; " +
                          std::to_string(300 - carried) + " could not be read"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(next.setAside.filename().string()), std::string::npos) << report;
    EXPECT_EQ(next.store->read("pos_theme"), "dark");
    // The damage mark must not come over with the other values, or every later start would salvage
    // a sound file again.
    EXPECT_EQ(next.store->read(SqliteLocalStore::DamageFoundKey), std::nullopt);
    EXPECT_TRUE(SqliteLocalStore::checkWhole(file));
}

TEST(SqliteLocalStore, OlderLayoutIsMigratedAndNewerOneRefusedUntouched) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    {
        // The layout terminals wrote before the store had a version.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                     "INSERT INTO kv VALUES('pending_sales', '[{\"transaction_id\":\"a\"}]');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    {
        // Opening is what migrates the file. The value written under the old layout must still be
        // there, and the layout number is checked separately below.
        auto store = openStore(file);
        EXPECT_EQ(store->read("pending_sales"), R"([{"transaction_id":"a"}])");
    }
    // Reads the number over a connection of its own, so it reports what is in the file and not
    // what the store believes. A database that never set user_version reports 0.
    const auto layoutOf = [&file] {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
        sqlite3_step(statement);
        const int version = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return version;
    };
    EXPECT_EQ(layoutOf(), SqliteLocalStore::LayoutVersion);

    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The checkpoint puts the new number into the main file before its bytes are captured.
        // Without it the number could still be in the log, and the comparison would cover less.
        sqlite3_exec(db, "PRAGMA user_version = 7; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    const std::string before = fileBytes(file);
    auto newer = SqliteLocalStore::open(file, "t", 20);
    EXPECT_FALSE(newer.store);
    EXPECT_NE(newer.error.find("newer version"), std::string::npos) << newer.error;
    // A file from a newer layout is not damage. Setting it aside would start an empty store and
    // hide the sales in it.
    EXPECT_TRUE(newer.setAside.empty());
    EXPECT_EQ(fileBytes(file), before);
}

TEST(SqliteLocalStore, UpdatesFromManyConnectionsNeverLoseEachOther) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    constexpr int Children = 3;
    constexpr int Each = 40;
    // The temporary store closes at the end of this statement, so no connection is open when the
    // children are forked.
    ASSERT_TRUE(openStore(file)->write("counter", "0"));
    std::vector<pid_t> children;
    for (int c = 0; c < Children; ++c) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Each child opens its own connection after the fork. If that fails, the loop below
            // does not run, done stays 0 and the child exits with 1.
            auto opened = SqliteLocalStore::open(file, "child", 5000);
            int done = 0;
            for (int i = 0; opened.store && i < Each; ++i)
                done += opened.store->update("counter", [](const StoredRead& stored) {
                    // The read and the write must share one transaction. If two children could
                    // both read 7, both would write 8 and one step would be lost.
                    const int value = std::stoi(stored.value) + 1;
                    return std::optional(std::vector<LocalStore::Change>{{"counter", std::to_string(value)}});
                });
            // Leaves at once, so that the child does not go on to run the rest of the test
            // program. Exit code 0 means that all 40 updates reported success.
            _exit(done == Each ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Three children with 40 steps each must leave exactly 120; a lower number means that updates
    // overwrote each other.
    EXPECT_EQ(openStore(file)->read("counter"), std::to_string(Children * Each));
}

TEST(SqliteLocalStore, AChangeThatFailsHalfWayLeavesNoneOfItBehind) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    auto store = openStore(file);
    ASSERT_TRUE(store->write("queue", "old"));
    {
        // A write the file refuses in the middle of a transaction, as a full disk would.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The trigger is part of the database file, so it also fires for the store's connection.
        // ABORT undoes just the failing statement and leaves the transaction open, so the change
        // before it stays unless the store rolls back.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'second' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The order matters: the first change succeeds before the second is refused, so there is
    // something to undo. Here queue is an ordinary key, not the sale queue.
    const std::vector<LocalStore::Change> changes{{"queue", "new"}, {"second", "x"}};
    EXPECT_FALSE(store->writeAll(changes));
    EXPECT_FALSE(store->update("queue", [&](const StoredRead&) { return changes; }));
    EXPECT_EQ(store->read("queue"), "old");
    EXPECT_EQ(store->read("second"), std::nullopt);
    EXPECT_TRUE(store->write("queue", "after")) << "the store is usable after the failure";
}

TEST(SqliteLocalStore, TheCatalogueChangesWholeOrNotAtAll) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    auto store = openStore(file);
    // Each product starts with 5 in stock and nothing sold on this terminal.
    const auto counts = [](std::int64_t position, double id) {
        return StoredCounts{position, id, 5, std::nullopt, false};
    };
    struct Read {
        std::string image;
        // Starting at -1 shows when the callback was not called, since a stored catalogue reports
        // 0 rows or more.
        std::int64_t rows = -1;
        std::vector<StoredCounts> sold;
    };
    const auto read = [&store] {
        Read out;
        // The image is copied into a string inside the callback, so the result does not depend on
        // how long the stored bytes stay valid.
        EXPECT_TRUE(store->readCatalogue([&out](const CatalogueImage& stored) {
            out = {std::string(stored.image), stored.rows, stored.sold};
        }));
        return out;
    };
    // Bytes, not text: a zero byte and bytes that are no UTF-8 come back as they went.
    const std::string image("one\0two\xff", 8);
    ASSERT_TRUE(store->replaceCatalogue(image, {counts(0, 1), counts(1, 2)}, {{"products", "2 rows"}}));
    EXPECT_EQ(read().image, image);
    EXPECT_EQ(read().rows, 2);
    EXPECT_TRUE(read().sold.empty()) << "nothing sold since the image was written";
    {
        // A row the file refuses half-way, as a full disk would.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // Each trigger refuses the second line of the call it is meant for: id 4 when the
        // catalogue is replaced, id 2 when stock is taken. The first line has gone through by then
        // and must be undone.
        ASSERT_EQ(
            sqlite3_exec(db,
                         "CREATE TRIGGER refuse_insert BEFORE INSERT ON catalogue_counts WHEN NEW.id = 4 "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                         "CREATE TRIGGER refuse_update BEFORE UPDATE ON catalogue_counts WHEN OLD.id = 2 "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_FALSE(store->replaceCatalogue("other", {counts(0, 3), counts(1, 4)}, {{"products", "other"}}));
    EXPECT_FALSE(store->takeStock({{1, 1}, {2, 1}}));
    EXPECT_EQ(read().image, image);
    EXPECT_EQ(read().rows, 2);
    EXPECT_TRUE(read().sold.empty()) << "the first line's change went back with the second's";
    // The key passed along with the catalogue belongs to the same transaction, so it too keeps its
    // earlier value.
    EXPECT_EQ(store->read("products"), "2 rows");

    // Product 1 has 5 in stock and 7 are taken, so its stock stops at 0 while sold becomes 7.
    // Product 9 is not in the catalogue and is passed over without failing the call, which leaves
    // one result.
    const auto taken = store->takeStock({{1, 7}, {9, 1}});
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->size(), 1u);
    EXPECT_EQ((*taken)[0].availableStock, 0) << "never below 0";
    EXPECT_EQ((*taken)[0].sold, 7);
    const auto again = store->takeStock({{1, 2}});
    ASSERT_TRUE(again && again->size() == 1u);
    EXPECT_EQ((*again)[0].sold, 9) << "sold adds up";
    // The read lambda holds store by reference, so from here on it reads through the new
    // connection and shows what was saved.
    store = openStore(file);
    const Read after = read();
    ASSERT_EQ(after.sold.size(), 1u) << "only what a sale changed is read beside the image";
    EXPECT_EQ(after.sold[0].position, 0);
    // The 7 and the 2 taken earlier add up to 9, although the stock had already reached 0.
    EXPECT_EQ(after.sold[0].sold, 9);
    EXPECT_TRUE(after.sold[0].soldHere);

    // An empty catalogue is a valid one: it reads back as an empty image with 0 rows, not as a
    // failure.
    ASSERT_TRUE(store->replaceCatalogue({}, {}, {}));
    EXPECT_EQ(read().image, "");
    EXPECT_EQ(read().rows, 0);
}

TEST(SqliteLocalStore, TheQueueKeepsItsOrderAcrossChangesAndReopen) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    // Makes the callback that queueUpdate calls with the current record. Returning nullopt gives
    // up and changes nothing, an edit holding a record stores it, and an empty edit removes the
    // record. The record's id is left empty, because the id passed to queueUpdate decides which
    // one is meant.
    const auto put = [](const std::string& value, const std::string& note) {
        return [value, note](const QueuedRead& stored) -> std::optional<LocalStore::QueueEdit> {
            if (stored.failed())
                return std::nullopt;
            return LocalStore::QueueEdit{QueuedRecord{{}, value, note, 0}};
        };
    };
    const auto ids = [](const LocalStore& store) {
        std::vector<std::string> result;
        for (const QueuedRecord& record : store.queueAt(0, 100).value_or(std::vector<QueuedRecord>{}))
            result.push_back(record.id);
        return result;
    };
    {
        auto store = openStore(file);
        for (const char* id : {"a", "b'); DROP TABLE queue; --", "c"})
            ASSERT_TRUE(store->queueUpdate(id, put(std::string("v-") + id, "")));
        ASSERT_TRUE(store->queueUpdate("a", put("changed", "refused"))) << "changed in place";
        ASSERT_TRUE(store->queueUpdate("b'); DROP TABLE queue; --",
                                       [](const QueuedRead&) { return LocalStore::QueueEdit{}; }));
        EXPECT_FALSE(store->queueUpdate("d", [](const QueuedRead&) { return std::nullopt; })) << "given up";
        ASSERT_TRUE(store->queueUpdate("b'); DROP TABLE queue; --", put("again", ""))) << "back at the end";
    }
    auto store = openStore(file);
    // Traced through: a, b, c are added; a is changed and keeps its place; b is removed, leaving
    // a, c; d is given up; b is added again and goes last.
    EXPECT_EQ(ids(*store), (std::vector<std::string>{"a", "c", "b'); DROP TABLE queue; --"}));
    EXPECT_EQ(store->queueSize(), 3);
    const auto first = store->queueAt(0, 1);
    ASSERT_TRUE(first && first->size() == 1u);
    EXPECT_EQ((*first)[0].value, "changed");
    EXPECT_EQ((*first)[0].note, "refused");
    // queueAfter continues from a record's stored position and leaves that record out, whereas
    // queueAt counts from the front. So queueAt(1, 1) below gives the second record, c.
    const auto rest = store->queueAfter((*first)[0].position, 10);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->size(), 2u);
    EXPECT_EQ(store->queueAt(1, 1).value_or(std::vector<QueuedRecord>{}).at(0).id, "c");

    // A read-only file of the layout before the queue reads as an empty queue.
    const auto older = dir.file("older.sqlite3");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(older.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL); PRAGMA user_version = 1;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    SqliteLocalStore::Options readOnly;
    readOnly.readOnly = true;
    auto opened = SqliteLocalStore::open(older, "t", readOnly);
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.store->queueSize(), 0);
    // The fallback holds one blank record, so a failed read gives size 1 and fails the test
    // instead of passing as an empty queue.
    EXPECT_EQ(opened.store->queueAfter(0, 10).value_or(std::vector<QueuedRecord>{{}}).size(), 0u);
}

// A start with a week of queued sales finds the refused ones through an index of their own, not
// by reading the week: the same records as a read of the whole queue, in queue order.
TEST(SqliteLocalStore, MarkedQueueRecordsAreFoundThroughTheirIndex) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    const std::string marked(SqliteLocalStore::IndexedQueueText);
    auto store = openStore(file);
    ASSERT_TRUE(store->queueImport({{"a", R"({"state":"pending"})", "", 0},
                                    {"b", R"({"state":)" + marked + "}", "422: refused", 0},
                                    {"c", R"({"state":"pending"})", "a note with )" + marked, 0},
                                    {"d", R"({"note":)" + marked + R"(,"state":"pending"})", "", 0}},
                                   {}));
    ASSERT_TRUE(store->queueUpdate("a", [&](const QueuedRead& read) {
        LocalStore::QueueEdit edit;
        edit.record = read.record;
        edit.record->value = R"({"state":)" + marked + "}";
        return std::optional<LocalStore::QueueEdit>(edit);
    }));
    const auto ids = [](const std::optional<std::vector<QueuedRecord>>& records) {
        std::vector<std::string> found;
        for (const QueuedRecord& record : records.value_or(std::vector<QueuedRecord>{}))
            found.push_back(record.id);
        return found;
    };
    EXPECT_EQ(ids(store->queueHolding(marked)), (std::vector<std::string>{"a", "b", "d"}))
        << "the value's text, not the note's; a record changed in place is found";
    EXPECT_EQ(ids(store->queueHolding("pending")), (std::vector<std::string>{"c", "d"}));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string plan;
    const std::string query =
        "EXPLAIN QUERY PLAN SELECT position, id, value, note FROM queue WHERE instr(value, '" + marked +
        "') > 0 ORDER BY position";
    sqlite3_exec(
        db, query.c_str(),
        [](void* out, int columns, char** values, char**) {
            *static_cast<std::string*>(out) += values[columns - 1];
            return 0;
        },
        &plan, nullptr);
    sqlite3_close(db);
    EXPECT_NE(plan.find("queue_marked"), std::string::npos) << plan;
}

TEST(SqliteLocalStore, KeysWithPrefixAreListedLiterally) {
    TempDir dir;
    auto store = openStore(dir.file("store.sqlite3"));
    for (const char* key :
         {"products", "products.1.0", "products.1.1", "products_x", "productsZ", "a%b", "a%c"})
        ASSERT_TRUE(store->write(key, "v"));
    EXPECT_EQ(store->keysWithPrefix("products."), (std::vector<std::string>{"products.1.0", "products.1.1"}));
    EXPECT_EQ(store->keysWithPrefix("a%"), (std::vector<std::string>{"a%b", "a%c"}));
    // With an SQL LIKE pattern the underscore would match any character, and products.1.0,
    // products.1.1 and productsZ would be listed too, giving 4 keys instead of 1.
    EXPECT_EQ(store->keysWithPrefix("products_")->size(), 1u) << "_ is no wildcard";
}

TEST(ProtectedLocalStore, CredentialsNeverReachTheDatabaseFileInClear) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    std::string error;
    auto vault = SodiumCredentialVault::open(dir.file("credentials.key"), error);
    ASSERT_TRUE(vault) << error;
    const std::string secrets[] = {"session-token-3f9a1c", "terminal-token-77d2e0",
                                   "{\"email\":\"a@b.c\",\"hash\":\"h\"}", "false\nsession-token-9e"};
    {
        auto sqlite = openStore(file);
        ProtectedLocalStore store(*sqlite, *vault);
        ASSERT_TRUE(store.write("pos_auth_token", secrets[0]));
        ASSERT_TRUE(store.write("terminal_token", secrets[1]));
        ASSERT_TRUE(store.write("pos_auth_verifier", secrets[2]));
        // Whichever way a credential is written: alone, with others, or as a read-and-change.
        ASSERT_TRUE(store.update("pos_is_locked", [&](const StoredRead&) {
            return std::optional<std::vector<LocalStore::Change>>({{"pos_is_locked", secrets[3]}});
        }));
        EXPECT_EQ(store.read("pos_is_locked"), secrets[3]);
        ASSERT_TRUE(store.write("pos_theme", "light"));
        EXPECT_EQ(store.read("pos_auth_token"), secrets[0]);
        // The theme is not a credential, so it is stored as it is and can be read directly from
        // the SQLite store underneath.
        EXPECT_EQ(sqlite->read("pos_theme"), "light");
    }
    std::string bytes;
    // The log and the shared-memory file are searched as well, since a value can sit in the log
    // before it reaches the main file. A part that no longer exists adds nothing.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path part = file;
        part += suffix;
        bytes += fileBytes(part);
    }
    for (const auto& secret : secrets)
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    auto sqlite = openStore(file);
    ProtectedLocalStore store(*sqlite, *vault);
    // A new store over the same file and vault can open the value, so the sealed form does not
    // depend on the object that wrote it.
    EXPECT_EQ(store.read("terminal_token"), secrets[1]);
}

TEST(ProtectedLocalStore, ClearValueIsStillReadAndProtectedAtItsNextWrite) {
    TempDir dir;
    std::string error;
    auto vault = SodiumCredentialVault::open(dir.file("credentials.key"), error);
    auto sqlite = openStore(dir.file("store.sqlite3"));
    ProtectedLocalStore store(*sqlite, *vault);

    // Written to the SQLite store directly, past the protecting layer, to leave a credential in
    // clear.
    ASSERT_TRUE(sqlite->write("pos_auth_token", "legacy-clear-token"));
    EXPECT_EQ(store.read("pos_auth_token"), "legacy-clear-token");

    ASSERT_TRUE(store.write("pos_auth_token", "legacy-clear-token"));
    // The same text is written again, yet the stored form must differ, which shows that the write
    // sealed it.
    EXPECT_NE(sqlite->read("pos_auth_token"), "legacy-clear-token");
    EXPECT_EQ(store.read("pos_auth_token"), "legacy-clear-token");
}

TEST(ProtectedLocalStore, AVaultThatCannotSealStoresNothing) {
    // Claims to have a key but fails each attempt to seal, so a refused write comes from the
    // failed sealing and not from a missing key.
    struct BrokenVault final : CredentialVault {
        std::optional<std::string> protect(const std::string&) override { return std::nullopt; }
        std::optional<std::string> unprotect(const std::string& stored) override { return stored; }
        bool hasKey() const override { return true; }
        bool isProtected(const std::string&) const override { return false; }
    } vault;
    TempDir dir;
    auto sqlite = openStore(dir.file("store.sqlite3"));
    ProtectedLocalStore store(*sqlite, vault);
    EXPECT_FALSE(store.write("pos_auth_token", "session-token-3f9a1c"));
    EXPECT_FALSE(store.writeAll({{"terminal_token", "terminal-token-77d2e0"}}));
    EXPECT_EQ(sqlite->read("pos_auth_token"), std::nullopt) << "never the clear form instead";
    EXPECT_EQ(sqlite->read("terminal_token"), std::nullopt);
}

// A terminal started while its key cannot be had: what was sealed is neither read, replaced nor
// removed, everything else works, and the key given later opens it all.
TEST(ProtectedLocalStore, WithoutItsKeyNothingSealedIsTouched) {
    TempDir dir;
    std::string error;
    const auto key = SodiumCredentialVault::keyFromFile(dir.file("credentials.key"), error);
    ASSERT_TRUE(key) << error;
    auto sqlite = openStore(dir.file("store.sqlite3"));
    {
        auto keyed = SodiumCredentialVault::withKey(*key);
        ProtectedLocalStore store(*sqlite, *keyed);
        ASSERT_TRUE(store.write("pos_auth_token", "session-token-3f9a1c"));
        ASSERT_TRUE(store.write("pos_auth_verifier", "verifier"));
    }
    // The sealed form as it lies in the database, kept to show later that the refused calls did
    // not alter it.
    const auto sealedToken = sqlite->read("pos_auth_token");

    auto waiting = SodiumCredentialVault::withoutKey();
    ProtectedLocalStore store(*sqlite, *waiting);
    EXPECT_TRUE(store.holdsSealedValues());
    EXPECT_EQ(store.read("pos_auth_token"), std::nullopt);
    // A plain read cannot tell a locked value from a missing one. The checked read reports
    // failure, so a caller need not take the verifier for one that was never set.
    EXPECT_TRUE(store.readChecked("pos_auth_verifier").failed());
    EXPECT_FALSE(store.write("pos_auth_token", "other"));
    EXPECT_FALSE(store.write("pos_auth_token", ""));
    EXPECT_FALSE(store.remove("pos_auth_token"));
    // The batch mixes a sealed value to remove with an ordinary one to write. It is refused as a
    // whole, while the ordinary write alone succeeds on the next line.
    EXPECT_FALSE(store.writeAll({{"pos_auth_verifier", std::nullopt}, {"staff", "{}"}}));
    EXPECT_TRUE(store.write("staff", "{}")) << "what is not a credential is kept as always";
    EXPECT_EQ(sqlite->read("pos_auth_token"), sealedToken);

    // The key goes to the vault that the store already wraps, so the values open without building
    // a new store.
    waiting->giveKey(*key);
    EXPECT_EQ(store.read("pos_auth_token"), "session-token-3f9a1c");
    EXPECT_EQ(store.read("pos_auth_verifier"), "verifier");
}

TEST(ProtectedLocalStore, AStoreWithNothingSealedMayHaveANewKey) {
    TempDir dir;
    auto sqlite = openStore(dir.file("store.sqlite3"));
    auto vault = SodiumCredentialVault::withoutKey();
    ProtectedLocalStore store(*sqlite, *vault);
    ASSERT_TRUE(sqlite->write("staff", "{}"));
    // A credential still in clear does not need the old key, so it must not count as sealed;
    // otherwise a new key would be ruled out for no reason.
    ASSERT_TRUE(sqlite->write("pos_auth_token", "legacy-clear-token"));
    EXPECT_FALSE(store.holdsSealedValues());
}

namespace {

// Names, kinds, owners, modes, sizes and times of everything in `folder`, and the bytes of every
// regular file: equal before and after means nothing was written.
std::string folderState(const std::filesystem::path& folder) {
    std::ostringstream state;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // lstat describes a link itself and not its target, so a file swapped for a link shows up.
        // Access times are left out because reading the files for this very comparison may change
        // them.
        struct stat facts {};
        ::lstat(entry.path().c_str(), &facts);
        state << entry.path().filename().string() << ' ' << facts.st_mode << ' ' << facts.st_uid << ' '
              << facts.st_size << ' ' << facts.st_mtim.tv_sec << '.' << facts.st_mtim.tv_nsec << '\n';
        if (S_ISREG(facts.st_mode))
            state << fileBytes(entry.path()) << '\n';
    }
    return state.str();
}

// The mode is set after the file is written, since the mode given to a newly created file would
// depend on the umask.
void writeFile(const std::filesystem::path& file, const std::string& bytes, mode_t mode) {
    std::ofstream(file, std::ios::binary) << bytes;
    ::chmod(file.c_str(), mode);
}

// Replaces `file` (if there is one) with a link to `target`.
void linkInstead(const std::filesystem::path& file, const std::filesystem::path& target) {
    // The name has to be free before a link can be made there. Removing a file that is not there
    // is no error, and the target need not exist either.
    std::filesystem::remove(file);
    std::filesystem::create_symlink(target, file);
}

// Names that are absent from the folder are accepted: the rows that pass below have neither a log
// nor a shared-memory file.
const std::vector<std::string> kGuarded{"tillora.sqlite3", "tillora.sqlite3-wal", "tillora.sqlite3-shm",
                                        "credentials.key"};

} // namespace

// Another local user who can write into the folder can swap the store for one with forged sales,
// point it at their own file, or plant a key they know.
TEST(DataFolder, OnlyAFolderThisUserAloneControlsIsUsed) {
    // The number appears as text in the expected messages below, so the two must be changed
    // together.
    constexpr uid_t Nobody = 65534;
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path& folder, const std::filesystem::path& elsewhere)>
            arrange;
        const char* refusedName; // "" for the folder itself; nullptr when the folder is accepted
        const char* problem;
        bool needsRoot = false;
    };
    const std::vector<Row> rows{
        {"ours", [](auto&, auto&) {}, nullptr, ""},
        {"readable folder", [](auto& f, auto&) { ::chmod(f.c_str(), 0755); }, nullptr, ""},
        {"open to all", [](auto& f, auto&) { ::chmod(f.c_str(), 0777); }, "",
         "can be changed by other users (mode 0777)"},
        {"group may write", [](auto& f, auto&) { ::chmod(f.c_str(), 0770); }, "",
         "can be changed by other users (mode 0770)"},
        {"sticky and open", [](auto& f, auto&) { ::chmod(f.c_str(), 01777); }, "",
         "can be changed by other users (mode 1777)"},
        {"symlinked store",
         [](auto& f, auto& e) { linkInstead(f / "tillora.sqlite3", e / "victim.sqlite3"); },
         "tillora.sqlite3", "is a symbolic link"},
        {"symlinked store to nothing yet",
         [](auto& f, auto& e) { linkInstead(f / "tillora.sqlite3", e / "absent.sqlite3"); },
         "tillora.sqlite3", "is a symbolic link"},
        {"symlinked log",
         [](auto& f, auto& e) { linkInstead(f / "tillora.sqlite3-wal", e / "victim.sqlite3"); },
         "tillora.sqlite3-wal", "is a symbolic link"},
        {"symlinked key", [](auto& f, auto& e) { linkInstead(f / "credentials.key", e / "known.key"); },
         "credentials.key", "is a symbolic link"},
        {"key others read", [](auto& f, auto&) { ::chmod((f / "credentials.key").c_str(), 0644); },
         "credentials.key", "can be read by other users (mode 0644)"},
        {"store others read", [](auto& f, auto&) { ::chmod((f / "tillora.sqlite3").c_str(), 0640); },
         "tillora.sqlite3", "can be read by other users (mode 0640)"},
        {"store is a folder",
         [](auto& f, auto&) {
             // The file has to go first, because a directory cannot be created under a name that
             // is in use.
             std::filesystem::remove(f / "tillora.sqlite3");
             std::filesystem::create_directory(f / "tillora.sqlite3");
         },
         "tillora.sqlite3", "is not a regular file"},
        {"folder of another user", [](auto& f, auto&) { EXPECT_EQ(::chown(f.c_str(), Nobody, Nobody), 0); },
         "", "belongs to user 65534", true},
        {"planted key",
         [](auto& f, auto&) { EXPECT_EQ(::chown((f / "credentials.key").c_str(), Nobody, Nobody), 0); },
         "credentials.key", "belongs to user 65534", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Giving a file to another user needs root. Without it the row is reported as a failure
        // and not silently passed over, so a run that did not cover ownership cannot look
        // complete.
        if (row.needsRoot && ::geteuid() != 0) {
            ADD_FAILURE() << "needs root to give a file to another user; run as root or drop this row";
            continue;
        }
        TempDir dir;
        const auto folder = dir.path() / "data";
        const auto elsewhere = dir.path() / "elsewhere";
        std::filesystem::create_directory(elsewhere);
        writeFile(elsewhere / "victim.sqlite3", "another user's file", 0644);
        writeFile(elsewhere / "known.key", std::string(32, 'k'), 0600);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        writeFile(folder / "tillora.sqlite3", "store", 0600);
        writeFile(folder / "credentials.key", std::string(32, 'x'), 0600);
        row.arrange(folder, elsewhere);
        // Captured after the row's changes and before the check, for both folders, so that a write
        // made through a link into the other folder would show up as well.
        const std::string before = folderState(folder) + folderState(elsewhere);

        const auto refusal = claimDataFolder(folder, kGuarded, ::geteuid());

        EXPECT_EQ(folderState(folder) + folderState(elsewhere), before) << "nothing is written";
        if (!row.refusedName) {
            if (refusal)
                ADD_FAILURE() << refusalMessage(*refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        // An empty name means the folder itself, so its path is expected without a file name
        // added.
        const auto refused = *row.refusedName ? folder / row.refusedName : folder;
        EXPECT_EQ(refusal->path, refused);
        const std::string message = refusalMessage(*refusal);
        EXPECT_NE(message.find(refused.string() + " " + row.problem), std::string::npos) << message;
        EXPECT_NE(message.find("To fix: "), std::string::npos) << message;
        // The search begins at the To fix part, since the path also occurs earlier in the message
        // and would match there.
        EXPECT_NE(message.find(refused.string(), message.find("To fix: ")), std::string::npos)
            << "the fix names the path: " << message;
    }
}

TEST(DataFolder, AMissingFolderIsMadeForThisUserAlone) {
    TempDir dir;
    const auto folder = dir.path() / "a" / "b" / "data";
    // With a umask of 0 the system removes no permission bits, so the 0700 checked below must come
    // from claimDataFolder. The umask belongs to the whole process and is put back right after the
    // call.
    const ::mode_t previous = ::umask(0);
    const auto refusal = claimDataFolder(folder, kGuarded, ::geteuid());
    ::umask(previous);
    if (refusal)
        ADD_FAILURE() << refusalMessage(*refusal);
    struct stat facts {};
    ASSERT_EQ(::stat(folder.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
}

TEST(SqliteLocalStore, NeverOpensThroughALink) {
    TempDir dir;
    // SQLite accepts an empty file as a new database, so opening through the link would succeed
    // and write into the target if links were followed.
    writeFile(dir.file("victim.sqlite3"), "", 0644);
    std::filesystem::create_symlink(dir.file("victim.sqlite3"), dir.file("store.sqlite3"));
    const auto opened = SqliteLocalStore::open(dir.file("store.sqlite3"), "stamp");
    EXPECT_FALSE(opened.store);
    EXPECT_TRUE(opened.setAside.empty()) << "a link is not damage";
    EXPECT_EQ(fileBytes(dir.file("victim.sqlite3")), "");
    struct stat facts {};
    ASSERT_EQ(::stat(dir.file("victim.sqlite3").c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0644u) << "another user's file keeps its mode";
}

// A store deleted or truncated between two starts took its queued sales with it: that is told,
// not taken for a new terminal.
TEST(StorePresence, AStoreThatWasHereAndIsGoneIsTold) {
    struct Row {
        const char* name;
        bool remembered;
        std::function<void(const std::filesystem::path& store)> between;
        StoreAbsence expected;
    };
    // A missing file means a loss only when the store had been remembered before, which is the
    // difference between the first row and the third. SQLite would take the file cut to 0 bytes
    // for a new database, so that case has a result of its own.
    const std::vector<Row> rows{
        {"first start", false, [](auto& f) { std::filesystem::remove(f); }, StoreAbsence::None},
        {"store still there", true, [](auto&) {}, StoreAbsence::None},
        {"store deleted", true, [](auto& f) { std::filesystem::remove(f); }, StoreAbsence::Missing},
        {"store truncated", true, [](auto& f) { std::filesystem::resize_file(f, 0); }, StoreAbsence::Emptied},
        {"store and its log deleted", true,
         [](auto& f) {
             std::filesystem::remove(f);
             std::filesystem::remove(std::filesystem::path(f.string() + "-wal"));
         },
         StoreAbsence::Missing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const auto file = dir.file("tillora.sqlite3");
        {
            // The scope closes the store before its file is deleted or cut short, as it would be
            // between two starts.
            auto store = openStore(file);
            ASSERT_TRUE(store->queueImport({{"sale-1", R"({"total":5})", "", 0}}, {}));
        }
        if (row.remembered) {
            ASSERT_TRUE(rememberStore(file));
        }
        row.between(file);
        const StoreAbsence found = storeAbsence(file);
        EXPECT_EQ(found, row.expected);
        const std::string report = storeAbsenceReport(found, file);
        // A report is given exactly when something is wrong: None must give empty text, and the
        // other results must not.
        EXPECT_EQ(report.empty(), row.expected == StoreAbsence::None) << report;
        if (!report.empty()) {
            EXPECT_NE(report.find(file.string()), std::string::npos) << report;
        }
        // Opening creates the store again where it was gone, so the next check finds it present
        // and the loss is not reported at each start.
        auto reopened = openStore(file);
        EXPECT_EQ(storeAbsence(file), StoreAbsence::None) << "told once: the new store is here now";
    }
}
