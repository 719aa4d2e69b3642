#pragma once

#include <QtGlobal>

#include <coroutine>
#include <cstdint>
#include <functional>

namespace tillora {

// The only source of time: the wall clock in ms since the Unix epoch, a monotonic clock for
// measuring waits (the wall clock can be set back or forward), and one-shot timers.
// Production runs on QTimer; tests advance a virtual clock.
class Clock {
public:
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;

    [[nodiscard]] virtual qint64 nowMs() const = 0;
    // Milliseconds from an arbitrary start; never goes back within a run.
    [[nodiscard]] virtual qint64 monotonicMs() const = 0;
    // Runs `callback` once, `delayMs` from now, on the event loop's thread.
    virtual TimerId startTimer(qint64 delayMs, std::function<void()> callback) = 0;
    // Cancelling a timer that already ran or never existed does nothing.
    virtual void cancelTimer(TimerId id) = 0;

    class SleepAwaiter {
    public:
        SleepAwaiter(Clock& clock, qint64 delayMs)
            : m_clock(clock)
            , m_delayMs(delayMs) {}
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            m_clock.startTimer(m_delayMs, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        Clock& m_clock;
        qint64 m_delayMs;
    };

    // co_await clock.sleep(ms) inside a coroutine.
    [[nodiscard]] SleepAwaiter sleep(qint64 delayMs) { return SleepAwaiter(*this, delayMs); }
};

} // namespace tillora
