#pragma once

#include "platform/HttpTransport.h"

#include <optional>

namespace tillora {

// Told how each exchange with the back office ended, as far as reaching it goes.
class ExchangeWatcher {
public:
    enum class Ending {
        Answered,    // the back office (or what stands for it) said something
        Unreachable, // no answer, refused, TLS failure, time-out, or a gateway's 502/503/504
    };
    virtual ~ExchangeWatcher() = default;
    virtual void exchangeEnded(Ending ending) = 0;

    // What an exchange's response says of reaching the back office; nothing for an exchange its
    // caller ended before any answer or time limit.
    [[nodiscard]] static std::optional<Ending> endingOf(const HttpResponse& response, bool timedOut) {
        switch (response.outcome) {
        case HttpResponse::Outcome::Answered: {
            const bool gateway = response.status == 502 || response.status == 503 || response.status == 504;
            return gateway ? Ending::Unreachable : Ending::Answered;
        }
        case HttpResponse::Outcome::Cancelled:
            return timedOut ? std::optional(Ending::Unreachable) : std::nullopt;
        case HttpResponse::Outcome::Failed:
            // A refused redirect keeps its status: the back office answered, just not usefully.
            return response.status > 0 ? Ending::Answered : Ending::Unreachable;
        }
        return std::nullopt;
    }
};

} // namespace tillora
