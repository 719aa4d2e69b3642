#pragma once

#include <QString>

namespace tillora {

// Short feedback tones: "add", "success", "scan", "error", anything else the default tone.
class TonePlayer {
public:
    virtual ~TonePlayer() = default;
    virtual void play(const QString& kind) = 0;
};

// Plays nothing: for machines without an audio device, until the synthesiser is wired in.
class SilentTonePlayer final : public TonePlayer {
public:
    void play(const QString&) override {}
};

} // namespace tillora
