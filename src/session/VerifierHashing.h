#pragma once

#include "session/OfflineVerifier.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace tillora {

// Where the offline verifier's Argon2id runs. Each hash takes a large part of a second and
// 128 MiB: the terminal's own runs on a worker thread so that the scanner, timers and the busy
// sign-in keep moving; tests may run it in place.
class VerifierHashing {
public:
    virtual ~VerifierHashing() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<OfflineVerifier::Record>>
    make(std::string email, std::string password, OfflineVerifier::Cost cost) = 0;
    [[nodiscard]] virtual QCoro::Task<bool> matches(OfflineVerifier::Record stored, std::string email,
                                                    std::string password) = 0;
};

// On the calling thread, finished before the first await returns.
class InPlaceVerifierHashing final : public VerifierHashing {
public:
    QCoro::Task<std::optional<OfflineVerifier::Record>> make(std::string email, std::string password,
                                                             OfflineVerifier::Cost cost) override {
        co_return OfflineVerifier::make(email, password, cost);
    }
    QCoro::Task<bool> matches(OfflineVerifier::Record stored, std::string email,
                              std::string password) override {
        co_return OfflineVerifier::matches(stored, email, password);
    }
};

// On Qt's global thread pool.
class ThreadedVerifierHashing final : public VerifierHashing {
public:
    QCoro::Task<std::optional<OfflineVerifier::Record>> make(std::string email, std::string password,
                                                             OfflineVerifier::Cost cost) override;
    QCoro::Task<bool> matches(OfflineVerifier::Record stored, std::string email,
                              std::string password) override;
};

} // namespace tillora
