/*
 * Gives out receipt numbers by raising a stored count inside the store's update call, and falls
 * back to the time when that fails.
 */
#include "ReceiptNumbers.h"

#include "platform/LocalStore.h"

#include <charconv>
#include <optional>

namespace tillora {
namespace {

std::optional<std::int64_t> sequenceFrom(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number from 0 up: "42x", "-1", an empty text and a value too
    // large for 64 bits are all refused.
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

ReceiptNumbers::ReceiptNumbers(LocalStore& storage, const std::string& terminalId)
    : m_storage(storage)
    , m_prefix(QString::fromStdString(terminalId).toUpper()) {
    if (m_prefix.isEmpty())
        m_prefix = QStringLiteral("LANE");
}

QString ReceiptNumbers::next(std::int64_t nowMs) {
    std::optional<std::int64_t> taken;
    const bool counted = m_storage.update(
        SequenceKey, [&](const StoredRead& stored) -> std::optional<std::vector<LocalStore::Change>> {
            if (stored.failed())
                return std::nullopt;
            // A count that does not read is never started again from 1: numbers already printed
            // would come round a second time.
            const auto last = stored.hasValue() ? sequenceFrom(stored.value) : std::optional<std::int64_t>(0);
            if (!last)
                return std::nullopt;
            // A stored 41 gives 42 here and "-000042" after the prefix. This is set before the
            // write is known to have worked, so the result of update() must be tested as well.
            taken = *last + 1;
            return std::vector<LocalStore::Change>{{SequenceKey, std::to_string(*taken)}};
        });
    // Six is the least width, not a limit: 1000000 is printed with all seven digits.
    if (counted && taken)
        return QStringLiteral("%1-%2").arg(m_prefix).arg(*taken, 6, 10, QLatin1Char('0'));
    return QStringLiteral("%1-T%2").arg(m_prefix).arg(nowMs);
}

} // namespace tillora
