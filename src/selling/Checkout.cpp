#include "Checkout.h"

#include "Baskets.h"
#include "ReceiptNumbers.h"
#include "SaleOutbox.h"
#include "SalePayload.h"
#include "SaleSender.h"
#include "ShiftBook.h"
#include "StockLedger.h"
#include "StoreCodec.h"
#include "TypedAmount.h"
#include "backoffice/TextFormats.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/PropertyAssign.h"
#include "platform/Random.h"
#include "scanning/Feedback.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace tillora {

Checkout::Checkout(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts)) {
    connect(&m_parts.baskets, &Baskets::linesChanged, this, &Checkout::cashGivenChanged);
    connect(&m_parts.baskets, &Baskets::workingCopyReset, this, [this] { setCashGiven({}); });
    // What the cash field says depends on the method too.
    connect(this, &Checkout::selectedPaymentChanged, this, &Checkout::cashGivenChanged);
}

Totals Checkout::dueTotals() const {
    return m_completing ? m_completing->totals : m_parts.baskets.totals();
}

double Checkout::typedCash() const {
    const auto amount = typedAmount(m_cashGiven.toStdString(), cents(MaxCashGiven));
    return amount ? static_cast<double>(*amount) / 100.0 : 0;
}

double Checkout::changeAmount() const {
    return dueTotals().changeFor(typedCash());
}

QString Checkout::tenderedText() const {
    if (m_selectedPayment != QLatin1String("cash") || m_cashGiven.trimmed().isEmpty() ||
        !cashProblem().isEmpty())
        return {};
    return moneyText(m_parts.currency, typedCash());
}

QString Checkout::cashProblem() const {
    if (m_selectedPayment != QLatin1String("cash"))
        return {};
    const Totals totals = dueTotals();
    switch (typedAmountFault(m_cashGiven.toStdString(), cents(MaxCashGiven))) {
    case TypedAmountFault::Empty:
        return totals.paidBy(0) ? QString() : QStringLiteral("Enter the cash tendered");
    case TypedAmountFault::NotAnAmount:
        return QStringLiteral("Not an amount: digits and one decimal point only");
    case TypedAmountFault::AboveCeiling:
        return QStringLiteral("Cash given cannot be more than %1")
            .arg(moneyText(m_parts.currency, MaxCashGiven));
    case TypedAmountFault::None:
        break;
    }
    const double cash = typedCash();
    if (totals.paidBy(cash))
        return {};
    const Cents short_ = cents(totals.total) - cents(cash);
    return QStringLiteral("%1 short").arg(moneyText(m_parts.currency, static_cast<double>(short_) / 100.0));
}

QString Checkout::approvalCodeProblem() const {
    if (m_selectedPayment != QLatin1String("card"))
        return {};
    const QString code = m_approvalCode.trimmed();
    const bool lettersAndDigits = std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
    if (lettersAndDigits && code.size() <= ApprovalCodeLength)
        return {};
    return QStringLiteral("Approval code: up to %1 letters and digits").arg(ApprovalCodeLength);
}

QString Checkout::confirmProblem() const {
    const QString cash = cashProblem();
    return cash.isEmpty() ? approvalCodeProblem() : cash;
}

bool Checkout::canConfirm() const {
    return !m_isProcessing && !m_parts.baskets.lines().empty() && confirmProblem().isEmpty();
}

void Checkout::setApprovalCode(const QString& code) {
    if (m_isProcessing)
        return;
    assignProperty(this, m_approvalCode, code, &Checkout::cashGivenChanged);
}

QString Checkout::saleReference() const {
    return QString::fromStdString(m_completing ? m_completing->sale.transactionId
                                               : m_parts.baskets.activeCart().id);
}

QString Checkout::amountDueText() const {
    return moneyText(m_parts.currency, m_completing ? m_completing->totals.total : m_parts.baskets.total());
}

QVariant Checkout::lastReceiptVariant() const {
    return m_lastReceipt ? QVariant(m_lastReceipt->toVariant(m_parts.currency)) : QVariant();
}

QString Checkout::changeText() const {
    return moneyText(m_parts.currency, changeAmount());
}

QString Checkout::lastSaleTotalText() const {
    return moneyText(m_parts.currency, m_lastSaleTotal);
}

void Checkout::setSelectedPayment(const QString& method) {
    // The sale being completed was frozen with its method; what the dialog shows stays it.
    if (m_isProcessing)
        return;
    assignProperty(this, m_selectedPayment, method, &Checkout::selectedPaymentChanged);
}

void Checkout::setCashGiven(const QString& text) {
    if (m_isProcessing)
        return;
    assignProperty(this, m_cashGiven, text, &Checkout::cashGivenChanged);
}

