#pragma once

#include "ShiftReport.h"

namespace tillora {

// How many sales wait to sync, and since when, for the shift's close.
class WaitingSalesSource {
public:
    virtual ~WaitingSalesSource() = default;
    [[nodiscard]] virtual WaitingSales waitingSales() const = 0;
};

} // namespace tillora
