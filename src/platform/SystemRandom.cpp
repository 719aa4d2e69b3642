/*
 * Draws UUIDs and fractions from libsodium, which the constructor initialises first, throwing if
 * that fails.
 */
#include "SystemRandom.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace tillora {

SystemRandom::SystemRandom() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

std::string SystemRandom::uuidV4() {
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // Fixes the version nibble at 4 and, in byte 8, the top two bits at binary 10: 0xFF becomes
    // 0x4F here and 0xBF there.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

double SystemRandom::fraction() {
    std::uint64_t bits = 0;
    randombytes_buf(&bits, sizeof bits);
    // Keeps 53 bits, which a double holds exactly, so the result lies in [0, 1) and never rounds
    // up to 1.
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

} // namespace tillora
