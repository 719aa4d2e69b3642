#pragma once

namespace tillora {

// Whether the back office is believed reachable.
class Connectivity {
public:
    virtual ~Connectivity() = default;
    [[nodiscard]] virtual bool isOnline() const = 0;
};

} // namespace tillora
