#include "ShiftReport.h"

#include "backoffice/TextFormats.h"

#include <QDateTime>
#include <QLocale>
#include <QVariantList>

namespace tillora {
namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A missing name becomes a dash, so a line such as "Opened by:" still shows that nobody was
// recorded.
QString staffText(const std::string& staff) {
    return staff.empty() ? QStringLiteral("-") : text(staff);
}

// Plain digits with no grouping whatever the locale: 1200 gives "1200".
QString countText(long long count) {
    return QString::number(count);
}

// Tests for In alone, so a movement of another kind is titled "Cash Out".
QString movementTitle(const CashMovement& movement) {
    return movement.kind == CashMovement::Kind::In ? QStringLiteral("Cash In") : QStringLiteral("Cash Out");
}

QString shareDetail(const CashierShare& share) {
    return QStringLiteral("%1 sales, %2 No Sale")
        .arg(countText(share.takings.sales), countText(share.noSales));
}

} // namespace

// Puts the sign before the currency and works on the magnitude. Division truncates toward zero, so
// -5 / 100 would give 0 and lose the minus: -5 becomes sign "-", 0 whole and 05 cents, written as
// "-₦0.05" for "₦".
QString centsText(const QString& currency, Cents amount) {
    const QString sign = amount < 0 ? QStringLiteral("-") : QString();
    const Cents magnitude = amount < 0 ? -amount : amount;
    // The remainder is padded to two digits with zeros: 1205 splits into 12 and 5 and ends as
    // "12.05", not "12.5".
    return sign + currency + QString::number(magnitude / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// Keeps "not counted yet" (empty) apart from "counted and exact" ("Even"), so a difference of zero
// must not be passed as an absent one.
QString differenceText(const QString& currency, std::optional<Cents> difference) {
    if (!difference)
        return {};
    if (*difference == 0)
        return QStringLiteral("Even");
    // The word carries the direction, so the amount is made positive first: -300 gives "Short
    // ₦3.00" without a second minus.
    return (*difference > 0 ? QStringLiteral("Over ") : QStringLiteral("Short ")) +
           centsText(currency, *difference > 0 ? *difference : -*difference);
}

// Takes milliseconds since the Unix epoch and shows them in the machine's time zone; the layout
// follows the application's default locale, so the text is for reading and not for parsing back.
QString shiftTimeText(std::int64_t ms) {
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
}

QString waitingText(const WaitingSales& waiting) {
    // The empty result is also the signal to shiftReportDocument to add no footer line.
    if (waiting.count <= 0)
        return {};
    QString said = waiting.count == 1 ? QStringLiteral("1 sale waiting to sync")
                                      : QStringLiteral("%1 sales waiting to sync").arg(waiting.count);
    // Without a time for the oldest sale the sentence ends after the count.
    if (waiting.oldestAtMs)
        said += QStringLiteral(", the oldest from %1").arg(shiftTimeText(*waiting.oldestAtMs));
    return said;
}

QVariantMap shiftFigures(const Shift& shift, const QString& currency) {
    const Takings& takings = shift.takings;
    const Cents average = takings.sales > 0 ? takings.total() / takings.sales : 0;
    QVariantList cashiers;
    for (const CashierShare& share : shift.byCashier)
        cashiers.append(QVariantMap{{QStringLiteral("staff"), staffText(share.staff)},
                                    {QStringLiteral("totalText"), centsText(currency, share.takings.total())},
                                    {QStringLiteral("detailText"), shareDetail(share)}});
    QVariantList movements;
    for (const CashMovement& movement : shift.movements)
        movements.append(QVariantMap{{QStringLiteral("title"), movementTitle(movement)},
                                     {QStringLiteral("amountText"), centsText(currency, movement.amount)},
                                     {QStringLiteral("reason"), text(movement.reason)},
                                     {QStringLiteral("staff"), staffText(movement.staff)},
                                     {QStringLiteral("atText"), shiftTimeText(movement.atMs)}});
    return {{QStringLiteral("id"), text(shift.id)},
            {QStringLiteral("openedAtText"), shiftTimeText(shift.openedAtMs)},
            {QStringLiteral("openedBy"), staffText(shift.openedBy)},
            {QStringLiteral("closedAtText"), shift.closedAtMs ? shiftTimeText(*shift.closedAtMs) : QString()},
            {QStringLiteral("closedBy"), staffText(shift.closedBy)},
            {QStringLiteral("salesCountText"), countText(takings.sales)},
            {QStringLiteral("itemsSoldText"), numberText(takings.items)},
            {QStringLiteral("totalRevenueText"), centsText(currency, takings.total())},
            {QStringLiteral("avgSaleText"), centsText(currency, average)},
            {QStringLiteral("cashTotalText"), centsText(currency, takings.cash)},
            {QStringLiteral("cardTotalText"), centsText(currency, takings.card)},
            {QStringLiteral("digitalTotalText"), centsText(currency, takings.digital)},
            {QStringLiteral("noSaleOpeningsText"), countText(shift.noSales)},
            {QStringLiteral("reprintsText"), countText(shift.reprints)},
            {QStringLiteral("refundCountText"), countText(shift.refunds.sales)},
            {QStringLiteral("refundTotalText"), centsText(currency, shift.refunds.total())},
            {QStringLiteral("cashRefundsText"), centsText(currency, shift.refunds.cash)},
            {QStringLiteral("refundsWithoutReceiptText"),
             shift.refundsWithoutReceipt.sales > 0
                 ? QStringLiteral("%1 without receipt, %2")
                       .arg(countText(shift.refundsWithoutReceipt.sales),
                            centsText(currency, shift.refundsWithoutReceipt.total()))
                 : QString()},
            {QStringLiteral("openingFloatText"), centsText(currency, shift.openingFloat)},
            {QStringLiteral("cashInText"), centsText(currency, shift.cashIn())},
            {QStringLiteral("cashOutText"), centsText(currency, shift.cashOut())},
            {QStringLiteral("expectedCashText"), centsText(currency, shift.expectedCash())},
            {QStringLiteral("countedText"), shift.counted ? centsText(currency, *shift.counted) : QString()},
            {QStringLiteral("differenceText"), differenceText(currency, shift.difference())},
            {QStringLiteral("cashiers"), cashiers},
            {QStringLiteral("movements"), movements}};
}

ReceiptDocument shiftReportDocument(const Shift& shift, const QString& storeName, const QString& currency,
                                    const WaitingSales& waiting) {
    ReceiptDocument doc;
    doc.storeName = storeName;
    doc.addressLines = {shift.isOpen() ? QStringLiteral("X REPORT - SHIFT OPEN")
                                       : QStringLiteral("Z REPORT - SHIFT CLOSED")};
    doc.details = {{QStringLiteral("Shift:"), text(shift.id)},
                   {QStringLiteral("Opened:"), shiftTimeText(shift.openedAtMs)},
                   {QStringLiteral("Opened by:"), staffText(shift.openedBy)}};
    if (shift.closedAtMs) {
        doc.details.append({QStringLiteral("Closed:"), shiftTimeText(*shift.closedAtMs)});
        doc.details.append({QStringLiteral("Closed by:"), staffText(shift.closedBy)});
    }
    for (const CashierShare& share : shift.byCashier)
        doc.items.append(
            {staffText(share.staff), centsText(currency, share.takings.total()), shareDetail(share)});
    const Takings& takings = shift.takings;
    doc.totals = {{QStringLiteral("Sales:"), countText(takings.sales)},
                  {QStringLiteral("Items:"), numberText(takings.items)},
                  {QStringLiteral("Cash:"), centsText(currency, takings.cash)},
                  {QStringLiteral("Card:"), centsText(currency, takings.card)},
                  {QStringLiteral("Digital / QR:"), centsText(currency, takings.digital)},
                  {QStringLiteral("No Sale:"), countText(shift.noSales)},
                  {QStringLiteral("Reprints:"), countText(shift.reprints)}};
    if (shift.refunds.sales > 0) {
        const Takings& refunds = shift.refunds;
        doc.totals.append({QStringLiteral("Refunds:"), countText(refunds.sales)});
        doc.totals.append(
            {QStringLiteral("Refunded cash:"), QStringLiteral("-") + centsText(currency, refunds.cash)});
        doc.totals.append(
            {QStringLiteral("Refunded card:"), QStringLiteral("-") + centsText(currency, refunds.card)});
        doc.totals.append(
            {QStringLiteral("Refunded QR:"), QStringLiteral("-") + centsText(currency, refunds.digital)});
        if (const Takings& unreceipted = shift.refundsWithoutReceipt; unreceipted.sales > 0) {
            doc.totals.append({QStringLiteral("Without receipt:"), countText(unreceipted.sales)});
            doc.totals.append({QStringLiteral("Refunded w/o receipt:"),
                               QStringLiteral("-") + centsText(currency, unreceipted.total())});
        }
    }
    doc.grandTotal = {QStringLiteral("TOTAL SALES:"), centsText(currency, takings.total()), false, true};
    doc.payment = {
        {QStringLiteral("Opening float:"), centsText(currency, shift.openingFloat)},
        {QStringLiteral("Cash sales:"), centsText(currency, takings.cash)},
        {QStringLiteral("Cash in:"), centsText(currency, shift.cashIn())},
        {QStringLiteral("Cash out:"), QStringLiteral("-") + centsText(currency, shift.cashOut())},
        {QStringLiteral("Cash refunds:"), QStringLiteral("-") + centsText(currency, shift.refunds.cash)},
        {QStringLiteral("Expected cash:"), centsText(currency, shift.expectedCash()), false, true}};
    if (shift.counted) {
        doc.payment.append(
            {QStringLiteral("Counted cash:"), centsText(currency, *shift.counted), false, true});
        doc.payment.append(
            {QStringLiteral("Difference:"), differenceText(currency, shift.difference()), false, true});
    }
    for (const CashMovement& movement : shift.movements)
        doc.footerLines.append(QStringLiteral("%1 %2 %3: %4")
                                   .arg(movementTitle(movement), centsText(currency, movement.amount),
                                        staffText(movement.staff), text(movement.reason)));
    if (const QString waitingLine = waitingText(waiting); !waitingLine.isEmpty())
        doc.footerLines.append(waitingLine);
    return doc;
}

// The title serves as both heading and amount label. The amount carries no added sign, so "CASH
// OUT" is what tells the direction.
ReceiptDocument cashSlipDocument(const CashMovement& movement, const QString& storeName,
                                 const QString& currency) {
    ReceiptDocument doc;
    doc.storeName = storeName;
    doc.addressLines = {movementTitle(movement).toUpper()};
    doc.details = {{QStringLiteral("Date:"), shiftTimeText(movement.atMs)},
                   {QStringLiteral("Cashier:"), staffText(movement.staff)},
                   {QStringLiteral("Reason:"), text(movement.reason)}};
    doc.grandTotal = {movementTitle(movement).toUpper() + QLatin1Char(':'),
                      centsText(currency, movement.amount), false, true};
    return doc;
}

} // namespace tillora
