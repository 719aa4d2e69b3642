// Selling at supermarket scale: 1k, 10k and 100k products (300k for the restore), every one with
// the terminal's store in a real SQLite file on disk.
#include "CatalogueFixture.h"
#include "backoffice/ProductCodec.h"
#include "platform/SqliteLocalStore.h"
#include "scanning/CodeScanner.h"
#include "support/Till.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>

using namespace tillora;
using namespace tillora::testing;

namespace {

// The generated shop, as the back office sends it (JSON) and as the terminal holds it.
struct Shop {
    std::string text;
    std::vector<Product> products;
    explicit Shop(int count)
        : text(dumpJson(bench::makeCatalogue(count)))
        , products(productsFromJson(*parseJson(text))) {}
};

const Shop& shop(int count) {
    static std::map<int, std::unique_ptr<Shop>> shops;
    auto& entry = shops[count];
    if (!entry)
        entry = std::make_unique<Shop>(count);
    return *entry;
}

// A terminal's store in a real SQLite file on disk, signed in, with `count` products stored.
struct StoredShop {
    QTemporaryDir dir;
    std::unique_ptr<SqliteLocalStore> store;
    explicit StoredShop(int count) {
        store = SqliteLocalStore::open(dir.filePath(QStringLiteral("tillora.sqlite3")).toStdString(), "bench")
                    .store;
        (void)StoredCatalogue(*store).write(shop(count).products);
        Till seed;
        seed.signIn();
        for (const auto& [key, value] : seed.storage.values)
            (void)store->write(key, value);
    }
};

// A terminal started on a StoredShop.
struct ShopTill {
    StoredShop shop;
    Till till;
    explicit ShopTill(int count)
        : shop(count) {
        till.port = shop.store.get();
        till.start();
    }
};

void Restore(benchmark::State& state) {
    StoredShop stored(static_cast<int>(state.range(0)));
    std::size_t heapAfter = 0;
    const auto heap = [] {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd; // large blocks are mapped, not in the arena
    };
    for (auto _ : state) {
        // Reading the heap walks it: kept out of the timing, as is taking a catalogue down.
        state.PauseTiming();
        const std::size_t before = heap();
        state.ResumeTiming();
        auto catalog = std::make_unique<Catalog>(*stored.store);
        catalog->restoreFromStore();
        benchmark::DoNotOptimize(catalog->products().size());
        state.PauseTiming();
        heapAfter = heap() - before;
        catalog.reset();
        state.ResumeTiming();
    }
    state.counters["stored_MB"] =
        static_cast<double>(shop(static_cast<int>(state.range(0))).text.size()) / 1e6;
    state.counters["heap_MB"] = static_cast<double>(heapAfter) / 1e6;
}
// One restore per run, as at a start-up: repeated restores in one process measure the allocator
// handing the same large blocks back and forth instead.
BENCHMARK(Restore)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

// The store's share of the restore: the catalogue's image and its sold counts, read in one
// transaction and handed over.
void ReadImage(benchmark::State& state) {
    StoredShop stored(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        (void)stored.store->readCatalogue(
            [&bytes](const CatalogueImage& read) { bytes += read.image.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["image_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(ReadImage)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void SearchKeystroke(benchmark::State& state) {
    StoredShop stored(static_cast<int>(state.range(0)));
    Catalog catalog(*stored.store);
    catalog.restoreFromStore();
    const QString typed = QStringLiteral("smooth b").left(static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog.filter(QStringLiteral("All"), typed).size());
}
BENCHMARK(SearchKeystroke)->ArgsProduct({{1000, 10000, 100000}, {1, 3, 8}})->Unit(benchmark::kMillisecond);

// The first keystroke after a start-up also builds what the search looks in.
void FirstSearchKeystroke(benchmark::State& state) {
    StoredShop stored(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto catalog = std::make_unique<Catalog>(*stored.store);
        catalog->restoreFromStore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(catalog->filter(QStringLiteral("All"), QStringLiteral("s")).size());
        state.PauseTiming();
        catalog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstSearchKeystroke)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

void ScanToBasket(benchmark::State& state) {
    ShopTill shopTill(static_cast<int>(state.range(0)));
    Till& till = shopTill.till;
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

// A pack's printed barcode, read by the camera, to a basket line: the whole path the code takes.
void RetailCodeToBasket(benchmark::State& state) {
    ShopTill shopTill(static_cast<int>(state.range(0)));
    Till& till = shopTill.till;
    const auto count = static_cast<long long>(till.catalog().products().size());
    long long next = 0;
    for (auto _ : state) {
        const long long id = 1 + (next++ * 7919) % count;
        const QString code = QString::fromStdString(backofficedouble::ean13(615000000000LL + id - 1));
        till.app->codes()->scanQR(code, false);
        if (till.baskets().lineCount() > 50) {
            state.PauseTiming();
            till.baskets().resetCurrentCart();
            state.ResumeTiming();
        }
    }
    if (till.baskets().lineCount() == 0)
        state.SkipWithError("no code sold");
}
BENCHMARK(RetailCodeToBasket)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void CheckoutWithStockUpdate(benchmark::State& state) {
    ShopTill shopTill(static_cast<int>(state.range(0)));
    Till& till = shopTill.till;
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
    ShopTill shopTill(100000);
    Till& till = shopTill.till;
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
