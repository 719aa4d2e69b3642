#pragma once

#include <string>

namespace tillora {

class Random {
public:
    virtual ~Random() = default;
    // Version 4 UUID, 36 characters, lower-case hexadecimal.
    [[nodiscard]] virtual std::string uuidV4() = 0;
    // Uniform in [0, 1).
    [[nodiscard]] virtual double fraction() = 0;
};

} // namespace tillora
