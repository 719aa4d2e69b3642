#pragma once

#include <QString>

namespace tillora {

// How selling operations tell the cashier what happened: a notification and a tone.
class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void notify(const QString& kind, const QString& title, const QString& message) = 0;
    virtual void tone(const QString& kind) = 0;
};

} // namespace tillora
