#pragma once

#include "Random.h"

namespace tillora {

// Backed by libsodium's CSPRNG: identifiers and basket ids must not collide across terminals.
class SystemRandom final : public Random {
public:
    SystemRandom();
    [[nodiscard]] std::string uuidV4() override;
    [[nodiscard]] double fraction() override;
};

} // namespace tillora
