// What a failing store does to a sale: it is accepted by the back office, or whole in the queue,
// or the cashier is told it is neither; never a success screen for a sale that is neither.
#include "backoffice/ProductCodec.h"
#include "platform/SqliteLocalStore.h"
#include "support/FailingLocalStore.h"
#include "support/QtPrinters.h"
#include "support/SellingDesk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

using namespace tillora;
using namespace tillora::testing;

namespace {

// Products are added by their place in the list, from 0: Soap at 5.00, then Tea at 2.15.
constexpr const char* Shelf = R"([
  {"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":50},
  {"id":2,"uuid":"#P2","name":"Tea","sale_price":2.15,"available_stock":90}
])";

// Selling signed in, with a stocked shelf, whose store fails when told to.
struct SignedInDesk : SellingDesk {
    // Wraps storage and does not copy it, so tests can plant and inspect records through storage
    // while the selling units meet the faults.
    FailingLocalStore failing{storage};
    SignedInDesk() {
        // Set before start(), so that the selling units work through the failing store from their
        // first read. signIn() and stock() fill storage itself and are not affected.
        port = &failing;
        signIn();
        stock(Shelf);
        start();
    }
};

// One post's answer: an HTTP status, or 0 for a network failure.
using Answers = std::vector<int>;

void script(ScriptedTransport& transport, const Answers& answers) {
    for (int status : answers) {
        if (status == 0)
            transport.fail(QStringLiteral("Network unreachable"));
        else
            transport.answer(status);
    }
}

// How many posts of this sale the scripted back office accepted.
int acceptedPosts(const ScriptedTransport& transport, const Answers& answers, const std::string& id) {
    // Requests and answers are paired by position, so a request that is no sale still uses up its
    // answer. Posts beyond the script count as answered with 200.
    int accepted = 0;
    for (std::size_t i = 0; i < transport.requests.size(); ++i) {
        const HttpRequest& request = transport.requests[i];
        if (!request.url.path().endsWith(QLatin1String("/new-sale")))
            continue;
        const int status = i < answers.size() ? answers[i] : 200;
        const auto body = Json::parse(request.body.toStdString());
        // The basket's id is the sale's transaction id, which is how a post is recognised as
        // belonging to the sale under test.
        if (status >= 200 && status < 300 && body["transaction_id"] == id)
            ++accepted;
    }
    return accepted;
}

// Asks a new desk started on a copy of the records instead of looking at the stored queue, so that
// whatever start() brings back counts as kept. The copy has no fault injection, and the original
// stays as it was.
bool queuedAfterRestart(MemoryLocalStore& disk, const std::string& id) {
    SellingDesk restarted;
    restarted.storage = disk;
    restarted.start();
    for (const QueuedSale& queued : restarted.queue().sales())
        if (queued.sale.transactionId == id)
            return true;
    return false;
}

// One run seen from three sides: accepted comes from the network, queued from the next start, the
// other two flags from what the cashier saw. operations tells the caller how many failure points
// there are to try.
struct Verdict {
    bool accepted = false;
    bool queued = false;
    bool toldNeither = false;
    bool successShown = false;
    int operations = 0;
};

