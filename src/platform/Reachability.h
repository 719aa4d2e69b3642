#pragma once

#include <QObject>

namespace tillora {

// Network reachability: the current state and a notification on every change.
class Reachability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True when the platform cannot tell.
    [[nodiscard]] virtual bool isOnline() const = 0;

signals:
    void online();
    void offline();
};

} // namespace tillora
