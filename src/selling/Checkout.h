#pragma once

#include "FrozenSale.h"
#include "Receipt.h"
#include "SessionView.h"
#include "backoffice/Sale.h"
#include "platform/Lifetime.h"

#include <QObject>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>

namespace tillora {

class Baskets;
class Clock;
class Feedback;
class LocalStore;
class Random;
class ReceiptNumbers;
class SaleOutbox;
class SaleSender;
class ShiftBook;
struct SendOutcome;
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
    Q_PROPERTY(QString amountDueText READ amountDueText NOTIFY cashGivenChanged)
    Q_PROPERTY(QString cashProblem READ cashProblem NOTIFY cashGivenChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY cashGivenChanged)
    Q_PROPERTY(QString confirmProblem READ confirmProblem NOTIFY cashGivenChanged)
    Q_PROPERTY(QString approvalCode READ approvalCode WRITE setApprovalCode NOTIFY cashGivenChanged)
    Q_PROPERTY(QString approvalCodeProblem READ approvalCodeProblem NOTIFY cashGivenChanged)
    Q_PROPERTY(QString saleReference READ saleReference NOTIFY cashGivenChanged)
    Q_PROPERTY(double lastSaleTotal READ lastSaleTotal NOTIFY lastReceiptChanged)
    Q_PROPERTY(QString lastSaleTotalText READ lastSaleTotalText NOTIFY lastReceiptChanged)

public:
    static constexpr qint64 SuccessPopupMs = 1200;
    // A sale confirmed but not yet shown to the cashier as done: after a crash the next start
    // tells the cashier it was kept, so that it is not rung up twice.
    static constexpr const char* UnshownSaleKey = "pos_unshown_sale";
    // The most cash the field takes; larger amounts are typing slips, never tendered.
    static constexpr double MaxCashGiven = 1e9;

    struct Parts {
        Baskets& baskets;
        StockLedger& stock;
        SaleOutbox& outbox;
        SaleSender& sender;
        LocalStore& storage;
        Clock& clock;
        Random& random;
        Feedback& feedback;
        ShiftBook& shifts;
        ReceiptNumbers& receiptNumbers;
        const SessionView& session;
        QString currency;
    };

    explicit Checkout(Parts parts, QObject* parent = nullptr);

    [[nodiscard]] QString selectedPayment() const { return m_selectedPayment; }
    [[nodiscard]] QString cashGiven() const { return m_cashGiven; }
    [[nodiscard]] double changeAmount() const;
    // The cash tendered as money text, once what is typed is an amount that pays; else empty.
    [[nodiscard]] QString tenderedText() const;
    [[nodiscard]] QString changeText() const;
    // The total of the sale being completed, or of the active basket when none is.
    [[nodiscard]] QString amountDueText() const;
    [[nodiscard]] QString lastSaleTotalText() const;
    // What keeps the cash typed from paying ("₦381.00 short", not an amount, too large); empty
    // when it pays or the method is not cash.
    [[nodiscard]] QString cashProblem() const;
    // Whether Confirm would take the sale now, and else why not.
    [[nodiscard]] bool canConfirm() const;
    [[nodiscard]] QString confirmProblem() const;
    // The card terminal's approval code, optional: kept with the sale in the journal and printed.
    [[nodiscard]] QString approvalCode() const { return m_approvalCode; }
    void setApprovalCode(const QString& code);
    // Letters and digits only, at most ApprovalCodeLength; empty when the code is fine or absent.
    [[nodiscard]] QString approvalCodeProblem() const;
    static constexpr int ApprovalCodeLength = 12;
    // What the sale posts under: the reference a customer's QR payment names.
    [[nodiscard]] QString saleReference() const;
    [[nodiscard]] bool refundMode() const { return false; }
    [[nodiscard]] bool isProcessing() const { return m_isProcessing; }
    [[nodiscard]] bool showCheckoutModal() const { return m_showCheckoutModal; }
    [[nodiscard]] bool showSuccess() const { return m_showSuccess; }
    [[nodiscard]] bool showReceiptModal() const { return m_showReceiptModal; }
    [[nodiscard]] bool showShiftModal() const { return m_showShiftModal; }
    [[nodiscard]] const std::optional<Receipt>& lastReceipt() const { return m_lastReceipt; }
    [[nodiscard]] QVariant lastReceiptVariant() const;
    [[nodiscard]] double lastSaleTotal() const { return m_lastSaleTotal; }

    void setSelectedPayment(const QString& method);
    void setCashGiven(const QString& text);
    void setShowCheckoutModal(bool shown);
    void setShowReceiptModal(bool shown);
    void setShowShiftModal(bool shown);
    // Start-up: a sale confirmed before the last stop whose receipt was never shown is announced
    // with its receipt on screen, and counted in the shift if the stop came before it was.
    void announceUnshownSale();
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
    // The interface prints the receipt block.
    void printRequested();
    // The sale is rung up: from here on it reaches the back office or the queue, whatever happens.
    void saleRungUp(const QString& transactionId);
    // A cash sale reached the back office or the queue: the cash goes in the drawer.
    void cashSaleKept();

private:
    [[nodiscard]] bool recordShift(const FrozenSale& sale);
    // The cash typed as an amount; 0 when the field is empty or holds no amount.
    [[nodiscard]] double typedCash() const;
    // The totals the cash pays: the sale being completed, or the active basket.
    [[nodiscard]] Totals dueTotals() const;
    // The sale as it stands now, or nothing when the cash does not pay it (the cashier is told).
    [[nodiscard]] std::optional<FrozenSale> freeze();
    [[nodiscard]] Receipt makeReceipt(const FrozenSale& sale);
    void complete(const FrozenSale& sale, bool accepted, bool heldInFlight);
    void finish(const FrozenSale& sale);
    void refuseUnsavedSale(const FrozenSale& sale, const SendOutcome& outcome, bool heldInFlight);
    void rememberUnshown(const FrozenSale& sale);
    void forgetUnshown();
    void refuse(const QString& title, const QString& message);
    void setProcessing(bool processing);

    Parts m_parts;
    QString m_selectedPayment = QStringLiteral("cash");
    QString m_cashGiven;
    QString m_cashBeforeKeys;
    QString m_approvalCode;
    bool m_isProcessing = false;
    bool m_showCheckoutModal = false;
    bool m_showSuccess = false;
    bool m_showReceiptModal = false;
    bool m_showShiftModal = false;
    std::optional<Receipt> m_lastReceipt;
    double m_lastSaleTotal = 0;
    // The sale being completed, from confirm until its popup shows.
    std::optional<FrozenSale> m_completing;
    // Sales whose post may have reached the back office but that could not be queued, by basket
    // id: confirming that basket again posts exactly the same sale.
    std::map<std::string, FrozenSale> m_unsettled;
    Lifetime m_lifetime; // last: work that resumes after this is gone finds it gone
};

} // namespace tillora