// A whole checkout and a whole sync run, with the store failing its N-th operation (reads
// included) or every one from the N-th on.
Verdict sellWithFault(const Answers& answers, int failAt, bool andAfter) {
    SignedInDesk t;
    FailingLocalStore& failing = t.failing;
    t.baskets().addToCart(0);
    t.baskets().addToCart(1);
    script(t.transport, answers);
    failing.countReads(true);
    // Starting up and filling the basket may already have used the store. Counting from here makes
    // failAt 1 the first operation after that; failAt 0 sets no fault and serves to measure a run.
    const int base = failing.operations();
    if (failAt > 0)
        failing.failFrom(base + failAt, andAfter);

    const std::string id = t.baskets().activeCart().id;
    t.checkout().openCheckout();
    t.checkout().setCashGiven(QStringLiteral("100"));
    t.checkout().processCheckout(); // the scripted back office answers at once
    Verdict verdict;
    verdict.successShown = t.checkout().showSuccess();
    // A notice alone is not enough. The dialog must still be open, without a success screen and
    // with the same basket behind it, so that the cashier can confirm the very same sale again.
    verdict.toldNeither = t.toastTitles().contains("Sale Not Saved") && t.checkout().showCheckoutModal() &&
                          !verdict.successShown && t.baskets().activeCart().id == id;
    t.clock.advance(1200);
    auto sync = start(t.queue().sync_pending_sales());
    t.clock.advance(5000);
    // The whole run has to end within the five virtual seconds above, even when the store fails
    // under it.
    EXPECT_TRUE(sync->done());
    verdict.operations = failing.operations() - base;
    // Faults are switched off only after the operations were counted and the sync has ended, so no
    // part of the sale gets a healthy store by mistake.
    failing.failFrom(0);

    verdict.accepted = acceptedPosts(t.transport, answers, id) > 0;
    verdict.queued = queuedAfterRestart(t.storage, id);
    return verdict;
}

struct Scenario {
    const char* name;
    Answers answers;
};

// Without faults the first answer meets the checkout's post and the second the sync run's. An
// accepted sale leaves nothing to sync and needs only one; a sale refused twice must still be in
// the queue at the end.
const Scenario Scenarios[] = {
    {"accepted", {201}},
    {"refusedThenSynced", {503, 201}},
    {"offlineThenSynced", {0, 201}},
    {"refusedTwice", {503, 503}},
};

} // namespace

TEST(StoreFaultLoop, EveryFailurePointOfACheckoutAndASyncLosesNoSale) {
    for (const Scenario& scenario : Scenarios) {
        const int operations = sellWithFault(scenario.answers, 0, false).operations;
        // Guards the loops below: with next to no operations counted they would try hardly
        // anything and still pass.
        ASSERT_GT(operations, 6) << scenario.name << ": reads, writes and updates of a sale and a sync";
        // First a single hiccup that the store recovers from, then a store that stays broken from
        // that point on. The two take different paths, since after a hiccup the later writes
        // succeed.
        for (const bool andAfter : {false, true}) {
            // Up to the fault a run repeats the measured one, so the last value, one past the
            // count, is a fault that is never reached.
            for (int n = 1; n <= operations + 1; ++n) {
                const Verdict v = sellWithFault(scenario.answers, n, andAfter);
                const std::string where = std::string(scenario.name) + " failing operation " +
                                          std::to_string(n) + (andAfter ? " and after" : " only");
                // More than one may hold, for instance when a sale is accepted and also stays
                // queued. Only a sale with none of the three is lost.
                EXPECT_TRUE(v.accepted || v.queued || v.toldNeither) << where << ": the sale vanished";
                // Reads as: if success was shown, the sale was accepted or is in the queue.
                EXPECT_TRUE(!v.successShown || v.accepted || v.queued)
                    << where << ": success shown for a lost sale";
            }
        }
    }
}

