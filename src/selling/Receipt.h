#pragma once

#include "Cart.h"
#include "ReceiptHeader.h"
#include "Totals.h"
#include "platform/ReceiptPrinter.h"

#include <QString>
#include <QVariantMap>

namespace tillora {

// The record behind the receipt dialog and the printed receipt.
struct Receipt {
    QString id;            // the receipt number
    QString transactionId; // the sale's at the back office

    QString date;
    QString cashier;
    QString customer;
    QString customerPhone;
    std::vector<CartLine> items;
    Totals totals;
    QString paymentMethod;
    double cashGiven = 0;
    double change = 0;
    QString approvalCode; // the card terminal's, when the cashier typed it
    // A refund: the sale it returns goods of, by receipt number and transaction id, why, and the
    // original's line each of its lines returns (by position).
    bool isRefund = false;
    QString refundOfReceipt;
    QString refundOfTransaction;
    QString refundReason;
    std::vector<int> originalLines;
    // A refund a manager gave with no receipt to go by: it names no sale.
    [[nodiscard]] bool withoutReceipt() const { return isRefund && refundOfTransaction.isEmpty(); }

    // Numbers for the record and ready texts for the screen (the interface does no money arithmetic).
    [[nodiscard]] QVariantMap toVariant(const QString& currency) const;
    // The till-roll texts; `taxPercent` is the tax rate as a whole percentage text.
    // A reprint is marked "DUPLICATE" at the top and the bottom.
    enum class Copy { Original, Duplicate };
    [[nodiscard]] ReceiptDocument document(const ReceiptHeader& header, const QString& currency,
                                           const QString& taxPercent, Copy copy = Copy::Original) const;
};

} // namespace tillora
