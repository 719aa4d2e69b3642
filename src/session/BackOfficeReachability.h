#pragma once

#include "backoffice/ExchangeWatcher.h"

#include <QObject>

namespace tillora {

// Whether the back office can be reached, as the last exchanges with it said: a lost link is
// unreachable at once, a link that comes back may be reachable, and from then on each exchange's
// ending decides. The operating system's word that a link is up says nothing of the back office.
class BackOfficeReachability : public QObject, public ExchangeWatcher {
    Q_OBJECT
public:
    explicit BackOfficeReachability(bool linkUp, QObject* parent = nullptr)
        : QObject(parent)
        , m_reachable(linkUp) {}

    [[nodiscard]] bool isReachable() const { return m_reachable; }
    void linkChanged(bool up) { set(up); }
    void exchangeEnded(Ending ending) override {
        set(ending == Ending::Answered);
        if (ending == Ending::Answered)
            emit answered();
    }

signals:
    void reachabilityChanged();
    // An exchange was answered: whatever waits for the back office may try now.
    void answered();

private:
    void set(bool reachable) {
        if (m_reachable == reachable)
            return;
        m_reachable = reachable;
        emit reachabilityChanged();
    }

    bool m_reachable;
};

} // namespace tillora
