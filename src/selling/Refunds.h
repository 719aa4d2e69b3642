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

class Catalog;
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
// Without a receipt (a manager's choice, same ability) the lines come from the catalogue at the
// price they sell for now, tax included; such a refund names no sale and is marked as such.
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
    Q_PROPERTY(bool withoutReceipt READ withoutReceipt NOTIFY draftChanged)
    Q_PROPERTY(QString productSearch READ productSearch WRITE setProductSearch NOTIFY draftChanged)
    Q_PROPERTY(QVariantList productMatches READ productMatches NOTIFY draftChanged)

public:
    static constexpr const char* Ability = "pos:refunds";
    // The most units of one product a refund without a receipt gives back.
    static constexpr int WithoutReceiptUnitsAtMost = 99;
    static constexpr std::size_t ProductMatchesShown = 6;

    struct Parts {
        LocalStore& storage;
        SaleOutbox& outbox;
        SaleSender& sender;
        StockLedger& stock;
        const Catalog& catalog;
        double taxRate;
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
    [[nodiscard]] bool withoutReceipt() const { return m_original && m_withoutReceipt; }
    [[nodiscard]] QString productSearch() const { return m_productSearch; }
    // Catalogue products the search names, to add to a refund without a receipt.
    [[nodiscard]] QVariantList productMatches() const;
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
    // A refund with no receipt to go by is drafted, no lines yet; only with the ability.
    Q_INVOKABLE bool beginWithoutReceipt();
    // One unit of the catalogue's product at `catalogueIndex` joins a refund without a receipt
    // (another unit when its line is there already).
    Q_INVOKABLE void addProduct(int catalogueIndex);
    void setProductSearch(const QString& search);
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
    [[nodiscard]] std::vector<CartLine> chosenLines() const;
    void startDraft(const Receipt& original, bool withoutReceipt);
    void refuse(const QString& title, const QString& message);
    void setProcessing(bool processing);

    Parts m_parts;
    std::optional<Receipt> m_original; // empty of lines without a receipt: those are added
    bool m_withoutReceipt = false;
    QString m_productSearch;
    std::vector<int> m_refundable;
    std::vector<int> m_chosen;
    long long m_refundedCents = 0; // by earlier refunds of the original
    QString m_method = QStringLiteral("cash");
    QString m_reason;
    bool m_processing = false;
    Lifetime m_lifetime; // last: work that resumes after this is gone finds it gone
};

} // namespace tillora
