/*
 * Tests the journal of sales from the bottom up: the table in a real SQLite file, the sequence of
 * receipt numbers, the turning of typed text into queries, and last the list and its pruning over
 * a store in memory. Records enter through updateWithJournal together with the change they belong
 * to, and leave through journalFind with the newest first. Times are milliseconds since the epoch
 * and totals are whole cents. Tests that speak of a day or an hour build their times from local
 * time, so they hold in any time zone.
 */
#include "platform/SqliteLocalStore.h"
#include "selling/JournalSearch.h"
#include "selling/ReceiptNumbers.h"
#include "selling/SalesJournal.h"
#include "selling/StoreCodec.h"
#include "support/FailingLocalStore.h"
#include "support/MemoryLocalStore.h"
#include "support/TempDir.h"
#include "support/VirtualClock.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>

using namespace tillora;
using namespace tillora::testing;

namespace {

constexpr std::int64_t DayMs = 24LL * 60 * 60 * 1000;

// A failed opening is reported here but still returns, with a null store, because a function with
// a result cannot use the asserting form.
std::unique_ptr<SqliteLocalStore> openStore(const std::filesystem::path& file) {
    auto opened = SqliteLocalStore::open(file, "test", 200);
    EXPECT_TRUE(opened.store) << opened.error;
    return std::move(opened.store);
}

// The number becomes the receipt's id and the first argument its transaction id. Cents pass
// through a floating-point total on the way, 1215 as 12.15, so the searches by total below also
// show that the conversion back gives the same cents.
JournalRecord record(const std::string& id, const std::string& number, std::int64_t atMs,
                     std::int64_t cents) {
    Receipt receipt;
    receipt.id = QString::fromStdString(number);
    receipt.transactionId = QString::fromStdString(id);
    receipt.totals.total = static_cast<double>(cents) / 100.0;
    receipt.paymentMethod = QStringLiteral("CASH");
    receipt.cashier = QStringLiteral("Ada");
    return journalRecordOf(JournalEntry{receipt, atMs});
}

// An empty key and updater write a journal record with no other change. The result is false when
// the store refuses.
bool add(LocalStore& store, const JournalRecord& entry) {
    return store.updateWithJournal({}, {}, JournalEdit{entry, {}});
}

// A failed read and an empty result both become an empty list here, so a test that must tell them
// apart has to look at the optional itself.
std::vector<std::string> numbers(const std::optional<std::vector<JournalRecord>>& found) {
    std::vector<std::string> out;
    if (found)
        for (const JournalRecord& entry : *found)
            out.push_back(entry.receiptNumber);
    return out;
}

// Read in the machine's own time zone, as the cashier would mean it.
std::int64_t localMs(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

} // namespace

// Every way the journal is read, on a real file: a time range, a total, a receipt number's or a
// transaction id's start, newest first, a page at a time.
TEST(JournalStore, FindsByTimeTotalAndNumberNewestFirst) {
    TempDir dir;
    auto store = openStore(dir.file("store.sqlite3"));
    const std::int64_t day = 1'765'000'000'000;
    // This sale lies a day before the range called today and has the same total as the third one,
    // so it shows whether the two conditions are applied together.
    ASSERT_TRUE(add(*store, record("cart-100-aa", "AB12-000001", day - DayMs, 500)));
    ASSERT_TRUE(add(*store, record("cart-200-bb", "AB12-000002", day + 1000, 1215)));
    ASSERT_TRUE(add(*store, record("cart-300-cc", "AB12-000003", day + 2000, 500)));
    ASSERT_TRUE(add(*store, record("cart-400-dd", "AB12-000010", day + 3000, 99)));
    // Same millisecond: the later number first.
    ASSERT_TRUE(add(*store, record("cart-400-ee", "AB12-000011", day + 3000, 1)));

    struct Case {
        const char* name;
        JournalQuery query;
        std::vector<std::string> expected;
    };
    JournalQuery today;
    today.fromMs = day;
    today.toMs = day + DayMs;
    // Two sales have a total of 500 cents, but AB12-000001 is from the day before, so only
    // AB12-000003 remains.
    JournalQuery total500 = today;
    total500.totalCents = 500;
    JournalQuery number1 = JournalQuery{};
    // The start "AB12-00001" fits 000010 and 000011 but not 000001, which has one more zero in
    // that place.
    number1.receiptPrefix = "AB12-00001";
    JournalQuery transaction = JournalQuery{};
    transaction.transactionPrefix = "cart-40";
    // Two prefixes widen the search instead of narrowing it: the first finds AB12-000002 and the
    // second finds cart-300-cc, which is AB12-000003.
    JournalQuery either = JournalQuery{};
    either.receiptPrefix = "AB12-000002";
    either.transactionPrefix = "cart-3";
    // Four sales are from today; skipping the newest and taking two gives 000010 and 000003.
    JournalQuery page = today;
    page.offset = 1;
    page.limit = 2;
    // More matches than the page: read newest first instead of by the index.
    JournalQuery broad = JournalQuery{};
    broad.receiptPrefix = "AB12";
    broad.limit = 2;
    JournalQuery broadPage = broad;
    broadPage.offset = 2;
    JournalQuery fewPage = number1;
    fewPage.offset = 1;
    JournalQuery nothing = JournalQuery{};
    // In an SQL LIKE pattern this sign would match everything, so finding nothing shows that typed
    // text is compared as plain characters.
    nothing.receiptPrefix = "%";
    const Case cases[] = {
        {"every day",
         JournalQuery{},
         {"AB12-000011", "AB12-000010", "AB12-000003", "AB12-000002", "AB12-000001"}},
        {"today", today, {"AB12-000011", "AB12-000010", "AB12-000003", "AB12-000002"}},
        {"today's of 5.00", total500, {"AB12-000003"}},
        {"a number's start", number1, {"AB12-000011", "AB12-000010"}},
        {"a transaction's start", transaction, {"AB12-000011", "AB12-000010"}},
        {"either", either, {"AB12-000003", "AB12-000002"}},
        {"a page", page, {"AB12-000010", "AB12-000003"}},
        {"a broad prefix", broad, {"AB12-000011", "AB12-000010"}},
        {"a broad prefix's next page", broadPage, {"AB12-000003", "AB12-000002"}},
        {"a narrow prefix's next page", fewPage, {"AB12-000010"}},
        {"a wildcard is only a character", nothing, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbers(store->journalFind(c.query)), c.expected) << c.name;
}

// A sale is journalled once, and only with the change it goes with: an updater that gives up
// leaves no record, a second record of the same sale keeps the first, and a removal takes it out.
TEST(JournalStore, ASaleIsJournalledOnceAndOnlyWithItsChange) {
    TempDir dir;
    auto store = openStore(dir.file("store.sqlite3"));
    // An updater that returns nothing calls off the whole update, the journal record included.
    const auto giveUp = [](const StoredRead&) -> std::optional<std::vector<LocalStore::Change>> {
        return {};
    };
    const auto hold = [](const StoredRead&) -> std::optional<std::vector<LocalStore::Change>> {
        return std::vector<LocalStore::Change>{{"held", "cart-1"}};
    };
    EXPECT_FALSE(
        store->updateWithJournal("held", giveUp, JournalEdit{record("cart-1", "A-000001", 5, 100), {}}));
    EXPECT_TRUE(numbers(store->journalFind({})).empty());
    EXPECT_FALSE(store->read("held"));

    ASSERT_TRUE(
        store->updateWithJournal("held", hold, JournalEdit{record("cart-1", "A-000001", 5, 100), {}}));
    // The same transaction id comes with another number, time and total. The update itself must
    // still succeed, so that sending a sale twice does not block the change that goes with it.
    ASSERT_TRUE(
        store->updateWithJournal("held", hold, JournalEdit{record("cart-1", "A-000009", 6, 900), {}}));
    EXPECT_EQ(numbers(store->journalFind({})), std::vector<std::string>{"A-000001"})
        << "the first record stays";
    EXPECT_EQ(store->read("held"), "cart-1");

    // The second part of the edit names a transaction to remove, here with no record to add.
    ASSERT_TRUE(store->updateWithJournal("held", hold, JournalEdit{std::nullopt, "cart-1"}));
    EXPECT_TRUE(numbers(store->journalFind({})).empty());
}

// Old sales go, unless the sale is still waiting in the queue.
TEST(JournalStore, PruningKeepsWhatIsRecentOrStillQueued) {
    TempDir dir;
    auto store = openStore(dir.file("store.sqlite3"));
    ASSERT_TRUE(add(*store, record("cart-old", "A-000001", 1000, 100)));
    ASSERT_TRUE(add(*store, record("cart-queued", "A-000002", 2000, 100)));
    ASSERT_TRUE(add(*store, record("cart-new", "A-000003", 9000, 100)));
    // The queue's key is the sale's transaction id, and that is how pruning recognises a sale that
    // still waits.
    ASSERT_TRUE(store->queueUpdate("cart-queued", [](const QueuedRead&) {
        return LocalStore::QueueEdit{QueuedRecord{"cart-queued", "{}", "", 0}};
    }));
    // Two sales are older than the limit of 5000, those at 1000 and 2000, but the second is
    // queued, so one record is removed.
    EXPECT_EQ(store->journalPrune(5000), 1);
    EXPECT_EQ(numbers(store->journalFind({})), (std::vector<std::string>{"A-000003", "A-000002"}));
}

// A store kept by the previous version gains the journal at its first open; one on read-only
// media that never had it reads as an empty journal and refuses to write one.
TEST(JournalStore, AStoreOfTheLayoutBeforeGainsTheJournal) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    {
        auto store = openStore(file);
        ASSERT_TRUE(store->write("pos_device_id", "ab12cd34"));
    }
    // The older layout is made by hand: with the store closed, the table is dropped and the
    // version number put back to 4, while the other data stays.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE journal; PRAGMA user_version = 4;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    SqliteLocalStore::Options readOnly;
    readOnly.readOnly = true;
    auto older = SqliteLocalStore::open(file, "test", readOnly);
    ASSERT_TRUE(older.store) << older.error;
    // An empty list, and not an empty optional, tells that the read worked and found nothing.
    EXPECT_EQ(older.store->journalFind({}), std::vector<JournalRecord>{});
    EXPECT_FALSE(add(*older.store, record("cart-1", "A-000001", 5, 100)));
    // The read-only store is closed before the file is opened for writing, which is the opening
    // that adds the table.
    older.store.reset();

    auto store = openStore(file);
    // Gaining the journal must not cost the data that was already there.
    EXPECT_EQ(store->read("pos_device_id"), "ab12cd34");
    ASSERT_TRUE(add(*store, record("cart-1", "A-000001", 5, 100)));
    EXPECT_EQ(numbers(store->journalFind({})), std::vector<std::string>{"A-000001"});
}

// Numbers only grow, across restarts and between two processes on one store; a store that cannot
// count gives a number of the clock's that no sequence number can equal, and never starts again at 1.
TEST(ReceiptNumbersTest, GrowAcrossRestartsAndProcessesAndNeverComeRound) {
    TempDir dir;
    const auto file = dir.file("store.sqlite3");
    auto first = openStore(file);
    auto second = openStore(file); // another process on the same folder
    // Each object counts through its own connection to the file, so neither may rely on a number
    // it remembers.
    ReceiptNumbers lane(*first, "ab12cd34");
    ReceiptNumbers other(*second, "ab12cd34");
    std::set<QString> given;
    // Ten rounds of two calls give 20 numbers. With no repeats, and with 1 and 20 both present,
    // the two have shared one sequence.
    for (int i = 0; i < 10; ++i) {
        given.insert(lane.next(0));
        given.insert(other.next(0));
    }
    EXPECT_EQ(given.size(), 20u) << "no number given twice";
    EXPECT_TRUE(given.contains(QStringLiteral("AB12CD34-000001")));
    EXPECT_TRUE(given.contains(QStringLiteral("AB12CD34-000020")));
    // A new object has nothing in memory, so 21 can come only from the stored count.
    EXPECT_EQ(ReceiptNumbers(*first, "ab12cd34").next(0), QStringLiteral("AB12CD34-000021")) << "a restart";

    FailingLocalStore failing(*first);
    failing.failFrom(1, true);
    // The time passed in follows a letter T, and a number from the sequence has only digits in
    // that place, so the two kinds can never be equal.
    EXPECT_EQ(ReceiptNumbers(failing, "ab12cd34").next(1'765'000'000'123), "AB12CD34-T1765000000123");

    // Reading only the leading digit would give 2 and start handing out old numbers again. The
    // damaged text makes next(7) fall back to the time instead, giving T7.
    ASSERT_TRUE(first->write(ReceiptNumbers::SequenceKey, "2x"));
    EXPECT_EQ(lane.next(7), "AB12CD34-T7") << "a damaged count is never read as 0";
    EXPECT_EQ(first->read(ReceiptNumbers::SequenceKey), "2x") << "and is left for the shop to see";
}

// What the cashier types becomes the reads that find it.
TEST(JournalSearchText, TypedTextBecomesTheReads) {
    // The day is handed in as a start and an end, so the result does not depend on when the test
    // runs.
    const JournalDay today{localMs(2026, 12, 18, 0, 0), localMs(2026, 12, 19, 0, 0)};
    struct Expected {
        std::int64_t fromMs;
        std::int64_t toMs;
        std::optional<std::int64_t> totalCents;
        std::string receiptPrefix;
        std::string transactionPrefix;
    };
    struct Case {
        const char* typed;
        std::vector<Expected> reads;
    };
    // Together with a start of 0 this leaves the time open, which is how searches by number reach
    // sales from other days.
    const std::int64_t all = INT64_MAX;
    // A time covers one minute and an amount covers today. A whole number may mean either thing,
    // so "42" gives two reads in order: receipt AB12CD34-000042 from any day, then today's sales
    // of 4200 cents. Text that fits no form, such as "25:00" with no such hour or "5,000" with its
    // comma, is tried as the start of a number or id. The receipt start is put in capitals, and
    // the transaction start stays as typed.
    const Case cases[] = {
        {"", {{today.startMs, today.endMs, std::nullopt, "", ""}}},
        {"  ", {{today.startMs, today.endMs, std::nullopt, "", ""}}},
        {"14:32", {{localMs(2026, 12, 18, 14, 32), localMs(2026, 12, 18, 14, 33), std::nullopt, "", ""}}},
        {"9:05", {{localMs(2026, 12, 18, 9, 5), localMs(2026, 12, 18, 9, 6), std::nullopt, "", ""}}},
        {"42.50", {{today.startMs, today.endMs, 4250, "", ""}}},
        {"42", {{0, all, std::nullopt, "AB12CD34-000042", ""}, {today.startMs, today.endMs, 4200, "", ""}}},
        {"ab12cd34-0000", {{0, all, std::nullopt, "AB12CD34-0000", "ab12cd34-0000"}}},
        {"cart-1766", {{0, all, std::nullopt, "CART-1766", "cart-1766"}}},
        {"25:00", {{0, all, std::nullopt, "25:00", "25:00"}}},
        {"5,000", {{0, all, std::nullopt, "5,000", "5,000"}}},
    };
    for (const Case& c : cases) {
        const auto reads = journalQueries(QString::fromUtf8(c.typed), today, QStringLiteral("AB12CD34"), 50);
        ASSERT_EQ(reads.size(), c.reads.size()) << c.typed;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i].fromMs, c.reads[i].fromMs) << c.typed;
            EXPECT_EQ(reads[i].toMs, c.reads[i].toMs) << c.typed;
            EXPECT_EQ(reads[i].totalCents, c.reads[i].totalCents) << c.typed;
            EXPECT_EQ(reads[i].receiptPrefix, c.reads[i].receiptPrefix) << c.typed;
            EXPECT_EQ(reads[i].transactionPrefix, c.reads[i].transactionPrefix) << c.typed;
            // The page size given to the call is passed on to every read it makes.
            EXPECT_EQ(reads[i].limit, 50) << c.typed;
        }
    }
}

