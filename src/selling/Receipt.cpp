#include "Receipt.h"

#include "backoffice/TextFormats.h"

#include <QVariantList>

namespace tillora {

QVariantMap Receipt::toVariant(const QString& currency) const {
    QVariantList lines;
    for (const CartLine& line : items) {
        const double price = line.product.salePrice.value_or(0);
        lines.append(QVariantMap{{QStringLiteral("name"), QString::fromStdString(line.product.name)},
                                 {QStringLiteral("quantity"), line.quantity},
                                 {QStringLiteral("sale_price"), price},
                                 {QStringLiteral("priceText"), moneyText(currency, price)},
                                 {QStringLiteral("amountText"), moneyText(currency, price * line.quantity)}});
    }
    return {{QStringLiteral("id"), id},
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
            {QStringLiteral("subtotalText"), moneyText(currency, totals.subtotal)},
            {QStringLiteral("discountTotalText"), moneyText(currency, totals.discountTotal)},
            {QStringLiteral("taxTotalText"), moneyText(currency, totals.taxTotal)},
            {QStringLiteral("totalText"), moneyText(currency, totals.total)},
            {QStringLiteral("cashGivenText"), moneyText(currency, cashGiven)},
            {QStringLiteral("changeText"), moneyText(currency, change)}};
}

} // namespace tillora
