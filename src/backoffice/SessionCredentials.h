#pragma once

#include <optional>
#include <string>

namespace tillora {

// The session a request is made for: its bearer token, and who hears that the back office refused it.
class SessionCredentials {
public:
    virtual ~SessionCredentials() = default;
    [[nodiscard]] virtual std::optional<std::string> sessionToken() const = 0;
    // `path` is the refused request's, as the notice names it.
    virtual void unauthorized(const std::string& path) = 0;
};

} // namespace tillora