namespace {

// Answers from a table the test fills in; a sale that is not in it counts as accepted, so only the
// exceptions need an entry.
struct ScriptedStates final : SaleStates {
    std::map<std::string, SaleSyncState> states;
    [[nodiscard]] SaleSyncState syncStateOf(const std::string& id) const override {
        const auto found = states.find(id);
        return found == states.end() ? SaleSyncState{SaleSyncState::Kind::Accepted, {}} : found->second;
    }
};

// The members' order matters: the journal is built from the store, the states and the clock, so
// they are declared before it and destroyed after it. The clock starts at three in the afternoon
// of 18 December 2026, the day the tests call today.
struct Journal {
    MemoryLocalStore storage;
    ScriptedStates states;
    VirtualClock clock{localMs(2026, 12, 18, 15, 0)};
    SalesJournal journal{{storage, states, clock, QStringLiteral("\u20A6"), QStringLiteral("AB12CD34")}};

    // Gives one role of each row from top to bottom. The cast is needed because entries() is not
    // const; the model is only read.
    [[nodiscard]] QStringList shown(int role) const {
        QStringList out;
        auto* model = const_cast<SalesJournal&>(journal).entries();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row), role).toString();
        return out;
    }
};

} // namespace

// Today's sales newest first, each with where it stands; a search narrows them; a sale opens as
// its receipt was printed.
TEST(SalesJournalList, TodayNewestFirstWithWhereEachSaleStands) {
    Journal j;
    // A sale of the evening before, which must stay out of today's list and yet be found by its
    // number.
    ASSERT_TRUE(add(j.storage, record("cart-y", "AB12CD34-000001", localMs(2026, 12, 17, 18, 0), 500)));
    ASSERT_TRUE(add(j.storage, record("cart-a", "AB12CD34-000002", localMs(2026, 12, 18, 9, 5), 1215)));
    ASSERT_TRUE(add(j.storage, record("cart-b", "AB12CD34-000003", localMs(2026, 12, 18, 14, 32), 4250)));
    ASSERT_TRUE(add(j.storage, record("cart-c", "AB12CD34-000004", localMs(2026, 12, 18, 14, 40), 4250)));
    // States are looked up by transaction id, not by receipt number. cart-a gets no entry and
    // therefore shows as accepted.
    j.states.states["cart-b"] = {SaleSyncState::Kind::Waiting, {}};
    j.states.states["cart-c"] = {SaleSyncState::Kind::Refused, "price changed"};

    j.journal.setOpen(true);
    EXPECT_EQ(j.shown(JournalListModel::ReceiptNumberRole),
              (QStringList{"AB12CD34-000004", "AB12CD34-000003", "AB12CD34-000002"}));
    EXPECT_EQ(j.shown(JournalListModel::TotalTextRole),
              (QStringList{"\u20A642.50", "\u20A642.50", "\u20A612.15"}));
    EXPECT_EQ(j.shown(JournalListModel::StateTextRole),
              (QStringList{"Refused: price changed", "Waiting to sync", "Accepted"}));
    EXPECT_EQ(j.journal.statusText(), "3 sale(s) today");

    // The two sales of 42.50 are told apart by their time: 14:32 finds one and leaves out the one
    // at 14:40. The single digit 1 is filled up to AB12CD34-000001.
    const std::pair<const char*, QStringList> searches[] = {
        {"42.50", {"AB12CD34-000004", "AB12CD34-000003"}},
        {"14:32", {"AB12CD34-000003"}},
        {"1", {"AB12CD34-000001"}}, // yesterday's, by its number
        {"cart-a", {"AB12CD34-000002"}},
        {"zzz", {}},
    };
    for (const auto& [typed, expected] : searches) {
        j.journal.setSearchText(QString::fromUtf8(typed));
        EXPECT_EQ(j.shown(JournalListModel::ReceiptNumberRole), expected) << typed;
    }
    EXPECT_EQ(j.journal.statusText(), "No sale matches \"zzz\".");

    // An empty search brings back today's list, so row 1 is the second newest sale, cart-b.
    j.journal.setSearchText({});
    j.journal.select(1);
    ASSERT_TRUE(j.journal.selectedReceipt());
    EXPECT_EQ(j.journal.selectedReceipt()->id, "AB12CD34-000003");
    EXPECT_EQ(j.journal.selectedReceipt()->transactionId, "cart-b");
    EXPECT_EQ(j.journal.selectedStateText(), "Waiting to sync");
    // Closing drops both the selection and the rows, so the next opening has to read the store
    // again.
    j.journal.setOpen(false);
    EXPECT_FALSE(j.journal.selectedReceipt()) << "nothing of the journal is held while it is closed";
    EXPECT_EQ(j.journal.entries()->rowCount(), 0);
}

