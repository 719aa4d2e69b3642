#include "platform/SqliteLocalStore.h"
#include "selling/QueueAge.h"
#include "support/FailingLocalStore.h"
#include "support/QtPrinters.h"
#include "support/SellingDesk.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

#include <algorithm>
#include <sqlite3.h>

using namespace tillora;
using namespace tillora::testing;

namespace {

// Builds a one-line pending sale. The total is set on its own and need not match the line (99
// beside a line of 10 in the merge test), so a test can tell two versions of the same id apart by
// their totals.
Sale sale(const char* id, double total = 10) {
    return saleOf(
        Json{{"transaction_id", id},
             {"payment_method", "cash"},
             {"products", Json::array({Json{{"id", 1}, {"quantity", 1}, {"price", 10}, {"discount", 0}}})},
             {"total", total},
             {"state", "pending"}});
}

// A signed-in, started desk with shortcuts for queue tests. Its helpers read what was stored
// rather than what the model shows, so a change that stayed in memory would be noticed.
struct Queue : SellingDesk {
    Queue() {
        signIn();
        start();
    }
    // Adds the sales through add_pending in the order given, which is also the order in which a
    // run posts them and ids() returns them.
    void enqueue(std::initializer_list<const char*> ids) {
        for (const char* id : ids)
            EXPECT_TRUE(queue().add_pending(sale(id)));
    }
    // The call is qualified because the desk's own start() hides the free function of that name
    // inside this struct. The handle is dropped, so this suits runs whose answers are already
    // scripted; a test that has to look at a waiting run keeps the handle itself.
    void sync() { auto outcome = tillora::testing::start(queue().sync_pending_sales()); }
    // Every request unanswered from now on, but for what is scripted: the worker's runs change
    // nothing.
    void backOfficeDown() {
        transport.fallback = [](const HttpRequest&) {
            return ScriptedTransport::Reply{HttpResponse::failed(QStringLiteral("Connection refused")), false,
                                            nullptr};
        };
    }
    // Transaction ids in stored order, so comparing with a list checks the order of the queue as
    // well as its content.
    [[nodiscard]] std::vector<std::string> ids() {
        std::vector<std::string> result;
        for (const auto& entry : storedQueue())
            result.push_back(entry["transaction_id"].get<std::string>());
        return result;
    }
    // An id that is not queued gives a JSON null. Indexing that temporary yields null again, so a
    // comparison such as entry("A")["state"] with "pending" fails as an ordinary expectation
    // instead of throwing.
    [[nodiscard]] Json entry(const char* id) {
        for (const auto& e : storedQueue())
            if (e["transaction_id"] == id)
                return e;
        return nullptr;
    }
};

} // namespace

