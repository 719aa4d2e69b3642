// A week offline: the queue at 0, 1k, 10k and 50k sales, on a real SQLite file on disk.
#include "CertificateAuthority.h"
#include "DoubleServer.h"
#include "QueuedSaleFixture.h"
#include "backoffice/ApiClient.h"
#include "backoffice/SaleCodec.h"
#include "platform/QtHttpTransport.h"
#include "platform/SqliteLocalStore.h"
#include "platform/SystemClock.h"
#include "scanning/Feedback.h"
#include "selling/PendingSales.h"
#include "selling/SaleSender.h"
#include "support/OpenSession.h"
#include "support/ScriptedTransport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tillora;
using namespace tillora::testing;

namespace {

// Measures the queue of unsent sales in three ways: adding one, reading it back, and sending it
// all. QueueOnDisk owns the database file and the parts a queue needs, and its open() builds a
// PendingSales over them and restores what is stored. The first two benchmarks use a scripted
// transport, the third a real HTTPS client against a local server. Each declares the disk, then
// the sender, then the queue, so the queue is destroyed before what it works on.
struct NoFeedback final : Feedback {
    void notify(const QString&, const QString&, const QString&) override {}
    void tone(const QString&) override {}
};

// A store file holding `queued` sales, and the queue over it as the terminal builds it.
struct QueueOnDisk {
    // QTemporaryDir replaces the XXXXXX with a unique suffix and deletes the directory when
    // destroyed, which comes after the store declared below it is closed.
    QTemporaryDir dir{QDir::currentPath() + "/queue-bench-XXXXXX"};
    std::unique_ptr<SqliteLocalStore> store;
    SystemClock clock;
    NoFeedback feedback;
    AlwaysOnline network;

    explicit QueueOnDisk(int queued) {
        store = SqliteLocalStore::open((dir.path() + "/tillora.sqlite3").toStdString(), "bench").store;
        if (store)
            (void)bench::fillQueue(*store, queued);
    }
    // Each call makes a new queue over the same open store, so a benchmark can repeat the restore
    // without seeding again.
    [[nodiscard]] std::unique_ptr<PendingSales> open(SaleSender& sender) {
        auto queue = std::make_unique<PendingSales>(
            PendingSales::Parts{sender, *store, clock, feedback, network, QStringLiteral("N")});
        (void)queue->restore();
        return queue;
    }
};

// What a checkout pays to queue one sale while offline.
void QueueOneSale(benchmark::State& state) {
    const int queued = static_cast<int>(state.range(0));
    QueueOnDisk disk(queued);
    ScriptedTransport transport;
    ApiClient client(transport, disk.clock, *disk.store, QStringLiteral("https://bo.test/api"));
    SaleSender sender(client);
    const auto queue = disk.open(sender);
    // The fixture used numbers 0 to queued - 1, so new sales get unused transaction ids: with 1000
    // stored, the first is cart-1000. The queue grows by one each pass, so the argument is its
    // starting size.
    int next = queued;
    for (auto _ : state)
        if (!queue->add_pending(*saleFromJson(bench::queuedSale(next++))))
            state.SkipWithError("the sale was not queued");
    state.SetLabel("real SQLite file, synchronous=FULL");
}
BENCHMARK(QueueOneSale)->Arg(0)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Start-up's share: reading the queue's state when the terminal opens.
void OpenQueue(benchmark::State& state) {
    QueueOnDisk disk(static_cast<int>(state.range(0)));
    ScriptedTransport transport;
    ApiClient client(transport, disk.clock, *disk.store, QStringLiteral("https://bo.test/api"));
    SaleSender sender(client);
    // The temporary queue dies at the end of the statement, so its destruction is timed too;
    // opening the database file is not.
    for (auto _ : state)
        benchmark::DoNotOptimize(disk.open(sender)->count());
    state.SetLabel("real SQLite file");
}
BENCHMARK(OpenQueue)->Arg(0)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// What a catalogue fetch subtracts: the units every queued sale holds, counted when the request
// leaves and again when its answer comes, on the window's thread.
void CountQueuedUnits(benchmark::State& state) {
    QueueOnDisk disk(static_cast<int>(state.range(0)));
    ScriptedTransport transport;
    ApiClient client(transport, disk.clock, *disk.store, QStringLiteral("https://bo.test/api"));
    SaleSender sender(client);
    const auto queue = disk.open(sender);
    benchmark::DoNotOptimize(queue->queuedUnits().size()); // the count when the request left
    for (auto _ : state)
        benchmark::DoNotOptimize(queue->queuedUnits().size());
    state.SetLabel("real SQLite file");
}
BENCHMARK(CountQueuedUnits)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A synchronisation run over the whole queue, each sale posted over HTTPS to the double on
// loopback and taken out of the store as it is accepted.
void SyncQueuedSales(benchmark::State& state) {
    const int queued = static_cast<int>(state.range(0));
    const backofficedouble::ServerCertificates certificates = backofficedouble::makeServerCertificates();
    backofficedouble::DoubleServer server(certificates.serverCertificatePem, certificates.serverKeyPem);
    server.listen();
    server.script("POST", "/new-sale", backofficedouble::Answer::json(201, R"({"success":true})"));
    QTemporaryFile ca;
    ca.open();
    ca.write(certificates.caCertificatePem);
    // The transport is given only the file's name, so the certificate must leave the write buffer
    // before anything reads it by that name.
    ca.flush();
    QtHttpTransport transport(ca.fileName());
    for (auto _ : state) {
        state.PauseTiming();
        // A run empties the queue, so every pass needs a freshly filled store, made while the
        // clock is stopped.
        QueueOnDisk disk(queued);
        (void)disk.store->write("pos_auth_token", "tok");
        ApiClient client(transport, disk.clock, *disk.store, server.baseUrl());
        SaleSender sender(client);
        const auto queue = disk.open(sender);
        state.ResumeTiming();
        // Runs the event loop until the coroutine finishes, so network replies are handled while
        // this line waits.
        QCoro::waitFor(queue->sync_pending_sales());
        // The rate below counts every queued sale as sent, which a leftover would make untrue.
        if (queue->count() != 0)
            state.SkipWithError("the queue did not empty");
    }
    // kIsRate divides the total by the elapsed time: 10000 sales in 20 s give 500. UseRealTime
    // makes that wall time, which includes waiting on the network.
    state.counters["sales_per_s"] = benchmark::Counter(
        static_cast<double>(queued) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("HTTPS on loopback, real SQLite file");
}
BENCHMARK(SyncQueuedSales)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Qt's event loop, which the synchronisation waits in, needs this object to exist first.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
