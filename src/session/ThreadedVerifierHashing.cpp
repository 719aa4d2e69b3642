#include "session/VerifierHashing.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tillora {
namespace {

// The futures are made outside any coroutine: the strings move into the pool's copy of the work
// once, and the coroutine frame holds nothing the worker reads.
QFuture<std::optional<OfflineVerifier::Record>> makeOnPool(std::string email, std::string password,
                                                           OfflineVerifier::Cost cost) {
    return QtConcurrent::run([email = std::move(email), password = std::move(password), cost] {
        return OfflineVerifier::make(email, password, cost);
    });
}

QFuture<bool> matchOnPool(OfflineVerifier::Record stored, std::string email, std::string password) {
    return QtConcurrent::run(
        [stored = std::move(stored), email = std::move(email), password = std::move(password)] {
            return OfflineVerifier::matches(stored, email, password);
        });
}

template <typename T>
QCoro::Task<T> finished(QFuture<T> future) {
    co_return co_await future;
}

} // namespace

QCoro::Task<std::optional<OfflineVerifier::Record>>
ThreadedVerifierHashing::make(std::string email, std::string password, OfflineVerifier::Cost cost) {
    return finished(makeOnPool(std::move(email), std::move(password), cost));
}

QCoro::Task<bool> ThreadedVerifierHashing::matches(OfflineVerifier::Record stored, std::string email,
                                                   std::string password) {
    return finished(matchOnPool(std::move(stored), std::move(email), std::move(password)));
}

} // namespace tillora
