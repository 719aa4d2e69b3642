// How long the interface thread stops while a locked lane is opened by PIN without the back
// office: the Argon2id check at the terminal's own cost, once where it is asked for and once on
// the worker thread the terminal uses. A frame is 16 ms.
#include "session/AuthStore.h"
#include "session/SessionStoreCodec.h"
#include "session/VerifierHashing.h"
#include "support/FakeReachability.h"
#include "support/MemoryLocalStore.h"
#include "support/ScriptedTransport.h"
#include "support/SequenceRandom.h"
#include "support/VirtualClock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

using namespace tillora;
using namespace tillora::testing;

namespace {

constexpr const char* Ada = R"({"id":1,"name":"Ada Okafor","email":"ada@shop.test"})";

// Built on the first call and shared by both benchmarks, since a process can hold only one
// QCoreApplication. The argument variables are static too, because the application keeps referring
// to them for as long as it lives.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench_sign_in_stall";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The longest time between two turns of the event loop from the sign-in's start to its end.
double longestStallMs(VerifierHashing& hashing, const OfflineVerifier::Record& verifier, bool& accepted) {
    // The locked lane is written and the fake link taken down before the AuthStore is built, so
    // login() has to settle the PIN against the stored verifier.
    MemoryLocalStore storage;
    storage.values["pos_auth_token"] = "tok";
    storage.values["pos_auth_user"] = Ada;
    storage.values["staff"] = Ada;
    storage.values["pos_is_locked"] = "true";
    storage.values["pos_auth_verifier"] = verifierText(verifier);
    FakeReachability reachability;
    reachability.goOffline();
    SequenceRandom random;
    VirtualClock clock;
    ScriptedTransport transport;
    AuthStore::Options options;
    options.hashing = &hashing;
    AuthStore store(AuthStore::Ports{storage, reachability, random, clock, transport,
                                     QStringLiteral("https://bo.test/api")},
                    options);

    QElapsedTimer elapsed;
    QEventLoop loop;
    qint64 lastTurn = 0;
    qint64 longest = 0;
    // Widens longest to the gap since the previous turn. With turns at 0, 1, 2 and 180 ms the gaps
    // are 1, 1 and 178, so the stall is 178 ms.
    const auto turn = [&] {
        const qint64 now = elapsed.nsecsElapsed();
        longest = std::max(longest, now - lastTurn);
        lastTurn = now;
    };
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, turn);
    ticks.start();
    elapsed.start();
    // The continuation below may run before login() returns. Calling quit() on a loop that is not
    // running does nothing, so without this flag exec() would then wait for a quit that had
    // already passed.
    bool done = false;
    auto signIn = store.login("ada@shop.test", "1234").then([&](const ApiResult& result) {
        accepted = result.success();
        done = true;
        loop.quit();
    });
    // Counts the time login() held this thread before returning, when no tick could fire.
    turn();
    if (!done)
        loop.exec();
    // The stretch from the last tick to the end counts as well, since the loop may stop without
    // another tick.
    turn();
    return static_cast<double>(longest) / 1e6;
}

void stallWith(benchmark::State& state, VerifierHashing& hashing) {
    application();
    // Made once, outside the timed loop, so its own hashing adds nothing to the timings.
    const auto verifier = OfflineVerifier::make("ada@shop.test", "1234", OfflineVerifier::unlockCost());
    if (!verifier) {
        state.SkipWithError("could not make a verifier");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        bool accepted = false;
        // Keeps the worst iteration, not the mean.
        longest = std::max(longest, longestStallMs(hashing, *verifier, accepted));
        if (!accepted)
            state.SkipWithError("the PIN was not accepted");
    }
    state.counters["longest_stall_ms"] = longest;
}

void OfflineSignInStallInPlace(benchmark::State& state) {
    InPlaceVerifierHashing hashing;
    stallWith(state, hashing);
}

void OfflineSignInStallOnAWorker(benchmark::State& state) {
    ThreadedVerifierHashing hashing;
    stallWith(state, hashing);
}

} // namespace

BENCHMARK(OfflineSignInStallInPlace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OfflineSignInStallOnAWorker)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
