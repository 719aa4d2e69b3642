/*
 * Renders a named feedback tone as float samples. voiceFor picks a wave shape, a length and two
 * functions of time, one for pitch in hertz and one for gain; synthesizeTone evaluates both at
 * each sample, scaling the wave by the gain and advancing the phase by the pitch. An unknown kind
 * gets a short 440 Hz sine.
 */
#include "ToneSynthesis.h"

#include <cmath>
#include <numbers>

namespace tillora {
namespace {

// A value from `from` at 0 s to `to` at `by` s, exponentially; it holds afterwards.
double glide(double from, double to, double by, double t) {
    if (t >= by)
        return to;
    // Both ends must be nonzero and of one sign. From 0.15 to 0.01 by 0.1 s, the value at 0.05 s
    // is about 0.039.
    return from * std::pow(to / from, t / by);
}

struct Step {
    double at;
    double value;
};

// Steps must be non-empty and in ascending time, since the last one reached wins: the success tone
// at 0.1 s gives 659.25.
double stepped(const std::vector<Step>& steps, double t) {
    double value = steps.front().value;
    for (const Step& step : steps)
        if (t >= step.at)
            value = step.value;
    return value;
}

struct Voice {
    bool sawtooth = false;
    double length = 0;
    double (*pitch)(double t) = nullptr;
    double (*gain)(double t) = nullptr;
};

Voice voiceFor(const QString& kind) {
    if (kind == QLatin1String("add"))
        return {false, 0.1, [](double t) { return glide(587.33, 880, 0.08, t); },
                [](double t) { return glide(0.15, 0.01, 0.1, t); }};
    if (kind == QLatin1String("success"))
        return {false, 0.35,
                [](double t) {
                    return stepped({{0, 523.25}, {0.08, 659.25}, {0.16, 783.99}, {0.24, 1046.5}}, t);
                },
                [](double t) { return glide(0.2, 0.01, 0.35, t); }};
    if (kind == QLatin1String("scan"))
        return {false, 0.1, [](double t) { return glide(698.46, 1046.5, 0.08, t); },
                [](double t) { return glide(0.14, 0.01, 0.1, t); }};
    if (kind == QLatin1String("error"))
        return {true, 0.25,
                [](double t) {
                    return stepped({{0, 220}, {0.1, 164.81}}, t);
                },
                [](double t) { return glide(0.25, 0.01, 0.25, t); }};
    return {false, 0.06, [](double) { return 440.0; }, [](double t) { return glide(0.1, 0.01, 0.06, t); }};
}

} // namespace

std::vector<float> synthesizeTone(const QString& kind, int sampleRate) {
    const Voice voice = voiceFor(kind);
    const auto count = static_cast<std::size_t>(std::lround(voice.length * sampleRate));
    std::vector<float> samples(count);
    double phase = 0; // in cycles; the pitch is integrated so glides stay continuous
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // The sawtooth rises from 0 towards 1, drops to -1 at phase 0.5 and climbs back: 0.25
        // gives 0.5, 0.75 gives -0.5.
        const double wave =
            voice.sawtooth ? 2 * (phase - std::floor(phase + 0.5)) : std::sin(2 * std::numbers::pi * phase);
        samples[i] = static_cast<float>(wave * voice.gain(t));
        phase += voice.pitch(t) / sampleRate;
        // Keeps the phase in [0, 1), so precision doesn't fall as cycles add up.
        phase -= std::floor(phase);
    }
    return samples;
}

} // namespace tillora
