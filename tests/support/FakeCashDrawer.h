#pragma once

#include "platform/CashDrawer.h"

namespace tillora::testing {

// A drawer that opens at once and counts its openings.
struct FakeCashDrawer : CashDrawer {
    int openings = 0;
    QCoro::Task<PrintOutcome> openDrawer() override {
        ++openings;
        co_return PrintOutcome{PrintOutcome::Kind::Printed, {}};
    }
};

} // namespace tillora::testing
