/*
 * Reports a network state that a test switches by hand, storing it before the signal so that a
 * slot asking isOnline() sees the new one.
 */
#pragma once

#include "platform/Reachability.h"

namespace tillora::testing {

class FakeReachability final : public Reachability {
    Q_OBJECT
public:
    explicit FakeReachability(bool online = true)
        : m_online(online) {}
    [[nodiscard]] bool isOnline() const override { return m_online; }

    void goOnline() {
        m_online = true;
        emit online();
    }
    void goOffline() {
        m_online = false;
        emit offline();
    }

private:
    bool m_online;
};

} // namespace tillora::testing