TEST(StoreFaultLoop, ASaleNeitherSentNorSavedIsRetriedWithItsOwnId) {
    SignedInDesk t;
    FailingLocalStore& failing = t.failing;
    t.baskets().addToCart(0);
    const std::string id = t.baskets().activeCart().id;
    t.transport.answer(503);
    // Every counted operation from the next one on fails. With the post answered by 503 as well,
    // the sale has nowhere to go.
    failing.failFrom(failing.operations() + 1, true);
    t.checkout().openCheckout();
    t.checkout().setCashGiven(QStringLiteral("100"));
    t.checkout().processCheckout();

    EXPECT_FALSE(t.checkout().showSuccess());
    EXPECT_TRUE(t.checkout().showCheckoutModal());
    EXPECT_FALSE(t.checkout().isProcessing());
    EXPECT_EQ(t.feedback.played.last(), "error");
    // The line is still in the basket, so confirming again sells the same goods.
    EXPECT_EQ(t.baskets().lines().size(), 1u);
    EXPECT_EQ(t.shift().takings.sales, 0) << "a sale that did not happen is not counted";

    failing.failFrom(0);
    // Refused once more, but now the queue can be written. Being queued is enough for the success
    // screen.
    t.transport.answer(503);
    t.checkout().processCheckout();
    EXPECT_TRUE(t.checkout().showSuccess());
    const Json queue = t.storedQueue();
    ASSERT_EQ(queue.size(), 1u);
    // Both attempts carry the id the basket had at the start. A new id for the second would make
    // one sale look like two.
    EXPECT_EQ(queue[0]["transaction_id"], id);
    // Two attempts, one sale: the shift counts it when it lands and not when it is tried.
    EXPECT_EQ(t.shift().takings.sales, 1);
}

TEST(StoreFaultLoop, AStockWriteThatFailsNeverStopsThePost) {
    SignedInDesk t;
    t.baskets().addToCart(0);
    t.transport.answer(201);
    t.storage.values["products"] = "{broken"; // the stock update cannot read what it must change
    t.checkout().openCheckout();
    t.checkout().setCashGiven(QStringLiteral("100"));
    t.checkout().processCheckout();
    ASSERT_EQ(t.transport.requests.size(), 1u);
    EXPECT_TRUE(t.checkout().showSuccess());
    EXPECT_TRUE(t.storedQueue().empty());
    // The sale went through, so the notice speaks only of the local records and does not ask for
    // it to be sold again.
    EXPECT_TRUE(t.toastTitles().contains("Saved Without Local Records"));
}

TEST(StoreReads, AFailedReadOfTheQueueIsNeverTakenForAnEmptyOne) {
    SellingDesk t;
    FailingLocalStore failing(t.storage);
    t.port = &failing;
    t.storage.values["pending_sales"] = R"([{"transaction_id":"old","total":5}])";
    // The record exists but its read fails. Taking that for an absent queue would invite writing a
    // new one over the old sale.
    failing.failReadsOf("pending_sales");
    t.start();
    EXPECT_TRUE(t.toastTitles().contains("Storage Error"));
    EXPECT_EQ(t.storage.values["pending_sales"], R"([{"transaction_id":"old","total":5}])")
        << "an earlier queue that cannot be read stays where it is";
    // Now the queue's own reads fail. Neither an id from the earlier queue nor a new one may be
    // accepted, because without a read nobody can tell which ids are already held.
    failing.failQueueReads();
    EXPECT_FALSE(t.queue().add_pending(saleOf(Json{{"transaction_id", "old"}})));
    EXPECT_FALSE(t.queue().add_pending(saleOf(Json{{"transaction_id", "new"}})));
    EXPECT_TRUE(t.storedQueue().empty());
}

TEST(StoreReads, AnUnreadableQueueIsKeptAsideOncePerContent) {
    SellingDesk t;
    t.storage.values["pending_sales"] = "[{broken";
    t.start();
    // The second start must not set the same damaged text aside again. The sale added afterwards
    // shows that the damage does not block the queue either.
    t.start();
    ASSERT_TRUE(t.queue().add_pending(saleOf(Json{{"transaction_id", "A"}})));
    int copies = 0;
    for (const auto& [key, value] : t.storage.values)
        if (key.rfind("pending_sales.unreadable-", 0) == 0) {
            ++copies;
            EXPECT_EQ(value, "[{broken");
        }
    EXPECT_EQ(copies, 1);
}

