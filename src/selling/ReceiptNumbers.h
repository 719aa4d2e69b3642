#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace tillora {

class LocalStore;

// Receipt numbers of this lane: the terminal's identifier and a sequence that only grows,
// "3FA2C91B-000042". A number is taken from the store under its lock before the sale is kept, so
// neither a crash nor a second process on the same folder gives one twice; a sale that then did
// not happen leaves a gap.
class ReceiptNumbers {
public:
    static constexpr const char* SequenceKey = "pos_receipt_sequence";

    ReceiptNumbers(LocalStore& storage, const std::string& terminalId);

    // The next number. When the store cannot count (full disk, locked file, a damaged count), the
    // sale still gets a number of its own: the terminal's identifier and the confirm time,
    // "3FA2C91B-T1766051234567", which no sequence number can equal.
    [[nodiscard]] QString next(std::int64_t nowMs);

private:
    LocalStore& m_storage;
    QString m_prefix;
};

} // namespace tillora
