#pragma once

#include "Receipt.h"
#include "SessionView.h"
#include "ShiftStats.h"
#include "backoffice/Sale.h"
#include "platform/Lifetime.h"

#include <QObject>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tillora {

class Baskets;
class Clock;
class Feedback;
class LocalStore;
class Random;
class SaleOutbox;
class SaleSender;
class StockLedger;

// Turns the active basket into a sale: checkout dialog, the post, the queue, shift totals and receipt.
class Checkout : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString selectedPayment READ selectedPayment WRITE setSelectedPayment NOTIFY selectedPaymentChanged)
    Q_PROPERTY(QString cashGiven READ cashGiven WRITE setCashGiven NOTIFY cashGivenChanged)
    Q_PROPERTY(double changeAmount READ changeAmount NOTIFY cashGivenChanged)
    Q_PROPERTY(bool refundMode READ refundMode CONSTANT)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(bool showCheckoutModal READ showCheckoutModal WRITE setShowCheckoutModal NOTIFY dialogsChanged)
    Q_PROPERTY(bool showSuccess READ showSuccess NOTIFY dialogsChanged)
    Q_PROPERTY(bool showReceiptModal READ showReceiptModal WRITE setShowReceiptModal NOTIFY dialogsChanged)
    Q_PROPERTY(bool showShiftModal READ showShiftModal WRITE setShowShiftModal NOTIFY dialogsChanged)
    Q_PROPERTY(QVariant lastReceipt READ lastReceiptVariant NOTIFY lastReceiptChanged)
    Q_PROPERTY(QString changeText READ changeText NOTIFY cashGivenChanged)
    Q_PROPERTY(double lastSaleTotal READ lastSaleTotal NOTIFY lastReceiptChanged)
    Q_PROPERTY(QString lastSaleTotalText READ lastSaleTotalText NOTIFY lastReceiptChanged)
    Q_PROPERTY(QVariantMap shiftStats READ shiftStatsVariant NOTIFY shiftStatsChanged)

public:
    static constexpr qint64 SuccessPopupMs = 1200;
    static constexpr const char* ShiftStatsKey = "pos_shift_stats";

    struct Parts {
        Baskets& baskets;
        StockLedger& stock;
        SaleOutbox& outbox;
        SaleSender& sender;
        LocalStore& storage;
        Clock& clock;
        Random& random;
        Feedback& feedback;
        const SessionView& session;
        QString currency;
    };

    explicit Checkout(Parts parts, QObject* parent = nullptr);

    [[nodiscard]] QString selectedPayment() const { return m_selectedPayment; }
    [[nodiscard]] QString cashGiven() const { return m_cashGiven; }
    [[nodiscard]] double changeAmount() const;
    [[nodiscard]] QString changeText() const;
    [[nodiscard]] QString lastSaleTotalText() const;
    [[nodiscard]] bool refundMode() const { return false; }
    [[nodiscard]] bool isProcessing() const { return m_isProcessing; }
    [[nodiscard]] bool showCheckoutModal() const { return m_showCheckoutModal; }
    [[nodiscard]] bool showSuccess() const { return m_showSuccess; }
    [[nodiscard]] bool showReceiptModal() const { return m_showReceiptModal; }
    [[nodiscard]] bool showShiftModal() const { return m_showShiftModal; }
    [[nodiscard]] const std::optional<Receipt>& lastReceipt() const { return m_lastReceipt; }
    [[nodiscard]] QVariant lastReceiptVariant() const;
    [[nodiscard]] double lastSaleTotal() const { return m_lastSaleTotal; }
    [[nodiscard]] const ShiftStats& shiftStats() const { return m_shiftStats; }
    [[nodiscard]] QVariantMap shiftStatsVariant() const;

    void setSelectedPayment(const QString& method);
    void setCashGiven(const QString& text);
    void setShowCheckoutModal(bool shown);
    void setShowReceiptModal(bool shown);
    void setShowShiftModal(bool shown);
    void setShiftStats(ShiftStats stats);
    // The stored totals of this shift, when a readable record is stored.
    void restoreShiftStats();
    // Counts one opening of the cash drawer without a sale; false when the count could not be
    // stored (it is still counted for this run).
    bool recordNoSale();
    // A reader's burst typed into the cash field is taken back: the amount is what it was before
    // the burst's first key.
    void rememberCashBeforeKeys() { m_cashBeforeKeys = m_cashGiven; }
    void restoreCashBeforeKeys() { setCashGiven(m_cashBeforeKeys); }

    Q_INVOKABLE void openCheckout();
    Q_INVOKABLE void processCheckout();
    QCoro::Task<> processCheckoutTask();
    // Subtracts the sold units from the stored catalogue and makes it the in-memory one.
    [[nodiscard]] bool update_product_stock(const std::vector<SaleLine>& soldLines);
    Q_INVOKABLE void print_receipt();

signals:
    void selectedPaymentChanged();
    void cashGivenChanged();
    void isProcessingChanged();
    void dialogsChanged();
    void lastReceiptChanged();
    void shiftStatsChanged();
    // The interface prints the receipt block.
    void printRequested();
    // The sale is rung up: from here on it reaches the back office or the queue, whatever happens.
    void saleRungUp(const QString& transactionId);
    // A cash sale reached the back office or the queue: the cash goes in the drawer.
    void cashSaleKept();

private:
    [[nodiscard]] bool recordShift(double total, double units, const QString& method);
    [[nodiscard]] bool changeShift(const std::function<ShiftStats(const ShiftStats&)>& change);
    [[nodiscard]] Receipt makeReceipt(const std::vector<CartLine>& lines, const Totals& totals) const;
    void finish(const std::vector<CartLine>& soldLines);
    void refuseUnsavedSale(const Sale& sale, bool heldInFlight);
    void setProcessing(bool processing);

    Parts m_parts;
    QString m_selectedPayment = QStringLiteral("cash");
    QString m_cashGiven;
    QString m_cashBeforeKeys;
    bool m_isProcessing = false;
    bool m_showCheckoutModal = false;
    bool m_showSuccess = false;
    bool m_showReceiptModal = false;
    bool m_showShiftModal = false;
    std::optional<Receipt> m_lastReceipt;
    double m_lastSaleTotal = 0;
    ShiftStats m_shiftStats;
    Lifetime m_lifetime; // last: work that resumes after this is gone finds it gone
};

} // namespace tillora
