#pragma once

#include <QCoroTask>

namespace tillora {

// The queue as its worker sees it: whether any sale waits to be sent by itself, and a run that
// sends them (refused sales wait for the cashier).
class SaleQueue {
public:
    virtual ~SaleQueue() = default;
    [[nodiscard]] virtual bool hasSalesToSend() const = 0;
    virtual QCoro::Task<> sendWaiting() = 0;
};

} // namespace tillora
