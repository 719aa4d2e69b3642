#pragma once

#include <QString>

#include <optional>

namespace tillora {

// TILLORA_CUSTOMER_DISPLAY: the screen the customer faces, by its number in the desktop's list
// (1 for the first); empty or "off" for none.
struct CustomerDisplaySetting {
    std::optional<int> screen; // from 1
    QString problem;           // why the value cannot be read; empty when it can
};

[[nodiscard]] CustomerDisplaySetting parseCustomerDisplaySetting(const QString& value);

} // namespace tillora
