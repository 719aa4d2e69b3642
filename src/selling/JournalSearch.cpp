#include "JournalSearch.h"

#include "TypedAmount.h"

#include <QRegularExpression>

namespace tillora {
namespace {

// The most a search reads as an amount: no sale is larger.
constexpr Cents AmountCeiling = 100'000'000'000LL;

JournalQuery todays(JournalDay today, std::int64_t limit) {
    JournalQuery query;
    query.fromMs = today.startMs;
    query.toMs = today.endMs;
    query.limit = limit;
    return query;
}

std::optional<JournalQuery> minuteOf(const QString& text, JournalDay today, std::int64_t limit) {
    static const QRegularExpression clock(QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5][0-9])$"));
    const auto match = clock.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    constexpr std::int64_t minuteMs = 60'000;
    const std::int64_t minutes = match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong();
    JournalQuery query = todays(today, limit);
    // The day's start is local midnight; a day with a clock change is still read minute by minute
    // from it, which is what the receipts printed that day show.
    query.fromMs = today.startMs + minutes * minuteMs;
    query.toMs = std::min(today.endMs, query.fromMs + minuteMs);
    return query;
}

} // namespace

std::vector<JournalQuery> journalQueries(const QString& typed, JournalDay today, const QString& lanePrefix,
                                         std::int64_t limit) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {todays(today, limit)};
    if (auto minute = minuteOf(text, today, limit))
        return {*minute};
    std::vector<JournalQuery> queries;
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]{1,9}$"));
    if (digitsOnly.match(text).hasMatch()) {
        JournalQuery receipt;
        receipt.receiptPrefix = QStringLiteral("%1-%2")
                                    .arg(lanePrefix)
                                    .arg(text.toLongLong(), 6, 10, QLatin1Char('0'))
                                    .toStdString();
        receipt.limit = limit;
        queries.push_back(receipt);
    }
    if (const auto amount = typedAmount(text.toStdString(), AmountCeiling)) {
        JournalQuery total = todays(today, limit);
        total.totalCents = *amount;
        queries.push_back(total);
        return queries;
    }
    // Anything else is the start of a receipt number (printed in capitals) or of a transaction id.
    JournalQuery identifier;
    identifier.receiptPrefix = text.toUpper().toStdString();
    identifier.transactionPrefix = text.toStdString();
    identifier.limit = limit;
    queries.push_back(identifier);
    return queries;
}

} // namespace tillora