TEST(SalesJournalList, AStoreThatCannotBeReadIsSaidNotShownAsEmpty) {
    Journal j;
    FailingLocalStore failing(j.storage);
    failing.countReads(true);
    failing.failFrom(1, true);
    // A second journal is built over the failing wrapper, because the one in the fixture reads the
    // working store directly.
    SalesJournal journal{{failing, j.states, j.clock, QStringLiteral("\u20A6"), QStringLiteral("AB12CD34")}};
    journal.setOpen(true);
    EXPECT_EQ(journal.statusText(), "The journal could not be read from this terminal's storage.");
}

// Ninety days are kept, counted back from the older of the clock and the newest sale: a clock
// set a year ahead cannot empty the journal, and one set back prunes less, never more.
TEST(SalesJournalPrune, KeepsNinetyDaysBeforeTheOlderOfClockAndNewestSale) {
    struct Case {
        const char* name;
        std::int64_t clockStep;
        std::vector<std::string> kept;
    };
    // The sales are 100, 89, 1 and 0 days old. With the right clock the limit is 90 days back and
    // N-1 goes. A year ahead, the newest sale is the older of the two and gives the same limit. A
    // month back, the limit moves to 120 days before the real present, so N-1 stays too.
    const Case cases[] = {
        {"clock right", 0, {"N-4", "N-3", "N-2"}},
        {"clock a year ahead", 365 * DayMs, {"N-4", "N-3", "N-2"}},
        {"clock a month back", -30 * DayMs, {"N-4", "N-3", "N-2", "N-1"}},
    };
    for (const Case& c : cases) {
        Journal j;
        // The present is taken before the clock is moved, so the ages of the sales are the same in
        // each case.
        const std::int64_t now = j.clock.nowMs();
        ASSERT_TRUE(add(j.storage, record("cart-1", "N-1", now - 100 * DayMs, 1)));
        ASSERT_TRUE(add(j.storage, record("cart-2", "N-2", now - 89 * DayMs, 1)));
        ASSERT_TRUE(add(j.storage, record("cart-3", "N-3", now - 1 * DayMs, 1)));
        ASSERT_TRUE(add(j.storage, record("cart-4", "N-4", now, 1)));
        // Only the clock changes between storing and pruning, so a difference in what is kept
        // comes from the clock alone.
        j.clock.stepWallClock(c.clockStep);
        j.journal.prune();
        EXPECT_EQ(numbers(j.storage.journalFind({})), c.kept) << c.name;
    }
}
