#pragma once

#include "Receipt.h"
#include "platform/Lifetime.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace tillora {

class Clock;
class Feedback;
class LocalStore;
class Random;
class ReceiptNumbers;
class SaleOutbox;
class SaleSender;
class SessionView;
class ShiftBook;
class StockLedger;

// Goods brought back against a receipt of this lane: the lines and units chosen (never more than
// were sold less what earlier refunds, queued ones too, returned), the method and a reason. A
// refund is a sale with `is_refund` under its own transaction id: kept with its journal record
// before any money goes out, then posted, queued when not taken, and put back in stock and shift.
// Offline, a refund is allowed within what this lane's journal shows was sold here.
class Refunds : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY draftChanged)
    Q_PROPERTY(bool allowed READ allowed NOTIFY draftChanged)
    Q_PROPERTY(QString notAllowedText READ notAllowedText CONSTANT)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY draftChanged)
    Q_PROPERTY(QString method READ method WRITE setMethod NOTIFY draftChanged)
    Q_PROPERTY(QString originalMethod READ originalMethod NOTIFY draftChanged)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY draftChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY draftChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY draftChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY draftChanged)

public:
    static constexpr const char* Ability = "pos:refunds";

    struct Parts {
        LocalStore& storage;
        SaleOutbox& outbox;
        SaleSender& sender;
        StockLedger& stock;
        ShiftBook& shifts;
        ReceiptNumbers& receiptNumbers;
        Clock& clock;
        Random& random;
        Feedback& feedback;
        const SessionView& session;
        QString currency;
    };

    explicit Refunds(Parts parts, QObject* parent = nullptr);

    [[nodiscard]] bool active() const { return m_original.has_value(); }
    [[nodiscard]] bool allowed() const;
    [[nodiscard]] QString notAllowedText() const {
        return QStringLiteral("Refunds need a supervisor's sign-in (pos:refunds).");
    }
    [[nodiscard]] QVariantList lines() const;
    [[nodiscard]] QString method() const { return m_method; }
    [[nodiscard]] QString originalMethod() const;
    [[nodiscard]] QString reason() const { return m_reason; }
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] bool canConfirm() const;
    [[nodiscard]] bool isProcessing() const { return m_processing; }
    // The amount the chosen units give back, in cents.
    [[nodiscard]] long long refundCents() const;
    // What earlier refunds of the original left, as the journal says now: the units of each of
    // its lines still to be refunded, and the cents already given back.
    struct Left {
        std::vector<int> units;
        long long refundedCents = 0;
    };
    [[nodiscard]] std::optional<Left> left() const;

    // A refund of `original` is drafted, nothing chosen yet; a receipt that is itself a refund
    // is not refunded.
    bool begin(const Receipt& original);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void setQuantity(int line, int units);
    void setMethod(const QString& method);
    void setReason(const QString& reason);
    Q_INVOKABLE void confirm();
    QCoro::Task<> confirmTask();

signals:
    void draftChanged();
    // The refund is kept: its receipt, for the screen and the printer.
    void refunded(const tillora::Receipt& receipt);
    // Cash goes out of the drawer.
    void cashRefundKept();

private:
    [[nodiscard]] Receipt refundReceipt(const std::vector<int>& chosen, long long cents);
    void refuse(const QString& title, const QString& message);
    void setProcessing(bool processing);

    Parts m_parts;
    std::optional<Receipt> m_original;
    std::vector<int> m_refundable;
    std::vector<int> m_chosen;
    long long m_refundedCents = 0; // by earlier refunds of the original
    QString m_method = QStringLiteral("cash");
    QString m_reason;
    bool m_processing = false;
    Lifetime m_lifetime; // last: work that resumes after this is gone finds it gone
};

} // namespace tillora
