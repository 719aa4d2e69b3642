// Selling at supermarket scale: 1k, 10k and 100k products.
#include "CatalogueFixture.h"
#include "platform/SqliteLocalStore.h"
#include "support/Till.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>

using namespace tillora;
using namespace tillora::testing;

namespace {

struct StoredShop {
    std::string text;
    explicit StoredShop(int count)
        : text(dumpJson(bench::makeCatalogue(count))) {}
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
BENCHMARK(SearchKeystroke)->ArgsProduct({{1000, 10000, 100000}, {1, 3, 8}})->Unit(benchmark::kMillisecond);

void ScanToBasket(benchmark::State& state) {
    Till till;
    till.stock(shop(static_cast<int>(state.range(0))).text.c_str());
    till.signIn();
    till.start();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string code =
            "#P" + std::to_string(1 + (next++ * 7919) % till.catalog().products().size());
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
    (void)StoredCatalogue(till.storage).write(Json::parse(shop(static_cast<int>(state.range(0))).text));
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

// One basket operation at 100k products with the catalogue in a real SQLite file. None may take
// longer than a frame (16 ms): none reads the stored catalogue.
void BasketOperation(benchmark::State& state) {
    QTemporaryDir dir;
    auto opened =
        SqliteLocalStore::open(dir.filePath(QStringLiteral("tillora.sqlite3")).toStdString(), "bench");
    (void)StoredCatalogue(*opened.store).write(Json::parse(shop(100000).text));
    Till seed;
    seed.signIn();
    for (const auto& [key, value] : seed.storage.values)
        (void)opened.store->write(key, value);
    Till till;
    till.port = opened.store.get();
    till.start();
    Baskets& baskets = till.baskets();
    const auto fill = [&baskets](int lines) {
        for (int i = 0; i < lines; ++i)
            baskets.addToCart(i * 97 + 1);
    };
    baskets.create_cart();
    fill(20);
    baskets.switch_cart(0);
    fill(20);
    int next = 0;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: // add
            baskets.addToCart(50000 + (next++ % 40000));
            break;
        case 1: // quantity
            ++next;
            baskets.updateQuantity(next % 20, next % 40 < 20 ? 1 : -1);
            break;
        case 2: // line discount
            baskets.setLineDiscount(next++ % 20, QStringLiteral("0.5"));
            break;
        case 3: // clear
            state.PauseTiming();
            fill(20);
            state.ResumeTiming();
            baskets.clearCart();
            break;
        case 4: // delete a basket of 20 lines
            state.PauseTiming();
            baskets.create_cart();
            fill(20);
            state.ResumeTiming();
            baskets.delete_cart(baskets.cartCount() - 1);
            break;
        case 5: // switch
            baskets.switch_cart(next++ % 2);
            break;
        }
    }
    state.SetLabel(std::array{"add", "quantity", "discount", "clear", "delete", "switch"}[state.range(0)]);
}
BENCHMARK(BasketOperation)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