void Checkout::setShowCheckoutModal(bool shown) {
    // The dialog stays over a sale being completed; it closes by itself when the sale is kept.
    if (m_isProcessing && !shown)
        return;
    assignProperty(this, m_showCheckoutModal, shown, &Checkout::dialogsChanged);
}

void Checkout::setShowReceiptModal(bool shown) {
    assignProperty(this, m_showReceiptModal, shown, &Checkout::dialogsChanged);
}

void Checkout::setShowShiftModal(bool shown) {
    assignProperty(this, m_showShiftModal, shown, &Checkout::dialogsChanged);
}

void Checkout::setProcessing(bool processing) {
    if (assignProperty(this, m_isProcessing, processing, &Checkout::isProcessingChanged))
        emit cashGivenChanged(); // the amount due and the change follow the frozen sale or the basket
}

void Checkout::openCheckout() {
    if (m_parts.baskets.lines().empty())
        return;
    m_parts.baskets.sync_current_cart_state();
    // Every sale starts on cash: the method the last customer paid by is not this one's, and a
    // cash sale booked as QR leaves the drawer short. A sale that may already be at the back
    // office keeps the method it was posted with.
    const auto unsettled = m_unsettled.find(m_parts.baskets.activeCart().id);
    setSelectedPayment(unsettled != m_unsettled.end() ? unsettled->second.method : QStringLiteral("cash"));
    setApprovalCode({});
    // The amount first: the dialog selects it as it opens, to be typed over.
    setCashGiven(QString::fromStdString(toFixed(m_parts.baskets.totals().wholeCashToOffer(), 0)));
    setShowCheckoutModal(true);
}

void Checkout::processCheckout() {
    (void)processCheckoutTask();
}

bool Checkout::update_product_stock(const std::vector<SaleLine>& soldLines) {
    std::vector<SoldUnits> sold;
    for (const SaleLine& line : soldLines)
        if (line.productId)
            sold.push_back({*line.productId, line.quantity});
    return m_parts.stock.recordSold(sold);
}

bool Checkout::recordShift(const FrozenSale& sale) {
    // The sale's announcement record says, in the same transaction, that it is counted: a start
    // after a stop counts only a sale the stop cut off before this.
    const UnshownSale counted{sale.receipt, sale.confirmedAtMs, sale.sale.transactionId, true};
    return m_parts.shifts.recordSale(sale.sale.transactionId, cents(sale.totals.total), sale.units(),
                                     sale.method.toStdString(), sale.receipt.cashier.toStdString(),
                                     {{UnshownSaleKey, unshownSaleText(counted)}});
}

Receipt Checkout::makeReceipt(const FrozenSale& sale) {
    Receipt receipt;
    receipt.id = m_parts.receiptNumbers.next(sale.confirmedAtMs);
    receipt.transactionId = QString::fromStdString(sale.sale.transactionId);
    receipt.date =
        QLocale().toString(QDateTime::fromMSecsSinceEpoch(sale.confirmedAtMs), QLocale::ShortFormat);
    const auto cashier = m_parts.session.cashier();
    receipt.cashier =
        cashier && !cashier->name.empty() ? QString::fromStdString(cashier->name) : QStringLiteral("Cashier");
    const QString& customer = sale.basket.customerName;
    receipt.customer = customer.isEmpty() ? QStringLiteral("Walk-in Customer") : customer;
    const QString& phone = sale.basket.customerPhone;
    receipt.customerPhone = phone.isEmpty() ? QStringLiteral("-") : phone;
    receipt.items = sale.basket.lines;
    receipt.totals = sale.totals;
    receipt.paymentMethod = sale.method.toUpper();
    const double cash = typedCash();
    receipt.cashGiven = cash == 0 ? sale.totals.total : cash;
    receipt.change = sale.totals.changeFor(cash);
    if (sale.method == QLatin1String("card"))
        receipt.approvalCode = m_approvalCode.trimmed().toUpper();
    return receipt;
}

void Checkout::refuse(const QString& title, const QString& message) {
    m_parts.feedback.notify(QStringLiteral("error"), title, message);
    m_parts.feedback.tone(QStringLiteral("error"));
}

