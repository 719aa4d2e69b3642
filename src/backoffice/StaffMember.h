#pragma once

#include "Verbatim.h"

#include <optional>
#include <string>

namespace tillora {

// The staff member a terminal sells as: what a sale and a receipt carry of them.
struct StaffMember {
    std::optional<Verbatim> id;
    std::optional<Verbatim> clientId; // none when empty, 0 or false
    std::string name;
    std::string email;
};

} // namespace tillora
