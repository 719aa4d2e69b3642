#pragma once

#include "backoffice/Sale.h"
#include "platform/JournalRecord.h"

#include <string>

namespace tillora {

// Where a checkout leaves a sale so that it cannot be lost: held while it is posted, queued when
// the back office did not take it.
class SaleOutbox {
public:
    virtual ~SaleOutbox() = default;
    // Kept durably until released, and written in the lane's journal in the same transaction;
    // false when the store could not take them (then neither is kept).
    [[nodiscard]] virtual bool holdInFlight(const Sale& sale, const JournalRecord& entry) = 0;
    virtual void releaseInFlight(const Sale& sale) = 0;
    // The sale did not happen anywhere: released, and out of the journal, in one transaction.
    [[nodiscard]] virtual bool dropInFlight(const Sale& sale) = 0;
    // Written in the journal alone, for a sale kept without being held (a journal keeps a sale once).
    [[nodiscard]] virtual bool journal(const JournalRecord& entry) = 0;
    // Queued for the next run, with the back office's answer when it refused the sale.
    [[nodiscard]] virtual bool add_pending(const Sale& sale, const std::string& answer) = 0;
};

} // namespace tillora
