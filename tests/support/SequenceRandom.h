/*
 * Gives tests repeatable randomness from two separate counters, so drawing fractions never changes
 * the UUIDs that follow.
 */
#pragma once

#include "platform/Random.h"

#include <cstdio>
#include <optional>

namespace tillora::testing {

// Predictable identifiers: UUIDs count up; fractions walk a fixed sequence unless one is pinned.
class SequenceRandom final : public Random {
public:
    explicit SequenceRandom(unsigned start = 0xabcdef00)
        : m_counter(start) {}

    [[nodiscard]] std::string uuidV4() override {
        ++m_counter;
        char text[37];
        // The first default value is abcdef01-0000-4000-8000-0000abcdef01: 36 characters, with the
        // 37th for the terminator.
        std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012llx", m_counter,
                      static_cast<unsigned long long>(m_counter));
        return text;
    }
    [[nodiscard]] double fraction() override {
        if (nextFraction)
            return *nextFraction;
        // Runs 1/97 to 96/97, then 0, and repeats; it stays below 1.
        m_step = (m_step + 1) % 97;
        return m_step / 97.0;
    }

    std::optional<double> nextFraction;

private:
    unsigned m_counter;
    int m_step = 0;
};

} // namespace tillora::testing
