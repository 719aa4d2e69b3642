#pragma once

#include <QtGlobal>

namespace tillora {

class Clock;
class LocalStore;

// A four-digit PIN has 10,000 values: after five offline failures in a row every further offline
// attempt waits longer (30 s, doubling, at most 5 minutes). The count survives restarts.
//
// Waits run on the monotonic clock, so setting the wall clock back or forward changes nothing
// within a run. Across a restart only the wall clock is left to tell the time since the last
// failure; whatever it says, the wait it gives is never longer than the step the count has reached.
class OfflineSignInThrottle {
public:
    static constexpr int FreeAttempts = 5;
    static constexpr qint64 FirstDelayMs = 30'000;
    static constexpr qint64 MaxDelayMs = 300'000;
    static constexpr const char* StorageKey = "pos_offline_signin_failures";

    OfflineSignInThrottle(LocalStore& storage, const Clock& clock);

    // Milliseconds still to wait before the next attempt may be checked; 0 when it may.
    [[nodiscard]] qint64 waitMs() const;
    void recordFailure();
    void reset();

    [[nodiscard]] static qint64 delayAfter(int failures);

private:
    void restore();

    LocalStore& m_storage;
    const Clock& m_clock;
    int m_failures = 0;
    qint64 m_readyAtMonotonic = 0;
};

} // namespace tillora
