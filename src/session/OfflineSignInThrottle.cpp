/*
 * Makes repeated offline sign-in failures cost waiting time. Construction restores the stored
 * count, and recordFailure and reset then move the count, the deadline and the stored record
 * together. Nothing here blocks an attempt: the caller has to ask waitMs first and report the
 * outcome afterwards.
 */
#include "OfflineSignInThrottle.h"

#include "SessionStoreCodec.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"

#include <algorithm>

namespace tillora {

OfflineSignInThrottle::OfflineSignInThrottle(LocalStore& storage, const Clock& clock)
    : m_storage(storage)
    , m_clock(clock) {
    restore();
}

qint64 OfflineSignInThrottle::delayAfter(int failures) {
    if (failures < FreeAttempts)
        return 0;
    // The fifth failure gives 30,000 ms, the sixth 60,000 and the eighth 240,000; the ninth would
    // give 480,000 and is cut to 300,000. Capping the doublings at 10 keeps the shift from
    // overflowing for large counts.
    const int doublings = std::min(failures - FreeAttempts, 10);
    return std::min(MaxDelayMs, FirstDelayMs << doublings);
}

void OfflineSignInThrottle::restore() {
    const StoredRead stored = m_storage.readChecked(StorageKey);
    if (stored.status == StoredRead::Status::Missing)
        return;
    const auto record = stored.hasValue() ? throttleFromText(stored.value) : std::nullopt;
    // Unreadable counts as throttled, not as a clean slate.
    m_failures = record ? static_cast<int>(std::clamp<qint64>(record->failures, 0, 1'000'000)) : FreeAttempts;
    const qint64 step = delayAfter(m_failures);
    const qint64 sinceLast = record ? m_clock.nowMs() - record->lastFailureAt : 0;
    // Six failures with the last one 20,000 ms ago leave 40,000 of 60,000. A wall clock set back
    // makes sinceLast negative, and the upper bound then holds the wait to one step.
    const qint64 remaining = std::clamp<qint64>(step - sinceLast, 0, step);
    m_readyAtMonotonic = m_clock.monotonicMs() + remaining;
}

qint64 OfflineSignInThrottle::waitMs() const {
    return std::max<qint64>(0, m_readyAtMonotonic - m_clock.monotonicMs());
}

void OfflineSignInThrottle::recordFailure() {
    m_failures += 1;
    m_readyAtMonotonic = m_clock.monotonicMs() + delayAfter(m_failures);
    (void)m_storage.write(StorageKey, throttleText(ThrottleRecord{m_failures, m_clock.nowMs()}));
}

void OfflineSignInThrottle::reset() {
    m_failures = 0;
    m_readyAtMonotonic = 0;
    (void)m_storage.remove(StorageKey);
}

} // namespace tillora
