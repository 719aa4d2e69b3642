// Selling at supermarket scale: 1k, 10k and 100k products.
#include "CatalogueFixture.h"
#include "support/Till.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace tillora;
using namespace tillora::testing;

namespace {

struct StoredShop {
    std::string text;
    explicit StoredShop(int count) : text(dumpJson(bench::makeCatalogue(count))) {}
};

const StoredShop& shop(int count) {
    static std::map<int, std::unique_ptr<StoredShop>> shops;
    auto& entry = shops[count];
    if (!entry)
        entry = std::make_unique<StoredShop>(count);
    return *entry;
}

void Restore(benchmark::State& state) {
    const std::string& text = shop(static_cast<int>(state.range(0))).text;
    MemoryLocalStore storage;
    (void)StoredCatalogue(storage).write(Json::parse(text));
    std::size_t heapAfter = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        Catalog catalog(storage);
        catalog.restoreFromStore();
        heapAfter = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(catalog.products().size());
    }
    state.counters["stored_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["heap_MB"] = static_cast<double>(heapAfter) / 1e6;
}
BENCHMARK(Restore)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SearchKeystroke(benchmark::State& state) {
    MemoryLocalStore storage;
    storage.values["products"] = shop(static_cast<int>(state.range(0))).text;
    Catalog catalog(storage);
    catalog.restoreFromStore();
    const QString typed = QStringLiteral("smooth b").left(static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog.filter(QStringLiteral("All"), typed).size());
}
BENCHMARK(SearchKeystroke)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 3, 8}})
    ->Unit(benchmark::kMillisecond);

void ScanToBasket(benchmark::State& state) {
    Till till;
    till.stock(shop(static_cast<int>(state.range(0))).text.c_str());
    till.signIn();
    till.start();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string code = "#P" + std::to_string(1 + (next++ * 7919) % till.catalog().products().size());
        const auto index = till.catalog().findByUuid(code);
        till.baskets().addToCart(static_cast<int>(*index));
        if (till.baskets().lineCount() > 50) {
            state.PauseTiming();
            till.baskets().resetCurrentCart();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(ScanToBasket)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void CheckoutWithStockUpdate(benchmark::State& state) {
    Till till;
    till.stock(shop(static_cast<int>(state.range(0))).text.c_str());
    till.signIn();
    till.start();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 5; ++i)
            till.baskets().addToCart(i * 13);
        till.transport.answer(201);
        till.checkout().setSelectedPayment(QStringLiteral("card"));
        state.ResumeTiming();
        till.checkout().processCheckout();
        state.PauseTiming();
        till.clock.advance(1200);
        state.ResumeTiming();
    }
}
BENCHMARK(CheckoutWithStockUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