TEST(StoreReads, UnreadableInFlightAndShiftRecordsAreNeverOverwritten) {
    SignedInDesk t;
    const std::string held = R"({"cart-9":{"transaction_id":"cart-9","total":4,"state":"fresh"}})";
    const std::string shift = R"({"id":"s-1","takings":{"sales":5,"cash_cents":5000}})";
    const std::string running = R"({"salesCount":4,"totalRevenue":40,"cashTotal":40})";
    // Planted after the desk has started and behind its back, so only a read of the store could
    // tell the running units that these records are there.
    t.storage.values["pending_sale_in_flight"] = held;
    t.storage.values[ShiftBook::OpenKey] = shift;
    t.storage.values[ShiftBook::RunningTotalsKey] = running;
    // Just the reads of these two records are told to fail. Code that took the failure for an
    // absent record and wrote its own would replace the planted text, and the comparisons below
    // would show it.
    t.failing.failReadsOf("pending_sale_in_flight");
    t.failing.failReadsOf(ShiftBook::OpenKey);
    t.baskets().addToCart(0);
    t.transport.answer(201);
    t.checkout().openCheckout();
    t.checkout().processCheckout();

    EXPECT_TRUE(t.checkout().showSuccess()) << "the sale itself went through";
    EXPECT_EQ(t.storage.values["pending_sale_in_flight"], held) << "the older held sale is still there";
    EXPECT_EQ(t.storage.values[ShiftBook::OpenKey], shift) << "five sales are not replaced by one";
    EXPECT_TRUE(t.toastTitles().contains("Saved Without Local Records"));

    // Nor are the running totals of an older lane, not yet carried over, when they cannot be read.
    t.storage.values.erase(ShiftBook::OpenKey);
    t.failing.failReadsOf(ShiftBook::RunningTotalsKey);
    // Lets the first sale's popup run out before the next sale. The notices are emptied too, since
    // the first sale raised the same warning and the last check must find the second one's.
    t.clock.advance(Checkout::SuccessPopupMs);
    t.feedback.notices.clear();
    t.baskets().addToCart(0);
    t.transport.answer(201);
    t.checkout().openCheckout();
    t.checkout().processCheckout();
    EXPECT_TRUE(t.checkout().showSuccess());
    EXPECT_EQ(t.storage.values[ShiftBook::RunningTotalsKey], running);
    // Nor may a new open shift appear beside the totals: it would begin from nothing while the
    // four earlier sales are still waiting to be carried over.
    EXPECT_FALSE(t.storage.values.contains(ShiftBook::OpenKey));
    EXPECT_TRUE(t.toastTitles().contains("Saved Without Local Records"));
}

// A sale that cannot be queued: one the back office refused did not happen and leaves nothing;
// one it may hold (an error, no answer) keeps its last local copy, and the cashier is told which.
TEST(StoreReads, ASaleThatCannotBeQueuedIsKeptOnlyWhenTheBackOfficeMayHoldIt) {
    struct Case {
        int status; // 0: no answer
        bool keptInFlight;
        const char* told;
    };
    // A 422 is a definite refusal. After a 503 or a broken connection nobody at the till knows
    // whether the sale was recorded.
    const Case cases[] = {{422, false, "Nothing was recorded"},
                          {503, true, "may have reached the back office"},
                          {0, true, "may have reached the back office"}};
    for (const Case& c : cases) {
        SignedInDesk t;
        t.baskets().addToCart(0);
        // Only the queue is out of reach. The in-flight record can still be written, which makes
        // it the last local copy.
        t.failing.failQueueReads();
        if (c.status)
            t.transport.answer(c.status);
        else
            t.transport.fail(QStringLiteral("Connection refused"));
        t.checkout().openCheckout();
        t.checkout().processCheckout();
        ASSERT_TRUE(t.toastTitles().contains("Sale Not Saved")) << c.status;
        EXPECT_NE(t.feedback.notices.back().message.indexOf(QString::fromLatin1(c.told)), -1) << c.status;
        EXPECT_EQ(t.storage.values.contains("pending_sale_in_flight"), c.keptInFlight)
            << c.status << ": only a sale the back office may hold reappears at the next start";
    }
}