std::optional<FrozenSale> Checkout::freeze() {
    Baskets& baskets = m_parts.baskets;
    // A sale that may already be at the back office is posted again exactly as it was first
    // posted; units added since stay in the basket for a sale of their own.
    if (const auto unsettled = m_unsettled.find(baskets.activeCart().id); unsettled != m_unsettled.end()) {
        setSelectedPayment(unsettled->second.method);
        return unsettled->second;
    }
    const Totals totals = baskets.totals();
    if (m_selectedPayment == QLatin1String("cash")) {
        const TypedAmountFault fault = typedAmountFault(m_cashGiven.toStdString(), cents(MaxCashGiven));
        if (fault == TypedAmountFault::AboveCeiling) {
            refuse(QStringLiteral("Amount Too Large"), QStringLiteral("Cash given cannot be more than %1.")
                                                           .arg(moneyText(m_parts.currency, MaxCashGiven)));
            return std::nullopt;
        }
        if (fault == TypedAmountFault::NotAnAmount) {
            refuse(QStringLiteral("Not An Amount"),
                   QStringLiteral("Type the cash tendered with digits and one decimal point only."));
            return std::nullopt;
        }
        if (!totals.paidBy(typedCash())) {
            refuse(QStringLiteral("Insufficient Amount"),
                   QStringLiteral("Cash given is less than total price."));
            return std::nullopt;
        }
    }
    if (const QString problem = approvalCodeProblem(); !problem.isEmpty()) {
        refuse(QStringLiteral("Approval Code Not Read"), problem + QLatin1Char('.'));
        return std::nullopt;
    }
    baskets.sync_current_cart_state();
    FrozenSale sale;
    sale.basket = SoldBasket{baskets.activeCart().id, baskets.lines(),         baskets.scannedLabels(),
                             baskets.customerName(),  baskets.customerPhone(), baskets.customerEmail()};
    sale.totals = totals;
    sale.method = m_selectedPayment;
    sale.confirmedAtMs = m_parts.clock.nowMs();
    sale.sale = buildSale(SaleInputs{sale.basket.basketId, m_parts.session.cashier(), sale.method,
                                     sale.basket.lines, sale.basket.labels, totals, sale.basket.customerName,
                                     sale.basket.customerPhone, sale.basket.customerEmail});
    sale.receipt = makeReceipt(sale);
    return sale;
}

QCoro::Task<> Checkout::processCheckoutTask() {
    if (m_parts.baskets.lines().empty() || m_isProcessing)
        co_return;
    std::optional<FrozenSale> frozen = freeze();
    if (!frozen)
        co_return;
    // From here on only the frozen sale is read: the screen may change under the post.
    m_completing = std::move(*frozen);
    const FrozenSale& sale = *m_completing;
    setProcessing(true);
    // Durable before anything else happens to it: a crash from here on cannot lose the sale.
    const bool heldInFlight = m_parts.outbox.holdInFlight(
        sale.sale, journalRecordOf(JournalEntry{sale.receipt, sale.confirmedAtMs}));
    rememberUnshown(sale);
    emit saleRungUp(QString::fromStdString(sale.sale.transactionId));

    // No local write stands between the sale and the back office.
    const auto self = m_lifetime.watch();
    const SendOutcome outcome = co_await m_parts.sender.send_sale(sale.sale);
    // Closed while the post travelled: the sale stays held in flight and is queued at the next start.
    if (!self.alive())
        co_return;
    // A copy the back office already holds is this sale, taken once.
    const bool accepted = outcome.state == "fresh" || outcome.alreadyProcessed();
    bool queued = false;
    if (!accepted) {
        Sale waiting = sale.sale;
        waiting.state = outcome.state;
        queued = m_parts.outbox.add_pending(waiting, outcome.state == "failed" ? outcome.answerText() : "");
    }
    if (!accepted && !queued) {
        refuseUnsavedSale(sale, outcome, heldInFlight);
        co_return;
    }
    complete(sale, accepted, heldInFlight);
    // The customer has paid and keeps the receipt; the refusal is for the shop to settle.
    if (outcome.state == "failed")
        m_parts.feedback.notify(QStringLiteral("warning"), QStringLiteral("Sale Refused"),
                                QStringLiteral("The back office refused this sale (%1). It is kept on this "
                                               "terminal and needs attention: Sync sends it again.")
                                    .arg(QString::fromStdString(outcome.answerText())));
}

void Checkout::complete(const FrozenSale& sale, bool accepted, bool heldInFlight) {
    m_unsettled.erase(sale.basket.basketId);
    m_parts.outbox.releaseInFlight(sale.sale);
    // Journalled with its hold; a sale kept without one is journalled now.
    const bool journalled =
        heldInFlight ||
        m_parts.outbox.journal(journalRecordOf(JournalEntry{sale.receipt, sale.confirmedAtMs}));
    // The drawer opens now, so the cashier gives change while the receipt is still to come.
    if (sale.paidInCash())
        emit cashSaleKept();
    const bool stockSaved = update_product_stock(sale.sale.lines);
    const bool shiftSaved = recordShift(sale);
    QStringList unsaved;
    if (!stockSaved)
        unsaved << QStringLiteral("stock");
    if (!shiftSaved)
        unsaved << QStringLiteral("shift totals");
    if (!journalled)
        unsaved << QStringLiteral("journal entry");
    if (!unsaved.isEmpty()) {
        const QString last = unsaved.takeLast();
        const QString what =
            unsaved.isEmpty() ? last : unsaved.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
        m_parts.feedback.notify(
            QStringLiteral("warning"), QStringLiteral("Saved Without Local Records"),
            QStringLiteral("The sale is %1, but this terminal could not save its %2. Check the storage.")
                .arg(accepted ? QStringLiteral("with the back office") : QStringLiteral("queued"), what));
    }

    m_lastReceipt = sale.receipt;
    m_lastSaleTotal = sale.totals.total;
    emit lastReceiptChanged();
    const FrozenSale done = sale;
    m_completing.reset();
    setProcessing(false);
    setShowCheckoutModal(false);
    m_showSuccess = true;
    emit dialogsChanged();
    m_parts.feedback.tone(QStringLiteral("success"));
    m_parts.clock.startTimer(SuccessPopupMs, m_lifetime.guard([this, done] { finish(done); }));
}

