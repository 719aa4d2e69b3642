#include "ReaderBurst.h"

namespace tillora {

ReaderBurst::Seen ReaderBurst::feed(Key key, qint64 timestampMs) {
    // A clock that steps back (or stamps that wrap) starts afresh rather than reading as fast.
    const bool quick = m_run > 0 && timestampMs >= m_last && timestampMs - m_last <= MaxGapMs;
    m_last = timestampMs;
    switch (key) {
    case Key::Character:
        if (quick) {
            ++m_run;
            return Seen::Nothing;
        }
        m_run = 1;
        return Seen::RunStarted;
    case Key::Enter: {
        const bool burst = quick && m_run >= MinCharacters;
        m_run = 0;
        return burst ? Seen::Burst : Seen::Nothing;
    }
    case Key::Other:
        m_run = 0;
        return Seen::Nothing;
    }
    return Seen::Nothing;
}

} // namespace tillora
