#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

namespace tillora {

// A receipt as the till roll shows it: ready texts in groups, top to bottom.
struct ReceiptDocument {
    struct Row {
        QString label;
        QString value;
        bool grey = false; // label and value in the secondary ink
        bool bold = false;

        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Item {
        QString name;
        QString amountText;
        QString detailText; // "2 x ₦12.50"

        friend bool operator==(const Item&, const Item&) = default;
    };

    // Printed in bold above the shop's name and again at the very end ("DUPLICATE", "REFUND"):
    // a copy or a refund is told from the customer's first receipt at either end of the slip.
    QString banner;
    QString storeName;
    QStringList addressLines;
    QList<Row> details;
    QList<Item> items;
    QList<Row> totals;
    Row grandTotal;
    QList<Row> payment;
    QStringList footerLines;

    friend bool operator==(const ReceiptDocument&, const ReceiptDocument&) = default;
};

struct PrintOutcome {
    enum class Kind { Printed, Cancelled, Failed };
    Kind kind = Kind::Failed;
    QString error; // why, when failed
};

// Prints a receipt on a till roll: 80 mm wide, as long as the receipt. A printer reached over a
// connection does its work off the interface thread; the task ends with the outcome.
class ReceiptPrinter {
public:
    virtual ~ReceiptPrinter() = default;
    [[nodiscard]] virtual QCoro::Task<PrintOutcome> print(ReceiptDocument receipt) = 0;
};

} // namespace tillora