void Checkout::refuseUnsavedSale(const FrozenSale& sale, const SendOutcome& outcome, bool heldInFlight) {
    const FrozenSale kept = sale;
    m_completing.reset();
    setProcessing(false);
    if (outcome.state == "failed") {
        // Refused and not saved: the sale did not happen anywhere. The dialog stays open on the
        // same basket, so confirming again retries it.
        if (heldInFlight)
            (void)m_parts.outbox.dropInFlight(kept.sale);
        forgetUnshown();
        refuse(QStringLiteral("Sale Not Saved"),
               QStringLiteral("This sale was refused by the back office and could not be saved on this "
                              "terminal. Nothing was recorded: confirm again to retry."));
        return;
    }
    // No answer, or an error from the back office: it may hold the sale. The last local copy stays
    // held, and confirming again posts the very same sale, which it cannot count twice.
    m_unsettled.insert_or_assign(kept.basket.basketId, kept);
    refuse(QStringLiteral("Sale Not Saved"),
           heldInFlight
               ? QStringLiteral("This sale may have reached the back office. It is kept on this terminal "
                                "but could not be queued: confirm again to retry, do not ring it up again.")
               : QStringLiteral("This sale may have reached the back office, but this terminal could not "
                                "save it: confirm again to retry, do not ring it up again."));
}

void Checkout::rememberUnshown(const FrozenSale& sale) {
    // Best effort: without it a crash before the receipt only loses the announcement, not the sale.
    (void)m_parts.storage.write(UnshownSaleKey, unshownSaleText(UnshownSale{sale.receipt, sale.confirmedAtMs,
                                                                            sale.sale.transactionId, false}));
}

void Checkout::forgetUnshown() {
    (void)m_parts.storage.remove(UnshownSaleKey);
}

void Checkout::announceUnshownSale() {
    const auto stored = m_parts.storage.read(UnshownSaleKey);
    const auto unshown = stored ? unshownSaleFromText(*stored) : std::nullopt;
    if (!unshown)
        return;
    int items = 0;
    for (const CartLine& line : unshown->receipt.items)
        items += line.quantity;
    // Stopped between the sale being kept and being counted: it is counted now, once.
    if (!unshown->counted && !unshown->transactionId.empty() &&
        !m_parts.shifts.recordSale(unshown->transactionId, cents(unshown->receipt.totals.total), items,
                                   unshown->receipt.paymentMethod.toLower().toStdString(),
                                   unshown->receipt.cashier.toStdString()))
        m_parts.feedback.notify(QStringLiteral("warning"), QStringLiteral("Saved Without Local Records"),
                                QStringLiteral("The last sale is kept, but this terminal could not save "
                                               "its shift totals. Check the storage."));
    m_lastReceipt = unshown->receipt;
    m_lastSaleTotal = unshown->receipt.totals.total;
    emit lastReceiptChanged();
    m_showReceiptModal = true;
    emit dialogsChanged();
    m_parts.feedback.notify(
        QStringLiteral("warning"), QStringLiteral("Last Sale Kept"),
        QStringLiteral(
            "The last sale (%1, %2 items, at %3) was kept and will be sent: do not ring it up again")
            .arg(moneyText(m_parts.currency, unshown->receipt.totals.total))
            .arg(items)
            .arg(QDateTime::fromMSecsSinceEpoch(unshown->confirmedAtMs).toString(QStringLiteral("HH:mm"))));
    forgetUnshown();
}

void Checkout::finish(const FrozenSale& sale) {
    m_showSuccess = false;
    m_showReceiptModal = true;
    emit dialogsChanged();
    forgetUnshown();
    m_parts.baskets.settleSale(sale.basket);
}

void Checkout::print_receipt() {
    emit printRequested();
    m_parts.feedback.tone(QStringLiteral("click"));
}

} // namespace tillora
