#include "QueueAge.h"

#include <algorithm>

namespace tillora {
namespace {

QString ageText(std::int64_t ageMs) {
    constexpr std::int64_t Minute = 60'000;
    constexpr std::int64_t MinutesPerDay = 1440;
    // Whole minutes, rounded down, with a negative age counted as 0.
    const std::int64_t minutes = std::max<std::int64_t>(ageMs, 0) / Minute;
    if (minutes < 1)
        return QStringLiteral("<1 min");
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    // Hours run up to two days: 2879 minutes read "47 h", and 2880 read "2 d".
    if (minutes < 2 * MinutesPerDay)
        return QStringLiteral("%1 h").arg(minutes / 60);
    return QStringLiteral("%1 d").arg(minutes / MinutesPerDay);
}

} // namespace

QString queueSummaryText(const QueueState& queue, std::int64_t nowMs) {
    if (queue.waiting <= 0)
        return {};
    QString text = QStringLiteral("%1 waiting").arg(queue.waiting);
    if (queue.oldestAtMs)
        text += QStringLiteral(" · oldest ") + ageText(nowMs - *queue.oldestAtMs);
    if (queue.needAttention > 0)
        text += queue.needAttention == 1 ? QStringLiteral(" · 1 needs attention")
                                         : QStringLiteral(" · %1 need attention").arg(queue.needAttention);
    return text;
}

QString keptSalesText(const QueueState& queue) {
    if (queue.waiting <= 0)
        return {};
    const QString sales = queue.waiting == 1
                              ? QStringLiteral("1 sale waiting to sync is")
                              : QStringLiteral("%1 sales waiting to sync are").arg(queue.waiting);
    return sales + QStringLiteral(" kept on this terminal and sent once it is paired and signed in again.");
}

bool isQueueOverdue(const QueueState& queue, std::int64_t nowMs) {
    // Exactly 24 hours is not yet overdue, but one sale needing attention is enough at any age.
    return queue.waiting > 0 &&
           (queue.needAttention > 0 || (queue.oldestAtMs && nowMs - *queue.oldestAtMs > OverdueAfterMs));
}

} // namespace tillora
