/*
 * Answers reachability from Qt's network information and remembers the last answer to signal only
 * real changes.
 */
#pragma once

#include "Reachability.h"

namespace tillora {

class QtReachability final : public Reachability {
    Q_OBJECT
public:
    explicit QtReachability(QObject* parent = nullptr);
    [[nodiscard]] bool isOnline() const override;

private:
    bool m_lastOnline = true;
};

} // namespace tillora
