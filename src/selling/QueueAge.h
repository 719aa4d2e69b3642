#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tillora {

// What the header says of the sales still waiting for the back office.
struct QueueState {
    std::int64_t waiting = 0;
    std::int64_t needAttention = 0;         // refused: the worker leaves them to the cashier
    std::optional<std::int64_t> oldestAtMs; // when the oldest waiting sale was made
};

// Past a day a waiting sale is a problem to see to, not a wait.
constexpr std::int64_t OverdueAfterMs = 24LL * 60 * 60 * 1000;

// "3 waiting · oldest 2 h · 1 needs attention"; empty when nothing waits. A clock set back
// before the oldest sale reads as no age rather than a negative one.
[[nodiscard]] QString queueSummaryText(const QueueState& queue, std::int64_t nowMs);
// What the pairing form says of the sales that wait while the terminal pairs again; empty when none.
[[nodiscard]] QString keptSalesText(const QueueState& queue);
[[nodiscard]] bool isQueueOverdue(const QueueState& queue, std::int64_t nowMs);

} // namespace tillora
