/*
 * Declares a Clock on system time and QTimer that owns each pending timer under the id it handed
 * out.
 */
#pragma once

#include "Clock.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

namespace tillora {

class SystemClock final : public Clock {
public:
    SystemClock() = default;
    ~SystemClock() override;
    SystemClock(const SystemClock&) = delete;
    SystemClock& operator=(const SystemClock&) = delete;

    [[nodiscard]] qint64 nowMs() const override;
    [[nodiscard]] qint64 monotonicMs() const override;
    TimerId startTimer(qint64 delayMs, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;

private:
    TimerId m_nextId = 1;
    // Destroying the clock deletes the timers still pending, so their callbacks, which capture
    // this, don't run afterwards.
    std::map<TimerId, std::unique_ptr<QTimer>> m_timers;
};

} // namespace tillora
