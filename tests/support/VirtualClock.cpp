/*
 * Keeps timers in a sorted map and runs the due ones from advance(), on the caller's stack.
 */
#include "VirtualClock.h"

#include <algorithm>

namespace tillora::testing {

Clock::TimerId VirtualClock::startTimer(qint64 delayMs, std::function<void()> callback) {
    const TimerId id = m_nextId++;
    m_timers.emplace(std::make_pair(m_now + std::max<qint64>(0, delayMs), id), std::move(callback));
    return id;
}

void VirtualClock::cancelTimer(TimerId id) {
    std::erase_if(m_timers, [id](const auto& entry) { return entry.first.second == id; });
}

void VirtualClock::advance(qint64 ms) {
    const qint64 target = m_now + ms;
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        // Taken out before it runs, so the callback may start or cancel timers; one it starts that
        // falls due by target runs in this same call.
        auto node = m_timers.extract(m_timers.begin());
        m_now = node.key().first;
        node.mapped()();
    }
    m_now = target;
}

} // namespace tillora::testing
