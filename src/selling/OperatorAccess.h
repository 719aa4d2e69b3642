#pragma once

#include "backoffice/Json.h"

#include <functional>
#include <optional>
#include <string>

namespace tillora {

// What selling needs to know of the signed-in operator, without depending on the session layer.
struct OperatorAccess {
    std::function<bool(const std::string& ability)> hasAbility; // absent: no session store yet, all allowed
    std::function<Json()> staff;                                // the chosen staff record, or null
    std::function<std::optional<std::string>()> sessionToken;
    // Whether a cashier's session is open and unlocked; absent: always. Behind the lock or signed
    // out, nothing changes a basket, whatever input asks.
    std::function<bool()> sessionOpen;
};

} // namespace tillora
