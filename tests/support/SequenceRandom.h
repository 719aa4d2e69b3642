#pragma once

#include "platform/Random.h"

#include <cstdio>

namespace tillora::testing {

// Predictable identifiers: UUIDs count up, fractions repeat a fixed value.
class SequenceRandom final : public Random {
public:
    [[nodiscard]] std::string uuidV4() override {
        ++m_counter;
        char text[37];
        std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012llx", m_counter,
                      static_cast<unsigned long long>(m_counter));
        return text;
    }
    [[nodiscard]] double fraction() override { return nextFraction; }

    double nextFraction = 0.5;

private:
    unsigned m_counter = 0xabcdef00;
};

} // namespace tillora::testing
