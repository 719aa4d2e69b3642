// The offline PIN check: what one unlock costs the cashier, and so what guessing all 10,000
// four-digit PINs costs someone who copied the data folder.
#include "session/OfflineVerifier.h"

#include <benchmark/benchmark.h>

#include <sodium.h>

using namespace tillora;

namespace {

void checkAtCost(benchmark::State& state, OfflineVerifier::Cost cost) {
    const auto verifier = OfflineVerifier::make("ada@shop.test", "1234", cost);
    if (!verifier) {
        state.SkipWithError("could not make a verifier");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(OfflineVerifier::matches(*verifier, "ada@shop.test", "1234"));
    state.counters["ops"] = static_cast<double>(cost.opsLimit);
    state.counters["MiB"] = static_cast<double>(cost.memLimit >> 20);
}

void OfflinePinCheck(benchmark::State& state) {
    checkAtCost(state, {static_cast<unsigned long long>(state.range(0)),
                        static_cast<std::size_t>(state.range(1)) << 20});
}

void OfflinePinCheckProduction(benchmark::State& state) {
    checkAtCost(state, OfflineVerifier::unlockCost());
}

} // namespace

BENCHMARK(OfflinePinCheck)
    ->ArgsProduct({{2, 3, 4}, {64, 128, 256}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(OfflinePinCheckProduction)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
