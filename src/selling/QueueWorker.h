#pragma once

#include "platform/Clock.h"
#include "platform/Lifetime.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

namespace tillora {

class Random;
class SaleQueue;

// Sends queued sales by itself whenever they wait and the back office may be reachable: at
// start-up, when an outage ends, after any answered exchange, and on a backoff while it stays
// unreachable (15 s doubling to 5 min, each wait varied by a fifth either way so that lanes do
// not retry in step). One run at a time.
class QueueWorker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 FirstRetryMs = 15'000;
    static constexpr qint64 LongestRetryMs = 300'000;
    // An outage's end is followed by a run this much later, once the link has settled.
    static constexpr qint64 ReconnectDelayMs = 2'000;

    struct Parts {
        SaleQueue& queue;
        Clock& clock;
        Random& random;
    };

    explicit QueueWorker(Parts parts, QObject* parent = nullptr);

    // Start-up: a run at once when sales wait.
    void start();
    // An exchange was answered: a run, unless a retry after a failed run is already set.
    void backOfficeAnswered();
    // The back office is reachable again: the backoff starts over, with a run shortly.
    void backOfficeBack();
    // A session opened: what a run without one could not post may go now, without the backoff.
    void sessionOpened();
    // The queue changed (a sale was queued): a retry is set when sales wait and none is.
    void queueChanged();

    [[nodiscard]] bool retryPending() const { return m_timer.has_value(); }
    // The wait before the next retry after a failed run, before its variation.
    [[nodiscard]] qint64 nextRetryMs() const { return m_nextRetryMs; }

private:
    QCoro::Task<> run();
    void retryIn(qint64 delayMs);
    void retryLater();
    void cancelRetry();

    SaleQueue& m_queue;
    Clock& m_clock;
    Random& m_random;
    std::optional<Clock::TimerId> m_timer;
    qint64 m_nextRetryMs = FirstRetryMs;
    bool m_running = false;
    Lifetime m_lifetime; // last: a run or timer that outlives the worker finds it gone
};

} // namespace tillora