// The same faults on a real SQLite file.
namespace {

// ReadOnly is an option of the opened store, Full a cap on its pages, and Locked a second
// connection that holds the write lock.
enum class Fault { ReadOnly, Full, Locked };

// The store opened here goes out of scope on return, so each test opens the file afresh with its
// own fault. The records are made in memory by the usual sign-in and stock steps and then copied
// over one by one.
void seedTerminal(const std::filesystem::path& file) {
    auto opened = SqliteLocalStore::open(file, "seed");
    ASSERT_TRUE(opened.store) << opened.error;
    StoredTerminal seed;
    seed.signIn();
    seed.stock(Shelf);
    for (const auto& [key, value] : seed.storage.values)
        ASSERT_TRUE(opened.store->write(key, value));
}

// Fills the file to its last bytes and returns its size in pages.
int fillToTheBrim(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // Moves what is still in the write-ahead log into the file, so that the filling begins with an
    // empty log.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    int pages = 0;
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &count, nullptr);
    if (sqlite3_step(count) == SQLITE_ROW)
        pages = sqlite3_column_int(count, 0) + 4;
    sqlite3_finalize(count);
    // SQLite keeps this cap per connection and not in the file. That is why the page count is
    // returned: the store under test has to be opened with the same limit.
    const std::string cap = "PRAGMA max_page_count = " + std::to_string(pages);
    sqlite3_exec(db, cap.c_str(), nullptr, nullptr, nullptr);
    int filler = 0;
    // Both tables, so that neither has room left in a page it already holds. The queue's filler
    // records are no sales (no transaction id, nothing to post).
    for (const char* table : {"kv(key, value)", "queue(id, value)"})
        for (int size : {3000, 800, 200, 40, 4})
            for (;;) {
                // Each size is inserted until it no longer fits, then a smaller one takes up what
                // is left: 3000 letters use up the free pages, 4 the last gaps. The running number
                // keeps the keys unique, and the value is a quoted JSON string.
                const std::string sql = std::string("INSERT INTO ") + table + " VALUES('filler-" +
                                        std::to_string(++filler) + "', '\"" +
                                        std::string(static_cast<std::size_t>(size), 'f') + "\"')";
                if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    break;
            }
    sqlite3_close(db);
    return pages;
}

} // namespace

TEST(StoreFaultsOnDisk, ReadOnlyFullAndLockedStores) {
    for (const Fault fault : {Fault::ReadOnly, Fault::Full, Fault::Locked}) {
        for (const int answer : {201, 503}) {
            // Names the case in messages as fault number and answer: "1/503" is the full store
            // with a post refused by 503.
            const std::string where = std::to_string(static_cast<int>(fault)) + "/" + std::to_string(answer);
            TempDir dir;
            const auto file = dir.file("tillora.sqlite3");
            seedTerminal(file);
            SqliteLocalStore::Options options;
            // Kept short because in the locked case an operation that needs the lock waits this
            // long before it gives up.
            options.busyTimeoutMs = 20;
            options.readOnly = fault == Fault::ReadOnly;
            if (fault == Fault::Full)
                options.maxPageCount = fillToTheBrim(file);
            sqlite3* other = nullptr;
            if (fault == Fault::Locked) {
                sqlite3_open(file.c_str(), &other);
                // With a write-ahead log this keeps other connections from writing while they can
                // still read, so the desk below can load its shelf.
                ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            }
            auto opened = SqliteLocalStore::open(file, "t", options);
            ASSERT_TRUE(opened.store) << where << ": " << opened.error;

            SellingDesk t;
            t.port = opened.store.get();
            t.start();
            // Reads work under all three faults. Without a loaded shelf there would be no sale to
            // try.
            ASSERT_EQ(t.catalog().products().size(), 2u) << where;
            t.baskets().addToCart(0);
            const std::string id = t.baskets().activeCart().id;
            t.transport.answer(answer);
            t.checkout().openCheckout();
            t.checkout().setCashGiven(QStringLiteral("100"));
            t.checkout().processCheckout();
            ASSERT_EQ(t.transport.requests.size(), 1u) << where << ": the store never stops the post";
            // The store is equally unusable in both branches and the answer alone decides. With
            // 201 the back office has the sale and only local records are missing; with 503 nobody
            // has it, so the dialog stays open and no success may show.
            if (answer == 201) {
                EXPECT_TRUE(t.checkout().showSuccess()) << where;
                EXPECT_TRUE(t.toastTitles().contains("Saved Without Local Records")) << where;
            } else {
                EXPECT_FALSE(t.checkout().showSuccess()) << where;
                EXPECT_TRUE(t.checkout().showCheckoutModal()) << where;
                EXPECT_TRUE(t.toastTitles().contains("Sale Not Saved")) << where;
            }
            // The lock is the one fault that can be lifted during the test, so the second attempt
            // is made only here.
            if (other) {
                sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_close(other);
                if (answer == 503) {
                    // The lock is gone: confirming again queues the same sale.
                    t.transport.answer(503);
                    t.checkout().processCheckout();
                    EXPECT_TRUE(t.checkout().showSuccess()) << where;
                    const Json stored = queuedSales(*opened.store);
                    ASSERT_EQ(stored.size(), 1u) << where;
                    EXPECT_EQ(stored[0]["transaction_id"], id) << where;
                }
            }
        }
    }
}

