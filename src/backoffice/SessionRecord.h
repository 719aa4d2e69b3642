#pragma once

#include "Verbatim.h"

#include <optional>
#include <string>

namespace tillora {

// A record of the back office's that the terminal shows, keeps and passes on whole: a branch, a
// shop, a staff member or the signed-in user. The members the terminal reads are typed; `whole` is
// the record as it was received, for the store and the screen.
struct SessionRecord {
    std::optional<Verbatim> id;
    std::optional<Verbatim> clientId; // none when empty, 0 or false
    std::string name;                 // empty when missing or not a text
    std::string email;                // empty when missing or not a text
    std::string address;              // the same; shops and branches carry one
    std::string phone;                // the same
    bool isObject = false;
    Verbatim whole{"null"};

    [[nodiscard]] bool isNull() const { return whole.isNull(); }
    [[nodiscard]] bool isNamed() const { return isObject && !name.empty(); }
};

using StaffMember = SessionRecord;
using Branch = SessionRecord;
using Store = SessionRecord;

} // namespace tillora
