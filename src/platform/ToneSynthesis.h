#pragma once

#include <QString>

#include <vector>

namespace tillora {

// The samples of one feedback tone, mono, as floats in [-1, 1]: an oscillator (sine or sawtooth)
// whose pitch glides exponentially or steps, through a gain that glides exponentially.
[[nodiscard]] std::vector<float> synthesizeTone(const QString& kind, int sampleRate);

} // namespace tillora