TEST(StoreSignOut, SigningOutTenTimesLeavesNoCatalogueBehind) {
    TempDir dir;
    const auto file = dir.file("tillora.sqlite3");
    auto opened = SqliteLocalStore::open(file, "t");
    ASSERT_TRUE(opened.store) << opened.error;
    Json shelf = Json::array();
    for (int i = 1; i <= 5000; ++i)
        shelf.push_back(Json{{"id", i},
                             {"uuid", "#P" + std::to_string(i)},
                             {"name", std::string(200, 'n')},
                             {"sale_price", 1},
                             {"available_stock", 5}});
    // Adds up the database file and its write-ahead log. A part that does not exist gives an error
    // code and counts as 0.
    const auto onDisk = [&file] {
        std::uintmax_t size = 0;
        for (const char* suffix : {"", "-wal"}) {
            std::filesystem::path part = file;
            part += suffix;
            std::error_code ec;
            const auto partSize = std::filesystem::file_size(part, ec);
            size += ec ? 0 : partSize;
        }
        return size;
    };
    std::uintmax_t afterFirst = 0;
    for (int round = 0; round < 10; ++round) {
        // Signing out deletes the catalogue, so each round writes it again. The names alone are
        // 5000 x 200 = 1,000,000 letters, which makes a catalogue left behind easy to see in the
        // file size.
        ASSERT_TRUE(StoredCatalogue(*opened.store).write(productsFromJson(shelf)));
        SellingDesk t;
        t.port = opened.store.get();
        t.start();
        ASSERT_EQ(t.catalog().products().size(), 5000u);
        t.session->clearLocalSession();
        EXPECT_EQ(opened.store->read("products"), std::nullopt);
        // The catalogue may also be spread over records whose keys begin with "products.", and
        // those have to go as well.
        EXPECT_EQ(opened.store->keysWithPrefix("products."), std::vector<std::string>{}) << round;
        // Rounds count from 0, so this is the size after the second one. The check at the end
        // allows a tenth more after the tenth round.
        if (round == 1)
            afterFirst = onDisk();
    }
    EXPECT_LE(onDisk(), afterFirst * 11 / 10) << "freed pages are used again, nothing piles up";
}

