// The durable write of one stored value.
#include "platform/SqliteLocalStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void DurableQueueWrite(benchmark::State& state) {
    // Declared before the store, so the folder is removed only after the store has been destroyed.
    QTemporaryDir dir;
    auto opened = tillora::SqliteLocalStore::open((dir.path() + "/store.sqlite3").toStdString(), "bench");
    // Built outside the timed loop: an iteration times one write of 1,000 or 100,000 bytes.
    const std::string queue(static_cast<std::size_t>(state.range(0)), 'q');
    for (auto _ : state)
        benchmark::DoNotOptimize(opened.store->write("pending_sales", queue));
}
BENCHMARK(DurableQueueWrite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
