#pragma once

#include "ShiftStats.h"

#include <QObject>
#include <QVariant>

namespace tillora {

// Checkout dialogs, the last receipt and the running shift totals.
class Checkout : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedPayment READ selectedPayment WRITE setSelectedPayment NOTIFY selectedPaymentChanged)
    Q_PROPERTY(QString cashGiven READ cashGiven WRITE setCashGiven NOTIFY cashGivenChanged)
    Q_PROPERTY(bool refundMode READ refundMode CONSTANT)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(bool showCheckoutModal READ showCheckoutModal WRITE setShowCheckoutModal NOTIFY dialogsChanged)
    Q_PROPERTY(bool showSuccess READ showSuccess NOTIFY dialogsChanged)
    Q_PROPERTY(bool showReceiptModal READ showReceiptModal WRITE setShowReceiptModal NOTIFY dialogsChanged)
    Q_PROPERTY(bool showShiftModal READ showShiftModal WRITE setShowShiftModal NOTIFY dialogsChanged)
    Q_PROPERTY(QVariant lastReceipt READ lastReceipt NOTIFY lastReceiptChanged)
    Q_PROPERTY(double lastSaleTotal READ lastSaleTotal NOTIFY lastReceiptChanged)
    Q_PROPERTY(QVariantMap shiftStats READ shiftStatsVariant NOTIFY shiftStatsChanged)

public:
    explicit Checkout(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QString selectedPayment() const { return m_selectedPayment; }
    [[nodiscard]] QString cashGiven() const { return m_cashGiven; }
    [[nodiscard]] bool refundMode() const { return false; }
    [[nodiscard]] bool isProcessing() const { return m_isProcessing; }
    [[nodiscard]] bool showCheckoutModal() const { return m_showCheckoutModal; }
    [[nodiscard]] bool showSuccess() const { return m_showSuccess; }
    [[nodiscard]] bool showReceiptModal() const { return m_showReceiptModal; }
    [[nodiscard]] bool showShiftModal() const { return m_showShiftModal; }
    [[nodiscard]] QVariant lastReceipt() const { return m_lastReceipt; }
    [[nodiscard]] double lastSaleTotal() const { return m_lastSaleTotal; }
    [[nodiscard]] const ShiftStats& shiftStats() const { return m_shiftStats; }
    [[nodiscard]] QVariantMap shiftStatsVariant() const;

    void setSelectedPayment(const QString& method);
    void setCashGiven(const QString& text);
    void setShowCheckoutModal(bool shown);
    void setShowReceiptModal(bool shown);
    void setShowShiftModal(bool shown);
    void setShiftStats(ShiftStats stats);

signals:
    void selectedPaymentChanged();
    void cashGivenChanged();
    void isProcessingChanged();
    void dialogsChanged();
    void lastReceiptChanged();
    void shiftStatsChanged();

private:
    QString m_selectedPayment = QStringLiteral("cash");
    QString m_cashGiven;
    bool m_isProcessing = false;
    bool m_showCheckoutModal = false;
    bool m_showSuccess = false;
    bool m_showReceiptModal = false;
    bool m_showShiftModal = false;
    QVariant m_lastReceipt;
    double m_lastSaleTotal = 0;
    ShiftStats m_shiftStats;
};

} // namespace tillora
