#pragma once

#include <QtGlobal>

namespace tillora {

// Tells a keyboard-style reader from a person at the keyboard. A reader types its characters a
// few milliseconds apart and ends them with Enter; no hand keeps that pace over four keys.
// Times are the key events' own stamps, so a busy interface thread that handles a person's keys
// late does not make them look fast.
class ReaderBurst {
public:
    static constexpr qint64 MaxGapMs = 40;
    static constexpr int MinCharacters = 4;

    enum class Key { Character, Enter, Other };
    enum class Seen {
        Nothing,
        RunStarted, // a character after a pause: a burst, if one follows, begins here
        Burst,      // this Enter ends a reader's burst
    };

    Seen feed(Key key, qint64 timestampMs);

private:
    int m_run = 0; // characters in the current fast run
    qint64 m_last = 0;
};

} // namespace tillora
