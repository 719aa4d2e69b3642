#pragma once

#include "Json.h"

#include <optional>
#include <string>

namespace tillora {

// The session a request is made for: its bearer token, and who hears that the back office refused it.
class SessionCredentials {
public:
    virtual ~SessionCredentials() = default;
    [[nodiscard]] virtual std::optional<std::string> sessionToken() const = 0;
    virtual void unauthorized(const Json& notice) = 0;
};

} // namespace tillora
