#pragma once

namespace tillora {

// Whether the back office is believed reachable, and the news that it just answered.
class Connectivity {
public:
    virtual ~Connectivity() = default;
    [[nodiscard]] virtual bool isOnline() const = 0;
    // An answer came: the network is there whatever the operating system said.
    virtual void backOfficeAnswered() = 0;
};

} // namespace tillora
