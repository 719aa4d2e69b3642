#include "QueueWorker.h"

#include "SaleQueue.h"
#include "platform/Random.h"

#include <algorithm>

namespace tillora {

QueueWorker::QueueWorker(Parts parts, QObject* parent)
    : QObject(parent)
    , m_queue(parts.queue)
    , m_clock(parts.clock)
    , m_random(parts.random) {}

void QueueWorker::start() {
    (void)run();
}

void QueueWorker::backOfficeAnswered() {
    // After a failed run the backoff decides; otherwise an answer is the moment to try.
    if (!m_timer)
        (void)run();
}

void QueueWorker::backOfficeBack() {
    cancelRetry();
    m_nextRetryMs = FirstRetryMs;
    retryIn(ReconnectDelayMs);
}

void QueueWorker::sessionOpened() {
    cancelRetry();
    m_nextRetryMs = FirstRetryMs;
    (void)run();
}

void QueueWorker::queueChanged() {
    if (!m_timer && !m_running && m_queue.hasSalesToSend())
        retryLater();
}

QCoro::Task<> QueueWorker::run() {
    if (m_running || !m_queue.hasSalesToSend())
        co_return;
    // Taken before the wait, since the worker may be destroyed during it and its members must not
    // be touched then.
    const auto self = m_lifetime.watch();
    cancelRetry();
    m_running = true;
    co_await m_queue.sendWaiting();
    if (!self.alive())
        co_return;
    m_running = false;
    if (m_queue.hasSalesToSend())
        retryLater();
    else
        m_nextRetryMs = FirstRetryMs;
}

void QueueWorker::retryLater() {
    // A fraction of 0.25 gives 0.9, so 15 s becomes 13.5 s; the unvaried wait then doubles to 30
    // s.
    const double variation = 0.8 + 0.4 * m_random.fraction();
    retryIn(static_cast<qint64>(static_cast<double>(m_nextRetryMs) * variation));
    m_nextRetryMs = std::min(m_nextRetryMs * 2, LongestRetryMs);
}

void QueueWorker::retryIn(qint64 delayMs) {
    cancelRetry();
    m_timer = m_clock.startTimer(delayMs, m_lifetime.guard([this] {
        // Cleared first, so that run() does not cancel a timer that has already fired.
        m_timer.reset();
        (void)run();
    }));
}

void QueueWorker::cancelRetry() {
    if (m_timer)
        m_clock.cancelTimer(*m_timer);
    m_timer.reset();
}

} // namespace tillora
