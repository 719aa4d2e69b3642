#pragma once

#include <string>

namespace tillora {

// Where a sale rung up on this lane stands with the back office, as this lane knows it.
struct SaleSyncState {
    enum class Kind {
        Accepted, // taken by the back office: neither held nor queued any more
        Sending,  // held while its post travels, or since a stop that came during it
        Waiting,  // queued, to be posted again
        Refused,  // queued after the back office refused it; `answer` says why
        Unknown,  // the store could not be read
    };
    Kind kind = Kind::Unknown;
    std::string answer;
};

class SaleStates {
public:
    virtual ~SaleStates() = default;
    [[nodiscard]] virtual SaleSyncState syncStateOf(const std::string& transactionId) const = 0;
};

} // namespace tillora
