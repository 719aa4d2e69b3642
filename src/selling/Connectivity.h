#pragma once

namespace tillora {

// Whether the back office is believed reachable, and whether there is a session to post under.
class Connectivity {
public:
    virtual ~Connectivity() = default;
    [[nodiscard]] virtual bool isOnline() const = 0;
    // A session token is held (open or behind the lock): without one every post is refused.
    [[nodiscard]] virtual bool hasSession() const = 0;
};

} // namespace tillora
