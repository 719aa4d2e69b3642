#pragma once

#include "TonePlayer.h"

#include <QObject>

namespace tillora {

// Plays each tone as its own voice on the default audio output (the system mixes voices that
// overlap); each voice is released when it has played. Without an audio device it plays nothing.
class QtTonePlayer final : public QObject, public TonePlayer {
    Q_OBJECT
public:
    using QObject::QObject;
    void play(const QString& kind) override;
};

} // namespace tillora
