#include "OfflineSignInThrottle.h"

#include "backoffice/Json.h"
#include "platform/LocalStore.h"

#include <algorithm>

namespace tillora {

qint64 OfflineSignInThrottle::delayAfter(int failures) {
    if (failures < FreeAttempts)
        return 0;
    const int doublings = std::min(failures - FreeAttempts, 10);
    return std::min(MaxDelayMs, FirstDelayMs << doublings);
}

OfflineSignInThrottle::State OfflineSignInThrottle::read() const {
    State state;
    const auto text = m_storage.read(StorageKey);
    if (!text)
        return state;
    const auto parsed = parseJson(*text);
    if (!parsed || !parsed->is_object())
        // Unreadable counts as throttled, not as a clean slate.
        return State{FreeAttempts, 0};
    const auto failures = parsed->find("failures");
    const auto last = parsed->find("last_failure_at");
    if (failures == parsed->end() || !failures->is_number() || last == parsed->end() || !last->is_number())
        return State{FreeAttempts, 0};
    state.failures = failures->get<int>();
    state.lastFailureMs = last->get<qint64>();
    return state;
}

qint64 OfflineSignInThrottle::waitMs(qint64 nowMs) const {
    const State state = read();
    const qint64 until = state.lastFailureMs + delayAfter(state.failures);
    return std::max<qint64>(0, until - nowMs);
}

void OfflineSignInThrottle::recordFailure(qint64 nowMs) {
    State state = read();
    state.failures += 1;
    state.lastFailureMs = nowMs;
    Json record = Json::object();
    record["failures"] = state.failures;
    record["last_failure_at"] = state.lastFailureMs;
    (void)m_storage.write(StorageKey, dumpJson(record));
}

void OfflineSignInThrottle::reset() {
    (void)m_storage.remove(StorageKey);
}

} // namespace tillora