TEST(StoreTwoTerminals, SalesQueuedByTwoProcessesOnOneFolderAreAllKept) {
    TempDir dir;
    const auto file = dir.file("tillora.sqlite3");
    seedTerminal(file);
    constexpr int Terminals = 2;
    constexpr int Sales = 40; // 80 of the 90 teas on the shelf
    // A pipe used as a starting gate. Nothing is ever written to it: the children wait in read()
    // until every write end is closed, which ends the read with 0.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int terminal = 0; terminal < Terminals; ++terminal) {
        // The parent holds no open store at this point. A SQLite connection must not be carried
        // across a fork, so each child opens its own.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // The child inherited a write end too. Left open, it would keep the pipe alive and the
            // child would wait for itself forever.
            close(gate[1]);
            char go = 0;
            if (read(gate[0], &go, 1) != 0) // both start selling at the same moment
                _exit(4);
            auto opened = SqliteLocalStore::open(file, "child", 5000);
            // Each way out has its own status for the parent's message: 4 for the gate, 2 for a
            // store that did not open, 3 for a sale without its success screen.
            if (!opened.store)
                _exit(2);
            SellingDesk t;
            // Basket ids come from the clock and the random source: each terminal its own.
            t.random = SequenceRandom(0x10000000u * static_cast<unsigned>(terminal + 1));
            t.clock.advance(1'000'000LL * terminal);
            t.port = opened.store.get();
            // The back office is down: every sale queues, and the queue's own retries find it so.
            t.transport.fallback = [](const HttpRequest&) {
                return ScriptedTransport::Reply{HttpResponse::answered(503), false, nullptr};
            };
            t.start();
            for (int sale = 0; sale < Sales; ++sale) {
                t.baskets().addToCart(1);
                t.checkout().openCheckout();
                t.checkout().setCashGiven(QStringLiteral("100"));
                t.checkout().processCheckout();
                if (!t.checkout().showSuccess())
                    _exit(3);
                t.clock.advance(1200);
            }
            // Leaves without running destructors or the rest of the tests. The child's copy of dir
            // must not be destroyed while the other terminal and the parent still use the folder.
            _exit(0);
        }
        children.push_back(child);
    }
    close(gate[0]);
    // Opens the gate: this was the last write end apart from those the children close themselves.
    close(gate[1]);
    for (const pid_t child : children) {
        int status = 0;
        // Both children must have ended before the file is read, or their last sales could be
        // missing from the count.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    auto opened = SqliteLocalStore::open(file, "t");
    ASSERT_TRUE(opened.store);
    const Json queue = queuedSales(*opened.store);
    std::set<std::string> ids;
    for (const Json& sale : queue)
        ids.insert(sale["transaction_id"].get<std::string>());
    // A set drops repeated ids, so 2 x 40 = 80 entries prove both that no sale was lost and that
    // the terminals never used the same id.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(Terminals * Sales))
        << "no terminal overwrote the other's sales";
    const Json shift = Json::parse(opened.store->read(ShiftBook::OpenKey).value_or("{}"));
    // Both terminals add to one shift record. If either had written back a total it read before
    // the other's sale, the sum would stay below 80.
    EXPECT_EQ(shift["takings"]["sales"], Terminals * Sales) << "nor its shift totals: " << shift.dump();
}

