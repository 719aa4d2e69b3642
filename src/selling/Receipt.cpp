#include "Receipt.h"

#include "backoffice/TextFormats.h"

#include <QVariantList>

namespace tillora {
namespace {

// The discount a line was given, as money; empty when it had none.
QString lineDiscountText(const CartLine& line, const QString& currency) {
    // What lineAmount takes off lineGross: a gross of 10.00 and an amount of 8.50 give 1.50. A
    // difference of zero or less gives the empty text, which document() tests before it adds
    // "less" to the line.
    const double given = lineGross(line) - lineAmount(line);
    return given > 0 ? moneyText(currency, given) : QString();
}

// "2", "0.456 kg" or "1 (label)": what the line holds as the receipt tells it.
QString unitsText(const CartLine& line) {
    // Both the scale data and a weight in it are needed; a scale line without a weight falls
    // through to its plain quantity.
    if (line.scale && line.scale->weightKg)
        return QString::fromStdString(toFixed(*line.scale->weightKg, 3)) + QStringLiteral(" kg");
    return QString::number(line.quantity);
}

} // namespace

QVariantMap Receipt::toVariant(const QString& currency) const {
    QVariantList lines;
    for (const CartLine& line : items) {
        const double price = unitPrice(line);
        lines.append(QVariantMap{{QStringLiteral("name"), QString::fromStdString(line.product.name)},
                                 {QStringLiteral("quantity"), line.quantity},
                                 {QStringLiteral("unitsText"), unitsText(line)},
                                 {QStringLiteral("sale_price"), price},
                                 {QStringLiteral("priceText"), moneyText(currency, price)},
                                 {QStringLiteral("amountText"), moneyText(currency, lineAmount(line))},
                                 {QStringLiteral("discountText"), lineDiscountText(line, currency)}});
    }
    return {{QStringLiteral("id"), id},
            {QStringLiteral("transactionId"), transactionId},
            {QStringLiteral("isRefund"), isRefund},
            {QStringLiteral("refundOfReceipt"),
             withoutReceipt() ? QStringLiteral("No receipt") : refundOfReceipt},
            {QStringLiteral("refundReason"), refundReason},
            {QStringLiteral("date"), date},
            {QStringLiteral("cashier"), cashier},
            {QStringLiteral("customer"), customer},
            {QStringLiteral("customer_phone"), customerPhone},
            {QStringLiteral("items"), lines},
            {QStringLiteral("subtotal"), totals.subtotal},
            {QStringLiteral("discountTotal"), totals.discountTotal},
            {QStringLiteral("taxTotal"), totals.taxTotal},
            {QStringLiteral("total"), totals.total},
            {QStringLiteral("paymentMethod"), paymentMethod},
            {QStringLiteral("cashGiven"), cashGiven},
            {QStringLiteral("change"), change},
            {QStringLiteral("approvalCode"), approvalCode},
            {QStringLiteral("subtotalText"), moneyText(currency, totals.subtotal)},
            {QStringLiteral("discountTotalText"), moneyText(currency, totals.discountTotal)},
            {QStringLiteral("taxTotalText"), moneyText(currency, totals.taxTotal)},
            {QStringLiteral("totalText"), moneyText(currency, totals.total)},
            {QStringLiteral("cashGivenText"), moneyText(currency, cashGiven)},
            {QStringLiteral("changeText"), moneyText(currency, change)}};
}

ReceiptDocument Receipt::document(const ReceiptHeader& header, const QString& currency,
                                  const QString& taxPercent, Copy copy) const {
    ReceiptDocument doc;
    QStringList banner;
    if (copy == Copy::Duplicate)
        banner << QStringLiteral("DUPLICATE");
    if (isRefund)
        banner << QStringLiteral("REFUND");
    doc.banner = banner.join(u' ');
    doc.storeName = header.title;
    doc.addressLines = header.lines;
    doc.details = {{QStringLiteral("Receipt #:"), id, false, true}};
    // The back office files the sale under its transaction id: from the paper to its record.
    if (!transactionId.isEmpty())
        doc.details.append({QStringLiteral("Txn:"), transactionId});
    doc.details += QList<ReceiptDocument::Row>{{QStringLiteral("Date:"), date},
                                               {QStringLiteral("Cashier:"), cashier},
                                               {QStringLiteral("Customer:"), customer}};
    if (isRefund) {
        doc.details.append({QStringLiteral("Refund of:"),
                            withoutReceipt() ? QStringLiteral("NO RECEIPT") : refundOfReceipt, false, true});
        if (!refundReason.isEmpty())
            doc.details.append({QStringLiteral("Reason:"), refundReason});
    }
    for (const CartLine& line : items) {
        QString detail = QStringLiteral("%1 x %2").arg(unitsText(line), moneyText(currency, unitPrice(line)));
        if (const QString discount = lineDiscountText(line, currency); !discount.isEmpty())
            detail += QStringLiteral(" less ") + discount;
        doc.items.append(
            {QString::fromStdString(line.product.name), moneyText(currency, lineAmount(line)), detail});
    }
    doc.totals.append({QStringLiteral("Subtotal:"), moneyText(currency, totals.subtotal)});
    if (totals.discountTotal > 0)
        doc.totals.append({QStringLiteral("Discount:"),
                           QStringLiteral("-") + moneyText(currency, totals.discountTotal), true});
    doc.totals.append({QStringLiteral("Tax (%1%):").arg(taxPercent), moneyText(currency, totals.taxTotal)});
    doc.grandTotal = {isRefund ? QStringLiteral("REFUNDED:") : QStringLiteral("TOTAL:"),
                      moneyText(currency, totals.total), false, true};
    doc.payment.append({isRefund ? QStringLiteral("Refunded by:") : QStringLiteral("Payment Method:"),
                        paymentMethod, false, true});
    if (paymentMethod == QLatin1String("CASH") && !isRefund) {
        doc.payment.append({QStringLiteral("Tendered:"), moneyText(currency, cashGiven)});
        doc.payment.append({QStringLiteral("Change:"), moneyText(currency, change)});
    }
    if (!approvalCode.isEmpty())
        doc.payment.append({QStringLiteral("Approval:"), approvalCode});
    doc.footerLines = {QStringLiteral("*** Thank You for Shopping! ***")};
    // Goods come back against a receipt in the journal: a sale's receipt says to keep it.
    if (!isRefund)
        doc.footerLines.append(QStringLiteral("Please keep receipt for returns"));
    return doc;
}

} // namespace tillora
