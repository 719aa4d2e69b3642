#pragma once

#include <QtGlobal>

#include <optional>
#include <string>

namespace tillora {

class LocalStore;

// A four-digit PIN has 10,000 values: after five offline failures in a row every further offline
// attempt waits longer (30 s, doubling, at most 5 minutes). The count survives restarts.
class OfflineSignInThrottle {
public:
    static constexpr int FreeAttempts = 5;
    static constexpr qint64 FirstDelayMs = 30'000;
    static constexpr qint64 MaxDelayMs = 300'000;
    static constexpr const char* StorageKey = "pos_offline_signin_failures";

    explicit OfflineSignInThrottle(LocalStore& storage)
        : m_storage(storage) {}

    // Milliseconds still to wait before the next attempt may be checked; 0 when it may.
    [[nodiscard]] qint64 waitMs(qint64 nowMs) const;
    void recordFailure(qint64 nowMs);
    void reset();

    [[nodiscard]] static qint64 delayAfter(int failures);

private:
    struct State {
        int failures = 0;
        qint64 lastFailureMs = 0;
    };
    [[nodiscard]] State read() const;

    LocalStore& m_storage;
};

} // namespace tillora
