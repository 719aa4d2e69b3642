// The lane's journal at 100k sales (about ninety days of a busy lane), on a real SQLite file on
// disk: opening the journal screen, each kind of search, and what the journal adds to a checkout.
#include "backoffice/ApiClient.h"
#include "backoffice/SaleCodec.h"
#include "platform/SqliteLocalStore.h"
#include "platform/SystemClock.h"
#include "scanning/Feedback.h"
#include "selling/PendingSales.h"
#include "selling/ReceiptNumbers.h"
#include "selling/SaleSender.h"
#include "selling/SalesJournal.h"
#include "selling/StoreCodec.h"
#include "support/OpenSession.h"
#include "support/ScriptedTransport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>

using namespace tillora;
using namespace tillora::testing;

namespace {

constexpr std::int64_t DayMs = 24LL * 60 * 60 * 1000;

struct NoFeedback final : Feedback {
    void notify(const QString&, const QString&, const QString&) override {}
    void tone(const QString&) override {}
};

// A receipt of four lines, as a checkout journals it: about 1 KB.
JournalEntry entryOf(int number, std::int64_t atMs) {
    Receipt receipt;
    receipt.id = QStringLiteral("AB12CD34-%1").arg(number, 6, 10, QLatin1Char('0'));
    receipt.transactionId = QStringLiteral("cart-%1-k3x9az").arg(atMs);
    receipt.date = QStringLiteral("18/12/2026 14:32");
    receipt.cashier = QStringLiteral("Ada Obi");
    receipt.customer = QStringLiteral("Walk-in Customer");
    receipt.customerPhone = QStringLiteral("-");
    for (int line = 0; line < 4; ++line) {
        CartLine item;
        item.product.id = 1000 + line;
        item.product.name = "Product number " + std::to_string(1000 + line);
        item.product.salePrice = 2.5 + line;
        item.quantity = 1 + line % 3;
        receipt.items.push_back(item);
    }
    receipt.totals.subtotal = receipt.totals.total = 10 + number % 5000 / 100.0;
    receipt.paymentMethod = QStringLiteral("CASH");
    receipt.cashGiven = 100;
    receipt.change = 100 - receipt.totals.total;
    return {receipt, atMs};
}

// A store holding `count` journalled sales, the newest now and the oldest ninety days back, and
// the journal and queue over it as the terminal builds them.
struct JournalOnDisk {
    QTemporaryDir dir{QDir::currentPath() + "/journal-bench-XXXXXX"};
    std::string file = (dir.path() + "/tillora.sqlite3").toStdString();
    std::unique_ptr<SqliteLocalStore> store;
    SystemClock clock;
    NoFeedback feedback;
    AlwaysOnline network;
    ScriptedTransport transport;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<SaleSender> sender;
    std::unique_ptr<PendingSales> queue;
    std::unique_ptr<SalesJournal> journal;

    explicit JournalOnDisk(int count) {
        { // Written in one transaction: the fixture, not what is measured.
            auto made = SqliteLocalStore::open(file, "bench").store;
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO journal VALUES(?1, ?2, ?3, ?4, ?5, '')", -1, &insert,
                               nullptr);
            const std::int64_t now = clock.nowMs();
            for (int i = 0; i < count; ++i) {
                const JournalRecord record =
                    journalRecordOf(entryOf(i + 1, now - (count - i) * (90 * DayMs / count)));
                sqlite3_bind_text(insert, 1, record.transactionId.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, record.receiptNumber.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert, 3, record.atMs);
                sqlite3_bind_int64(insert, 4, record.totalCents);
                sqlite3_bind_text(insert, 5, record.value.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        store = SqliteLocalStore::open(file, "bench").store;
        client = std::make_unique<ApiClient>(transport, clock, *store, QStringLiteral("https://bo.test/api"));
        sender = std::make_unique<SaleSender>(*client);
        queue = std::make_unique<PendingSales>(
            PendingSales::Parts{*sender, *store, clock, feedback, network, QStringLiteral("N")});
        (void)queue->restore();
        journal = std::make_unique<SalesJournal>(
            SalesJournal::Parts{*store, *queue, clock, QStringLiteral("N"), QStringLiteral("AB12CD34")});
    }

    // What the screen reads: the rows a journal window shows.
    void readShownRows() const {
        JournalListModel* rows = journal->entries();
        for (int row = 0; row < std::min(12, rows->rowCount()); ++row)
            for (int role = JournalListModel::ReceiptNumberRole; role <= JournalListModel::StateTextRole;
                 ++role)
                benchmark::DoNotOptimize(rows->data(rows->index(row), role));
    }
};

// The journal screen opened: today's sales read, the first rows shown with their states.
void OpenJournal(benchmark::State& state) {
    JournalOnDisk disk(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        disk.journal->setOpen(true);
        disk.readShownRows();
        disk.journal->setOpen(false);
    }
    state.SetLabel("real SQLite file; today's ~1,100 sales, 200 listed");
}
BENCHMARK(OpenJournal)->Arg(100000)->Unit(benchmark::kMillisecond);

// A search typed into the open journal, by each kind it reads.
void SearchJournal(benchmark::State& state) {
    static const char* const typed[] = {"42.50", "14:32", "1234", "AB12CD34-0999", "cart-17"};
    JournalOnDisk disk(static_cast<int>(state.range(0)));
    const QString text = QString::fromLatin1(typed[state.range(1)]);
    disk.journal->setOpen(true);
    for (auto _ : state) {
        disk.journal->setSearchText(text);
        disk.readShownRows();
        disk.journal->setSearchText({});
    }
    state.SetLabel(QStringLiteral("\"%1\" then cleared").arg(text).toStdString());
}
BENCHMARK(SearchJournal)->ArgsProduct({{100000}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);

// What a checkout writes before its post: the hold alone (as before the journal), and the hold
// with its journal record in the same transaction; the difference is what the journal adds.
void HoldSale(benchmark::State& state) {
    JournalOnDisk disk(static_cast<int>(state.range(0)));
    const bool journalled = state.range(1) != 0;
    const Sale sale = *saleFromJson(
        Json::parse(R"({"transaction_id":"x","payment_method":"cash","products":[],"total":1})"));
    int next = 1'000'000;
    for (auto _ : state) {
        Sale held = sale;
        held.transactionId = "cart-bench-" + std::to_string(next);
        const JournalRecord record = journalRecordOf(entryOf(next++, disk.clock.nowMs()));
        const bool kept =
            journalled
                ? disk.queue->holdInFlight(held, record)
                : disk.store->update(
                      "pending_sale_in_flight",
                      [&](const StoredRead&) -> std::optional<std::vector<LocalStore::Change>> {
                          return std::vector<LocalStore::Change>{{"pending_sale_in_flight", record.value}};
                      });
        if (!kept)
            state.SkipWithError("the sale was not held");
        disk.queue->releaseInFlight(held);
    }
    state.SetLabel(journalled ? "hold + journal record, then release" : "hold alone, then release");
}
BENCHMARK(HoldSale)->ArgsProduct({{100000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The receipt number a checkout takes before it holds the sale: one committed write.
void NextReceiptNumber(benchmark::State& state) {
    JournalOnDisk disk(static_cast<int>(state.range(0)));
    ReceiptNumbers numbers(*disk.store, "ab12cd34");
    for (auto _ : state)
        benchmark::DoNotOptimize(numbers.next(disk.clock.nowMs()));
    state.SetLabel("real SQLite file, synchronous=FULL");
}
BENCHMARK(NextReceiptNumber)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
