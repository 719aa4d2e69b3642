/*
 * Logs each requested tone in call order, so tests can check sounds silently.
 */
#pragma once

#include "platform/TonePlayer.h"

#include <QStringList>

namespace tillora::testing {

class RecordingTonePlayer final : public TonePlayer {
public:
    void play(const QString& kind) override { played.append(kind); }
    QStringList played;
};

} // namespace tillora::testing
