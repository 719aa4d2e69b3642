#pragma once

#include "selling/Connectivity.h"
#include "selling/SessionView.h"

namespace tillora::testing {

// A cashier who may do everything, signed in and unlocked, with no staff record.
struct OpenSession final : SessionView {
    std::optional<StaffMember> member;
    [[nodiscard]] bool hasAbility(const std::string& /*ability*/) const override { return true; }
    [[nodiscard]] std::optional<StaffMember> cashier() const override { return member; }
    [[nodiscard]] bool sessionIsOpen() const override { return true; }
};

// A network that is always there.
struct AlwaysOnline final : Connectivity {
    [[nodiscard]] bool isOnline() const override { return true; }
    [[nodiscard]] bool hasSession() const override { return true; }
};

} // namespace tillora::testing