namespace {

// While alive, no regular file of this process can grow: the next COMMIT cannot write its log.
class FilesCannotGrow {
public:
    FilesCannotGrow() {
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write simply returns an error, which SQLite then reports.
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit none = m_before;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without special rights.
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    // Puts the limit back for the whole process, on every way out of the scope. The signal stays
    // ignored afterwards.
    ~FilesCannotGrow() { ::setrlimit(RLIMIT_FSIZE, &m_before); }
    FilesCannotGrow(const FilesCannotGrow&) = delete;
    FilesCannotGrow& operator=(const FilesCannotGrow&) = delete;

private:
    rlimit m_before{};
};

// Leaves the log at zero length, so that the next commit has to make it longer, which is just what
// FilesCannotGrow prevents.
void emptyTheLog(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

// Every statement of the change succeeds and only its COMMIT fails: the change is reported as
// not stored, and nothing of it is in the file.
TEST(StoreFaultsOnDisk, AQueueChangeWhoseCommitFailsIsNotStored) {
    TempDir dir;
    const auto file = dir.file("tillora.sqlite3");
    auto opened = SqliteLocalStore::open(file, "t");
    ASSERT_TRUE(opened.store) << opened.error;
    SellingDesk t;
    t.port = opened.store.get();
    t.start();
    ASSERT_TRUE(t.queue().add_pending(saleOf(Json{{"transaction_id", "kept"}})));
    emptyTheLog(file);
    // Both begin as true, the wrong outcome. They are set inside the block and checked after it,
    // so only the two changes themselves run under the file limit.
    bool queued = true;
    bool removed = true;
    {
        const FilesCannotGrow full;
        queued = t.queue().add_pending(saleOf(Json{{"transaction_id", "lost"}}));
        removed =
            opened.store->queueUpdate("kept", [](const QueuedRead&) { return LocalStore::QueueEdit{}; });
    }
    EXPECT_FALSE(queued);
    EXPECT_FALSE(removed);
    // A second connection reads what is really in the file, not what the first one may still
    // remember of the failed changes.
    auto reopened = SqliteLocalStore::open(file, "t");
    ASSERT_TRUE(reopened.store);
    const Json stored = queuedSales(*reopened.store);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["transaction_id"], "kept");
}

// A sync run walks the queue as it stood when it began: a sale queued while it waits for an
// answer is not posted by it, nor touched, and the next run sends it.
TEST(StoreTwoTerminals, ASaleQueuedWhileARunWaitsIsLeftForTheNextRun) {
    TempDir dir;
    const auto file = dir.file("tillora.sqlite3");
    auto mine = SqliteLocalStore::open(file, "t");
    // Two connections to one file play two terminals that share a folder.
    auto other = SqliteLocalStore::open(file, "t");
    ASSERT_TRUE(mine.store && other.store);
    SellingDesk t;
    t.port = mine.store.get();
    // signIn() fills the in-memory storage, but this desk works on the file, so the four records
    // are copied over before it starts.
    t.signIn();
    for (const char* key : {"pos_auth_token", "pos_is_locked", "pos_auth_user", "staff"})
        ASSERT_TRUE(mine.store->write(key, t.storage.values[key]));
    t.start();
    ASSERT_TRUE(t.queue().add_pending(saleOf(Json{{"transaction_id", "first"}, {"total", 5}})));
    // Holds the reply back. The run below stays suspended in its first post, which leaves time to
    // add sales behind it.
    const auto answer = t.transport.answerLater(201, R"({"success":true})");
    auto run = start(t.queue().sync_pending_sales());
    ASSERT_EQ(t.transport.requests.size(), 1u);
    ASSERT_TRUE(t.queue().add_pending(saleOf(Json{{"transaction_id", "here"}, {"total", 6}})));
    SellingDesk there;
    there.port = other.store.get();
    there.start();
    ASSERT_TRUE(there.queue().add_pending(saleOf(Json{{"transaction_id", "there"}, {"total", 7}})));
    // Ends the wait. Afterwards the run is done and "first" has left the queue, while the sale
    // added here and the one from the other connection remain.
    answer->cancel();
    ASSERT_TRUE(run->done());

    EXPECT_EQ(t.transport.requests.size(), 1u) << "only the sale that was queued when the run began";
    Json stored = queuedSales(*mine.store);
    ASSERT_EQ(stored.size(), 2u);
    // A missing "attempts" field reads as 0, so a sale the run never tried passes with or without
    // the field.
    for (const Json& sale : stored)
        EXPECT_EQ(sale.value("attempts", 0), 0) << sale.dump() << ": untouched by the run";
    t.transport.answer(201, R"({"success":true})");
    t.transport.answer(201, R"({"success":true})");
    auto next = start(t.queue().sync_pending_sales());
    ASSERT_TRUE(next->done());
    // One post from the first run and two from the second, one for each sale that was left,
    // including the one the other terminal queued.
    EXPECT_EQ(t.transport.requests.size(), 3u);
    EXPECT_TRUE(queuedSales(*mine.store).empty());
}
