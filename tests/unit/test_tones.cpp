/*
 * Measures synthesized tones from their samples: length from the sample count, pitch from zero
 * crossings and volume from the highest absolute sample. The two helpers take times in seconds and
 * turn them into indices with Rate, so the tone must be synthesized at that same rate.
 */
#include "platform/ToneSynthesis.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tillora;

namespace {

constexpr int Rate = 48000;

// Frequency from upward zero crossings between two times.
double pitchBetween(const std::vector<float>& samples, double from, double to) {
    const auto begin = static_cast<std::size_t>(from * Rate);
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * Rate));
    // Crossings are placed between samples on a straight line, as whole samples are too coarse.
    // From -0.25 at sample 9 to 0.75 at sample 10, the crossing is 10 - 0.75 / 1.0 = 9.25.
    std::vector<double> crossings;
    for (std::size_t i = begin + 1; i < end; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            crossings.push_back(i - samples[i] / (samples[i] - samples[i - 1]));
    // One crossing gives no period; the 0 then fails the caller's comparison.
    if (crossings.size() < 2)
        return 0;
    // N crossings span N - 1 periods: 5 crossings over 400 samples give 4 * 48000 / 400 = 480 Hz.
    return (crossings.size() - 1) * Rate / (crossings.back() - crossings.front());
}

// Peak amplitude between two times.
double peakBetween(const std::vector<float>& samples, double from, double to) {
    float peak = 0;
    for (auto i = static_cast<std::size_t>(from * Rate);
         i < std::min(samples.size(), static_cast<std::size_t>(to * Rate)); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

} // namespace

TEST(Tones, LengthsPitchesAndVolumesAsTabled) {
    struct Case {
        const char* kind;
        double length;
        double earlyPitch;
        double latePitch;
        double startVolume;
    };
    // The last row passes a kind that no other row names and expects the same values as click.
    const Case cases[] = {
        {"add", 0.1, 587.33, 880, 0.15},    {"scan", 0.1, 698.46, 1046.5, 0.14},
        {"error", 0.25, 220, 164.81, 0.25}, {"click", 0.06, 440, 440, 0.1},
        {"anything", 0.06, 440, 440, 0.1},
    };
    for (const Case& c : cases) {
        const auto samples = synthesizeTone(QString::fromLatin1(c.kind), Rate);
        // Rounding keeps a product that lands just under a whole number from losing a sample.
        EXPECT_EQ(samples.size(), static_cast<std::size_t>(std::lround(c.length * Rate))) << c.kind;
        EXPECT_NEAR(peakBetween(samples, 0, 0.005), c.startVolume, c.startVolume * 0.1) << c.kind;
        EXPECT_LT(peakBetween(samples, c.length - 0.004, c.length), c.startVolume * 0.25)
            << c.kind << " fades";
    }
    const auto add = synthesizeTone(QStringLiteral("add"), Rate);
    // The window averages a pitch that is already rising, so 600 is expected and not the 587.33 it
    // starts from.
    EXPECT_NEAR(pitchBetween(add, 0.0, 0.01), 600, 25) << "starts near D5 and glides up";
    EXPECT_NEAR(pitchBetween(add, 0.082, 0.1), 880, 15) << "holds A5 after 0.08 s";

    const auto error = synthesizeTone(QStringLiteral("error"), Rate);
    EXPECT_NEAR(pitchBetween(error, 0.0, 0.1), 220, 4);
    EXPECT_NEAR(pitchBetween(error, 0.1, 0.25), 164.81, 4);
    // A sawtooth holds its harmonics: its crest factor is lower than a sine's.
    EXPECT_GT(peakBetween(error, 0.0, 0.02), 0.2);

    const auto beep = synthesizeTone(QStringLiteral("other"), Rate);
    EXPECT_NEAR(pitchBetween(beep, 0.0, 0.06), 440, 5);
}

TEST(Tones, SuccessStepsThroughTheMajorChord) {
    const auto samples = synthesizeTone(QStringLiteral("success"), Rate);
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(0.35 * Rate));
    // Each window ends where the next note begins, so a step at the wrong time would mix two
    // pitches into one average.
    EXPECT_NEAR(pitchBetween(samples, 0.0, 0.08), 523.25, 8);
    EXPECT_NEAR(pitchBetween(samples, 0.08, 0.16), 659.25, 8);
    EXPECT_NEAR(pitchBetween(samples, 0.16, 0.24), 783.99, 8);
    EXPECT_NEAR(pitchBetween(samples, 0.24, 0.35), 1046.5, 10);
    EXPECT_NEAR(peakBetween(samples, 0, 0.003), 0.2, 0.02);
}