// A post without an answer ends the run: A is counted as tried and becomes unresolved, while B
// keeps 0 attempts because it was never posted. One request in total shows that the run did not go
// on to B or C.
TEST(SyncRun, FirstUnreachableStopsAndLeavesTheRestUntouched) {
    Queue q;
    q.enqueue({"A", "B", "C"});
    q.transport.fail(QStringLiteral("offline"));
    q.sync();
    EXPECT_EQ(q.ids(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(q.entry("A")["state"], "unresolved");
    EXPECT_EQ(q.entry("A")["attempts"], 1);
    // Holds exactly because the clock stands still unless the test advances it.
    EXPECT_EQ(q.entry("A")["last_attempt_at"], q.clock.nowMs());
    EXPECT_EQ(q.entry("B")["attempts"], 0);
    EXPECT_EQ(q.transport.requests.size(), 1u);
}

// A 419 stops the run as an unreachable back office does, but A stays pending instead of becoming
// unresolved. The attempt still counts, so A has 1 and C, never reached, has 0.
TEST(SyncRun, ExpiredSessionStopsWithTheStateKept) {
    Queue q;
    q.enqueue({"A", "B", "C"});
    q.transport.answer(419);
    q.sync();
    EXPECT_EQ(q.ids(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(q.entry("A")["state"], "pending");
    EXPECT_EQ(q.entry("A")["attempts"], 1);
    EXPECT_EQ(q.entry("C")["attempts"], 0);
}

TEST(SyncRun, MixedOutcomesKeepOnlyWhatWasNotAccepted) {
    Queue q;
    q.enqueue({"A", "B", "C", "D", "E", "F", "G", "H"});
    // One answer per sale, in queue order: A 500, B 201, C 422, D 409 already processed, E 409
    // with an unreadable body, F 401, G 409 with the flag false, H 409 without the flag. B and D
    // leave, so six remain, and none of these answers stops the run.
    q.transport.answer(500);
    q.transport.answer(201);
    q.transport.answer(422);
    q.transport.answer(409, R"({"already_processed":true})");
    q.transport.answer(409, R"(not json)");
    q.transport.answer(401);
    // Only a conflict that says the back office holds the sale lets it go.
    q.transport.answer(409, R"({"already_processed":false})");
    q.transport.answer(409, R"({"message":"duplicate"})");
    q.sync();
    EXPECT_EQ(q.ids(), (std::vector<std::string>{"A", "C", "E", "F", "G", "H"}));
    // A server error is no refusal: the sale stays pending and gets no error_status, unlike the
    // 422, 409 and 401 below.
    EXPECT_EQ(q.entry("A")["state"], "pending");
    EXPECT_FALSE(q.entry("A").contains("error_status"));
    EXPECT_EQ(q.entry("C")["state"], "failed");
    EXPECT_EQ(q.entry("C")["error_status"], 422);
    EXPECT_EQ(q.entry("E")["error_status"], 409);
    EXPECT_EQ(q.entry("F")["error_status"], 401);
    EXPECT_EQ(q.session->sessionStatus(), "authenticated") << "a 401 on a sale locks nothing";
    EXPECT_EQ(q.entry("G")["state"], "failed");
    EXPECT_EQ(q.queue().count(), 6);
    // The posted body already says 1, so the attempt is counted before the sale goes out, not when
    // the answer comes.
    const Json sentA = Json::parse(q.transport.requests[0].body.toStdString());
    EXPECT_EQ(sentA["attempts"], 1) << "the whole entry is posted, bookkeeping included";
    EXPECT_TRUE(sentA.contains("created_at"));
}

// While A's post hangs, a new sale is queued and a second run is asked for. The first run must
// change stored entries one by one: writing back the list it started with would drop NEW.
TEST(SyncRun, SaleQueuedWhileARunWaitsSurvivesIt) {
    Queue q;
    q.enqueue({"A", "B"});
    q.transport.hang();
    auto run = start(q.queue().sync_pending_sales());
    EXPECT_TRUE(q.queue().isRunning());
    EXPECT_TRUE(q.queue().add_pending(sale("NEW")));
    auto second = start(q.queue().sync_pending_sales());
    EXPECT_TRUE(second->done()) << "a second run returns at once";
    // Enough for A's hung post to time out. That counts as unreachable, so the run ends there and
    // A becomes unresolved.
    q.clock.advance(5000);
    ASSERT_TRUE(run->done());
    EXPECT_FALSE(q.queue().isRunning());
    EXPECT_EQ(q.ids(), (std::vector<std::string>{"A", "B", "NEW"}));
    EXPECT_EQ(q.entry("A")["state"], "unresolved");
}

TEST(SyncRun, UnreadableQueueEndsTheRunWithoutWriting) {
    SellingDesk t;
    // Wraps the desk's own storage, so failures can be switched on later while the data beneath
    // stays readable to the test. The port is set before start() so that the desk starts on the
    // wrapper.
    FailingLocalStore failing(t.storage);
    t.port = &failing;
    t.signIn();
    t.start();
    ASSERT_TRUE(t.queue().add_pending(sale("A")));
    // Switched on after the sale is in: the run then finds a queue it cannot read, and must end
    // without posting, without staying marked as running and without writing an empty queue over
    // the stored sale.
    failing.failQueueReads();
    auto run = start(t.queue().sync_pending_sales());
    EXPECT_TRUE(run->done());
    EXPECT_FALSE(t.queue().isRunning());
    EXPECT_TRUE(t.transport.requests.empty());
    EXPECT_EQ(t.storedQueue().size(), 1u);
}

TEST(SyncRun, EachAnswerIsKeptAsItComesSoACutRunNeverPostsAnAcceptedSaleAgain) {
    Queue q;
    q.enqueue({"A", "B", "C"});
    q.transport.answer(201);
    q.transport.hang(); // B's post never ends: the terminal is closed here
    auto run = start(q.queue().sync_pending_sales());
    // Checked while B's post is still waiting. If answers were written only at the end of the run,
    // A would still be stored here and would be posted again after a restart.
    EXPECT_EQ(q.ids(), (std::vector<std::string>{"B", "C"})) << "A left the queue as soon as it was accepted";
    EXPECT_EQ(q.queue().count(), 2);
    q.clock.advance(5000); // B's post times out and the run ends
    EXPECT_TRUE(run->done());
}

TEST(SyncRun, ASaleTakenOutByAnotherTerminalMeanwhileIsNotPutBack) {
    Queue q;
    q.enqueue({"A", "B"});
    q.transport.hang();
    auto run = start(q.queue().sync_pending_sales());
    // Another terminal on this store posts A and takes it out while A's post here waits.
    ASSERT_TRUE(q.storage.queueUpdate("A", [](const QueuedRead&) { return LocalStore::QueueEdit{}; }));
    // A's post now times out, and the run has a result to record for a sale that is gone. It must
    // leave the row out rather than store A again as unresolved; B remains because the run stops
    // at the timeout.
    q.clock.advance(5000);
    ASSERT_TRUE(run->done());
    EXPECT_EQ(q.ids(), std::vector<std::string>{"B"});
}

// Adding an id that is already queued replaces the sale but keeps its created_at. After a minute A
// comes again with total 99 and state failed: there is still one entry, with the new total and
// state and the first creation time, so its age is not reset.
TEST(QueueMerge, SameTransactionIdKeepsItsFirstBookkeeping) {
    Queue q;
    // Needed because the clock moves by a minute below: if the worker's post were accepted in that
    // time, A would leave the queue and there would be nothing to merge with.
    q.backOfficeDown();
    q.enqueue({"A"});
    const Json first = q.entry("A");
    q.clock.advance(60'000);
    Sale again = sale("A", 99);
    again.state = "failed";
    EXPECT_TRUE(q.queue().add_pending(again));
    ASSERT_EQ(q.storedQueue().size(), 1u);
    EXPECT_EQ(q.entry("A")["created_at"], first["created_at"]);
    EXPECT_EQ(q.entry("A")["total"], 99);
    EXPECT_EQ(q.entry("A")["state"], "failed");
}

TEST(EarlierQueue, AnUnreadableOneIsKeptAsideNotOverwritten) {
    SellingDesk t;
    t.signIn();
    // Put straight into the storage before start(), because the move out of the old key happens
    // during start().
    t.storage.values["pending_sales"] = "[{broken";
    t.start();
    // The key of the copy is computed from the unreadable text itself. The old key is then
    // removed, and the queue takes new sales as usual.
    EXPECT_EQ(t.storage.values[PendingSales::unreadableCopyKey("[{broken")], "[{broken");
    EXPECT_FALSE(t.storage.values.contains("pending_sales"));
    EXPECT_TRUE(t.queue().add_pending(sale("A")));
    EXPECT_EQ(t.storedQueue().size(), 1u);
}

TEST(EarlierQueue, AListInAnOlderStoreFileBecomesOneRowPerSaleWithItsAnswers) {
    TempDir dir;
    const auto file = dir.file("tillora.sqlite3");
    {
        // The file as the earlier version left it: layout 1, one kv table, the queue as one list.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const char* earlier =
            "PRAGMA journal_mode=WAL; CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "PRAGMA user_version = 1;"
            R"(INSERT INTO kv VALUES('pending_sales', '[{"transaction_id":"B","total":4,"attempts":2,"extra":{"k":1}},)"
            R"({"transaction_id":"A","total":7.5,"state":"failed"}]');)"
            R"(INSERT INTO kv VALUES('pending_sales_answers', '{"A":"422: Unknown product 7"}');)";
        ASSERT_EQ(sqlite3_exec(db, earlier, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto opened = SqliteLocalStore::open(file, "t");
    ASSERT_TRUE(opened.store) << opened.error;
    SellingDesk t;
    t.port = opened.store.get();
    t.signIn();
    t.start();
    ASSERT_EQ(t.queue().count(), 2);
    const Json queue = queuedSales(*opened.store);
    EXPECT_EQ(queue[0].dump(), R"({"transaction_id":"B","total":4,"attempts":2,"extra":{"k":1}})")
        << "kept member for member, in the order queued";
    EXPECT_EQ(queue[1]["transaction_id"], "A");
    EXPECT_EQ(t.queue().model()->data(t.queue().model()->index(1), PendingSaleListModel::LastAnswerRole),
              "Refused by the back office: 422: Unknown product 7");
    EXPECT_EQ(opened.store->read("pending_sales"), std::nullopt);
    EXPECT_EQ(opened.store->read("pending_sales_answers"), std::nullopt);
    t.start();
    EXPECT_EQ(t.queue().count(), 2) << "moved once";
    // The refused one is counted at start through the store's index of refused sales, which
    // is of the state as the codec writes it.
    EXPECT_EQ(t.queue().queueState().needAttention, 1);
    EXPECT_EQ(stateAsWritten(PendingSales::RefusedState), SqliteLocalStore::IndexedQueueText);
}

// A manual sync first looks at the queue and the connection: an empty queue gives a toast, being
// offline gives a notice, and otherwise a confirmation opens. The run itself starts with
// confirmAutoSyncTask, which closes the confirmation.
TEST(SyncTriggers, ManualAndConfirmedRuns) {
    Queue q;
    q.queue().manualSyncTrigger();
    EXPECT_EQ(q.toastTitles(), QStringList{"Already Synced"});
    q.enqueue({"A"});
    q.reachability.goOffline();
    q.queue().manualSyncTrigger();
    EXPECT_EQ(q.feedback.notices.back().message, "You must be connected to the internet to sync.");
    EXPECT_FALSE(q.queue().showSyncConfirmationModal());
    EXPECT_EQ(q.queue().getAutoSyncStatus(), "Offline");

    q.reachability.goOnline(); // starts its own run after 2 s; confirm one now
    EXPECT_EQ(q.queue().getAutoSyncStatus(), "1 pending");
    q.queue().manualSyncTrigger();
    EXPECT_TRUE(q.queue().showSyncConfirmationModal());
    // The 500 leaves the sale pending, so the run ends with 1 sale waiting and reports that. The
    // clock is not advanced, so the automatic run due after the reconnection cannot use up this
    // answer first.
    q.transport.answer(500);
    auto run = start(q.queue().confirmAutoSyncTask());
    EXPECT_FALSE(q.queue().showSyncConfirmationModal());
    EXPECT_FALSE(q.queue().isSyncing());
    EXPECT_EQ(q.toastTitles().last(), "Sync Incomplete") << "a sale that failed again is no completion";
    EXPECT_EQ(q.feedback.notices.back().message, "1 sale(s) are still waiting to sync.");
    EXPECT_EQ(q.queue().count(), 1);

    q.queue().manualSyncTrigger();
    q.transport.answer(201);
    run = start(q.queue().confirmAutoSyncTask());
    EXPECT_EQ(q.toastTitles().last(), "Sync Complete");
    EXPECT_EQ(q.queue().count(), 0);
}

// Coming back online with sales waiting announces their number at once, but posts them only after
// a delay of 2000 ms. The checks at 1999 ms and one millisecond later pin that delay from both
// sides.
TEST(SyncTriggers, NetworkBackAnnouncesAndRunsTwoSecondsLater) {
    Queue q;
    q.enqueue({"A", "B"});
    q.reachability.goOffline();
    q.reachability.goOnline();
    EXPECT_EQ(q.toastTitles().last(), "Connected!");
    EXPECT_EQ(q.feedback.notices.back().message, "2 sale(s) ready to sync...");
    q.clock.advance(1999);
    EXPECT_TRUE(q.transport.requests.size() <= 1u) << "only the session check may have gone out";
    // Taken just before the delay ends, so that a session check sent earlier is not counted among
    // the two posts.
    const auto before = q.transport.requests.size();
    q.clock.advance(1);
    EXPECT_EQ(q.transport.requests.size(), before + 2);
    // Nothing is scripted here, so the transport's default reply is what accepts both sales. The
    // automatic run ends without the completion toast of a confirmed one.
    EXPECT_EQ(q.queue().count(), 0);
    EXPECT_NE(q.toastTitles().last(), "Sync Complete");

    Queue empty;
    empty.reachability.goOffline();
    empty.reachability.goOnline();
    EXPECT_FALSE(empty.toastTitles().contains("Connected!"));
    empty.clock.advance(2000);
    EXPECT_EQ(empty.transport.requests.size(), 1u) << "only the session check; no run";
}

// Sales being posted are kept under their own key, as an object keyed by transaction id. One found
// there at start was cut off before its outcome was recorded, so it is queued as unresolved
// instead of fresh, and the key is cleared.
TEST(InFlight, ASaleLeftInFlightByACrashIsQueuedAtTheNextStart) {
    SellingDesk t;
    t.signIn();
    t.storage.values["pending_sale_in_flight"] =
        R"({"cart-9":{"transaction_id":"cart-9","total":4,"state":"fresh"}})";
    t.start();
    ASSERT_EQ(t.queue().count(), 1);
    EXPECT_EQ(t.storedQueue()[0]["state"], "unresolved");
    EXPECT_FALSE(t.storage.values.contains("pending_sale_in_flight"));
}

// Three starts on the same data: the queue cannot be read, then it can be read but not written,
// then it works. The in-flight record must stay unchanged through the first two, as it is the only
// stored copy of the sale until queueing succeeds.
TEST(InFlight, ASaleThatCannotBeQueuedAtStartStaysInFlight) {
    SellingDesk t;
    t.signIn();
    const std::string held = R"({"cart-9":{"transaction_id":"cart-9","total":4,"state":"fresh"}})";
    t.storage.values["pending_sale_in_flight"] = held;
    FailingLocalStore unreadable(t.storage);
    unreadable.failQueueReads();
    t.port = &unreadable;
    t.start();
    EXPECT_EQ(t.storage.values["pending_sale_in_flight"], held) << "released only once it is queued";
    EXPECT_TRUE(t.toastTitles().contains("Storage Error"));

    FailingLocalStore unwritable(t.storage); // read, but not rewritten
    unwritable.failQueueWrites();
    t.port = &unwritable;
    t.start();
    EXPECT_EQ(t.storage.values["pending_sale_in_flight"], held) << "released only once it is queued";

    // Without a port the desk uses its own storage again, as in the tests that never set one.
    t.port = nullptr;
    t.start();
    ASSERT_EQ(t.queue().count(), 1) << "the next start queues it";
    EXPECT_FALSE(t.storage.values.contains("pending_sale_in_flight"));
}

TEST(RefusedSales, TheBackOfficesLastAnswerShowsBesideTheSaleAndGoesWithIt) {
    Queue q;
    q.enqueue({"A", "B"});
    q.transport.answer(422, R"({"message":"Unknown product 7"})");
    q.transport.answer(400);
    q.sync();
    // Looks the row up anew on each call, so it follows the queue: row 1 is B now, and B becomes
    // row 0 once A has left.
    const auto answerOf = [&q](int row) {
        return q.queue()
            .model()
            ->data(q.queue().model()->index(row), PendingSaleListModel::LastAnswerRole)
            .toString();
    };
    EXPECT_EQ(answerOf(0), "Refused by the back office: 422: Unknown product 7");
    EXPECT_EQ(answerOf(1), "Refused by the back office: 400: no message");
    const Json sentAgain = Json::parse(q.transport.requests[0].body.toStdString());
    EXPECT_FALSE(sentAgain.dump().find("Unknown product") != std::string::npos);

    q.start(); // a restart shows the same
    EXPECT_EQ(answerOf(0), "Refused by the back office: 422: Unknown product 7");

    // Leaves only the posts of the second run for the loop below to examine.
    q.transport.requests.clear();
    q.transport.answer(201);
    // B was refused with a 400 before. A 503 says nothing about the sale itself, so it must not
    // replace or clear that earlier answer.
    q.transport.answer(503);
    q.sync();
    ASSERT_EQ(q.ids(), std::vector<std::string>{"B"});
    for (const HttpRequest& request : q.transport.requests)
        EXPECT_EQ(request.body.indexOf("Refused"), -1) << "the answers are never posted";
    EXPECT_EQ(answerOf(0), "Refused by the back office: 400: no message") << "a 503 is not a refusal";
    ASSERT_EQ(q.storage.queued().size(), 1u);
    // The stored note is the bare answer; the words "Refused by the back office" are added when
    // the row is shown. A single remaining record also shows that A's note was not left behind.
    EXPECT_EQ(q.storage.queued()[0].note, "400: no message") << "A's answer went with A";
}

TEST(QueueList, RowsAreReadAPageAtATimeInQueueOrder) {
    Queue q;
    // Attached while the list is empty, so it follows the insertions and, during the run, the
    // removals.
    QAbstractItemModelTester tester(q.queue().model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    std::vector<std::string> ids;
    // Two full pages and a part of a third, so that the list cannot be served from one page.
    for (int i = 0; i < 2 * static_cast<int>(PendingSaleListModel::PageSize) + 50; ++i)
        ids.push_back("S" + std::to_string(i));
    for (const std::string& id : ids)
        ASSERT_TRUE(q.queue().add_pending(sale(id.c_str(), 2.5)));
    PendingSaleListModel& model = *q.queue().model();
    ASSERT_EQ(model.rowCount(), static_cast<int>(ids.size()));
    // Asked for out of order, so that pages must be fetched again after jumping away. With pages
    // of 100, for example, rows 99 and 100 lie on either side of a page boundary and 249 is the
    // last of 250 rows.
    for (const int row : {249, 0, 100, 99, 180})
        EXPECT_EQ(
            model.data(model.index(row), PendingSaleListModel::TransactionIdRole).toString().toStdString(),
            ids[static_cast<std::size_t>(row)])
            << row;
    EXPECT_EQ(model.data(model.index(3), PendingSaleListModel::ItemsTextRole), "1 item(s)");
    // One acceptance per sale: a single run has to go through the whole queue and not just the
    // page the model has loaded.
    for (std::size_t i = 0; i < ids.size(); ++i)
        q.transport.answer(201);
    q.sync();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(q.queue().count(), 0);
    EXPECT_EQ(q.transport.requests.size(), ids.size());
}

// The link stays up while the back office is out for an hour (refusing connections, hanging, or
// answering 503): sales queued during it drain by themselves once it answers, each held once, and
// within the longest backoff.
TEST(QueueWorker, SalesQueuedDuringAnOutageDrainByThemselvesOnceEach) {
    // The three ways an outage looks to the sender: an immediate connection failure, a request
    // that stays open until it times out, and a proper answer with status 503. The whole scenario
    // runs on a fresh desk for each.
    enum class Outage { Refused, Hanging, Unavailable };
    for (const Outage outage : {Outage::Refused, Outage::Hanging, Outage::Unavailable}) {
        SellingDesk t;
        t.signIn();
        t.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":50}])");
        t.start();
        const qint64 outageEnds = t.clock.nowMs() + 3'600'000;
        // Counts per transaction id how often a post reached the back office after the outage. The
        // first gets a 201, a repeat gets a 409 and raises the count to 2, so a sale sent twice
        // shows up even though the queue would empty just the same.
        std::map<std::string, int> held;
        t.transport.fallback = [&](const HttpRequest& request) {
            using Reply = ScriptedTransport::Reply;
            if (t.clock.nowMs() < outageEnds) {
                if (outage == Outage::Refused)
                    return Reply{HttpResponse::failed(QStringLiteral("Connection refused")), false, nullptr};
                if (outage == Outage::Hanging)
                    return Reply{{}, true, nullptr};
                return Reply{HttpResponse::answered(503), false, nullptr};
            }
            // Parsing without exceptions, because requests that carry no sale come through here
            // too. A body that is not a JSON object gets no transaction id, so it is counted apart
            // from the sales.
            const Json body = Json::parse(request.body.toStdString(), nullptr, false);
            const std::string id = body.is_object() ? body.value("transaction_id", "") : "";
            if (held[id]++ > 0)
                return Reply{HttpResponse::answered(409, R"({"already_processed":true})"), false, nullptr};
            return Reply{HttpResponse::answered(201, R"({"success":true})"), false, nullptr};
        };
        std::vector<std::string> sold;
        for (int i = 0; i < 3; ++i) {
            t.baskets().addToCart(0);
            // Read before the checkout, while this basket is still the active one. Its id is the
            // transaction_id the sale is posted under, which is how held is looked up at the end.
            sold.push_back(t.baskets().activeCart().id);
            t.checkout().openCheckout();
            t.checkout().processCheckout();
            // Long enough for a hanging post to time out and the success popup to close before the
            // next sale begins.
            t.clock.advance(SaleSender::TimeoutMs + Checkout::SuccessPopupMs);
            t.clock.advance(60'000);
        }
        ASSERT_EQ(t.queue().count(), 3) << static_cast<int>(outage);
        EXPECT_FALSE(t.session->isOnline()) << "the link is up, the back office is not";
        while (t.clock.nowMs() < outageEnds)
            t.clock.advance(10'000);
        EXPECT_EQ(t.queue().count(), 3) << "nothing gets through during the outage";
        // Counts sale posts only, the checkouts' own included, and leaves out other requests such
        // as session checks.
        const auto triesDuringOutage = std::count_if(
            t.transport.requests.begin(), t.transport.requests.end(),
            [](const HttpRequest& request) { return request.url.path().endsWith("/new-sale"); });
        // The outage lasts 60 minutes, so fewer than 60 posts means less than one a minute on
        // average for three waiting sales.
        EXPECT_LT(triesDuringOutage, 60) << "the retries back off";
        // Within the longest wait (and its variation) after the outage, every sale is through.
        for (qint64 waited = 0; waited <= QueueWorker::LongestRetryMs * 6 / 5 + SaleSender::TimeoutMs;
             waited += 1000)
            t.clock.advance(1000);
        // The loop above waits for the longest backoff plus a fifth, plus one post's timeout: a
        // backoff of 100 s would allow 120 s and the timeout. No sync is triggered by hand, so the
        // worker alone must have emptied the queue.
        EXPECT_EQ(t.queue().count(), 0) << static_cast<int>(outage);
        EXPECT_TRUE(t.session->isOnline());
        for (const std::string& id : sold)
            EXPECT_EQ(held[id], 1) << id << ": held once";
    }
}

// A refused sale stays for the cashier: the worker sends what waits beside it and leaves it; a
// manual Sync sends it.
TEST(QueueWorker, ARefusedSaleWaitsForTheCashier) {
    Queue q;
    Sale refused = sale("R");
    refused.state = "failed";
    ASSERT_TRUE(q.queue().add_pending(refused, "422: bad"));
    // A failed sale does not count as something to send, although it is in the queue. That keeps
    // the worker idle for the two longest waits that follow.
    EXPECT_FALSE(q.queue().hasSalesToSend());
    q.clock.advance(QueueWorker::LongestRetryMs * 2);
    EXPECT_TRUE(q.transport.requests.empty()) << "nothing the worker may send";
    ASSERT_TRUE(q.queue().add_pending(sale("U")));
    q.transport.answer(201);
    q.clock.advance(QueueWorker::LongestRetryMs);
    // Exactly one request: U went out, and the run did not take R along although R is ahead of it
    // in the queue.
    ASSERT_EQ(q.transport.requests.size(), 1u);
    EXPECT_EQ(Json::parse(q.transport.requests[0].body.toStdString())["transaction_id"], "U");
    EXPECT_EQ(q.ids(), std::vector<std::string>{"R"}) << "the refused sale waits for the cashier";
    q.transport.answer(201);
    q.sync();
    EXPECT_EQ(q.queue().count(), 0) << "a manual run sends it";
}

// Ages are rounded down: 125 minutes give 2 h and 50 hours give 2 d. A refusal makes the queue
// overdue at any age. Otherwise the oldest sale must be older than OverdueAfterMs: exactly that
// age is not overdue, one millisecond more is, though both read 24 h. An oldest time in the future
// counts as under a minute, and a missing one leaves the age out.
TEST(QueueSummary, CountAgeAndRefusalsAsTheHeaderShowsThem) {
    constexpr std::int64_t Now = 1'750'000'000'000;
    constexpr std::int64_t Minute = 60'000;
    struct Case {
        QueueState queue;
        const char* text;
        bool overdue;
    };
    const Case cases[] = {
        {{0, 0, std::nullopt}, "", false},
        {{1, 0, Now - 30'000}, "1 waiting · oldest <1 min", false},
        {{3, 0, Now - 125 * Minute}, "3 waiting · oldest 2 h", false},
        {{3, 1, Now - 5 * Minute}, "3 waiting · oldest 5 min · 1 needs attention", true},
        {{4, 2, Now - 5 * Minute}, "4 waiting · oldest 5 min · 2 need attention", true},
        {{1, 0, Now - OverdueAfterMs}, "1 waiting · oldest 24 h", false},
        {{1, 0, Now - OverdueAfterMs - 1}, "1 waiting · oldest 24 h", true},
        {{1, 0, Now - 50 * 60 * Minute}, "1 waiting · oldest 2 d", true},
        {{1, 0, Now + 60 * Minute}, "1 waiting · oldest <1 min", false}, // the clock was set back
        {{2, 0, std::nullopt}, "2 waiting", false},                      // none readable
    };
    for (const Case& c : cases) {
        EXPECT_EQ(queueSummaryText(c.queue, Now).toStdString(), c.text);
        EXPECT_EQ(isQueueOverdue(c.queue, Now), c.overdue) << c.text;
    }
}

// The header's line follows this terminal's queue at once, time as it passes, and another
// process's changes to the same store file within one watch period.
TEST(QueueSummary, FollowsTheQueueTheClockAndAnotherProcess) {
    TempDir dir;
    const auto file = dir.file("tillora.sqlite3");
    // Two stores opened on one file play the part of two processes. Neither desk signs in: adding
    // to the queue and watching it work without a session.
    auto mine = SqliteLocalStore::open(file, "t");
    auto other = SqliteLocalStore::open(file, "t");
    ASSERT_TRUE(mine.store && other.store);
    SellingDesk here;
    here.port = mine.store.get();
    here.start();
    SellingDesk there;
    there.port = other.store.get();
    there.start();
    EXPECT_EQ(here.queue().waitingSummary(), "");

    ASSERT_TRUE(here.queue().add_pending(sale("A")));
    EXPECT_EQ(here.queue().waitingSummary(), "1 waiting · oldest <1 min");
    Sale refused = sale("R");
    refused.state = "failed";
    ASSERT_TRUE(here.queue().add_pending(refused, "422: Unknown product 7"));
    EXPECT_EQ(here.queue().waitingSummary(), "2 waiting · oldest <1 min · 1 needs attention");
    // Both sales are under a minute old, so the refusal alone makes the queue overdue.
    EXPECT_TRUE(here.queue().waitingOverdue());

    ASSERT_TRUE(there.queue().add_pending(sale("B")));
    // B is in the shared file already, but this desk keeps its own count until the next look at
    // the store, one QueueWatchMs later.
    EXPECT_EQ(here.queue().count(), 2) << "not yet looked at";
    int changes = 0;
    QObject::connect(&here.queue(), &PendingSales::statusChanged, [&] { ++changes; });
    here.clock.advance(PendingSales::QueueWatchMs);
    EXPECT_EQ(here.queue().count(), 3);
    EXPECT_GE(changes, 1);

    changes = 0;
    // Nothing is added or removed in these two hours. The signal has to come from the age alone,
    // or the header would go on showing less than a minute.
    here.clock.advance(2 * 60 * 60 * 1000);
    EXPECT_GE(changes, 1) << "the age is read again as time passes";
    EXPECT_EQ(here.queue().waitingSummary(), "3 waiting · oldest 2 h · 1 needs attention");
}
