#pragma once

#include "platform/Clock.h"

#include <map>
#include <optional>
#include <utility>

namespace tillora::testing {

// Time that moves only when a test advances it; due timers run in order of their due time
// (and of their start for equal times), each seeing the clock at its own due time. The wall
// clock can also be set on its own, as a user or time service does, without moving timers.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(qint64 startMs = 1'750'000'000'000)
        : m_wallOffset(startMs) {}

    [[nodiscard]] qint64 nowMs() const override { return m_now + m_wallOffset; }
    [[nodiscard]] qint64 monotonicMs() const override { return m_now; }
    TimerId startTimer(qint64 delayMs, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;

    void advance(qint64 ms);
    // The wall clock jumps by `ms` (negative: back); monotonic time and timers do not move.
    void stepWallClock(qint64 ms) { m_wallOffset += ms; }
    [[nodiscard]] std::size_t pendingTimers() const { return m_timers.size(); }
    // How long until the next timer is due; nothing when none is set.
    [[nodiscard]] std::optional<qint64> untilNextTimer() const {
        if (m_timers.empty())
            return std::nullopt;
        return m_timers.begin()->first.first - m_now;
    }

private:
    qint64 m_now = 0; // monotonic
    qint64 m_wallOffset;
    TimerId m_nextId = 1;
    // Keyed by (due time, id) so equal due times keep their start order.
    std::map<std::pair<qint64, TimerId>, std::function<void()>> m_timers;
};

} // namespace tillora::testing
