// Start-up work that grows with the shop: restoring the stored catalogue, and the durable
// write every queued sale costs.
#include "backoffice/Product.h"
#include "platform/SqliteLocalStore.h"
#include "selling/Catalog.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

std::string storedCatalogue(int count) {
    tillora::Json list = tillora::Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", i},
                        {"uuid", "#P" + std::to_string(i)},
                        {"name", "Product " + std::to_string(i)},
                        {"category", "Category " + std::to_string(i % 12)},
                        {"sale_price", 10.5 + i % 100},
                        {"barcode", std::to_string(6000000000000LL + i)},
                        {"available_stock", i % 40},
                        {"supplier_ref", "S-" + std::to_string(i)}});
    return list.dump();
}

void RestoreCatalogue(benchmark::State& state) {
    const std::string text = storedCatalogue(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tillora::Catalog catalog;
        catalog.restoreFromStoredText(text);
        benchmark::DoNotOptimize(catalog.products().size());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(RestoreCatalogue)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void DurableQueueWrite(benchmark::State& state) {
    QTemporaryDir dir;
    auto opened = tillora::SqliteLocalStore::open((dir.path() + "/store.sqlite3").toStdString(), "bench");
    const std::string queue(static_cast<std::size_t>(state.range(0)), 'q');
    for (auto _ : state)
        benchmark::DoNotOptimize(opened.store->write("pending_sales", queue));
}
BENCHMARK(DurableQueueWrite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
