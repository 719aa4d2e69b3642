#pragma once

#include "backoffice/SessionRecord.h"

#include <optional>

#include <string>

namespace tillora {

// What selling may know of the signed-in operator, without depending on the session layer.
class SessionView {
public:
    virtual ~SessionView() = default;
    [[nodiscard]] virtual bool hasAbility(const std::string& ability) const = 0;
    // The chosen staff member, if any.
    [[nodiscard]] virtual std::optional<StaffMember> cashier() const = 0;
    // A cashier's session is open and unlocked. Behind the lock or signed out, nothing changes a
    // basket, whatever input asks.
    [[nodiscard]] virtual bool sessionIsOpen() const = 0;
};

} // namespace tillora
