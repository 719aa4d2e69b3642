/*
 * Gives wall-clock and monotonic time, and runs one-shot callbacks through QTimer objects kept in
 * m_timers until they fire or are cancelled; they need a running Qt event loop.
 */
#include "SystemClock.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <limits>

namespace tillora {

SystemClock::~SystemClock() = default;

qint64 SystemClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Clock::TimerId SystemClock::startTimer(qint64 delayMs, std::function<void()> callback) {
    const TimerId id = m_nextId++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, cb = std::move(callback)] {
        // The timer object goes before the callback runs: the callback may start new timers.
        auto node = m_timers.extract(id);
        if (node.empty())
            return;
        // The timer is still emitting timeout here, so its deletion waits for the event loop.
        node.mapped().release()->deleteLater();
        cb();
    });
    // QTimer takes an int: a negative delay becomes 0, and one beyond about 24.8 days is cut to
    // that.
    timer->start(static_cast<int>(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
    m_timers.emplace(id, std::move(timer));
    return id;
}

void SystemClock::cancelTimer(TimerId id) {
    // An id that has already fired finds no node, so a callback may cancel its own timer without
    // effect.
    auto node = m_timers.extract(id);
    if (!node.empty())
        node.mapped()->stop();
}

} // namespace tillora
