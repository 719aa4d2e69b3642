#include "Checkout.h"

#include "Baskets.h"
#include "SaleOutbox.h"
#include "SalePayload.h"
#include "SaleSender.h"
#include "StockLedger.h"
#include "StoreCodec.h"
#include "backoffice/TextFormats.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/PropertyAssign.h"
#include "platform/Random.h"
#include "scanning/Feedback.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <functional>
#include <map>

namespace tillora {

Checkout::Checkout(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts)) {
    connect(&m_parts.baskets, &Baskets::linesChanged, this, &Checkout::cashGivenChanged);
    connect(&m_parts.baskets, &Baskets::workingCopyReset, this, [this] { setCashGiven({}); });
}

double Checkout::changeAmount() const {
    return m_parts.baskets.totals().changeFor(readTypedNumber(m_cashGiven));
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

QVariantMap Checkout::shiftStatsVariant() const {
    QVariantMap stats{{QStringLiteral("salesCount"), m_shiftStats.salesCount},
                      {QStringLiteral("totalRevenue"), m_shiftStats.totalRevenue},
                      {QStringLiteral("itemsSold"), m_shiftStats.itemsSold},
                      {QStringLiteral("avgSale"), m_shiftStats.avgSale},
                      {QStringLiteral("cashTotal"), m_shiftStats.cashTotal},
                      {QStringLiteral("cardTotal"), m_shiftStats.cardTotal},
                      {QStringLiteral("digitalTotal"), m_shiftStats.digitalTotal},
                      {QStringLiteral("startTime"), QString::fromStdString(m_shiftStats.startTime)}};
    const auto money = [&](const char* member, double amount) {
        stats.insert(QString::fromLatin1(member) + QStringLiteral("Text"),
                     moneyText(m_parts.currency, amount));
    };
    money("totalRevenue", m_shiftStats.totalRevenue);
    money("avgSale", m_shiftStats.avgSale);
    money("cashTotal", m_shiftStats.cashTotal);
    money("cardTotal", m_shiftStats.cardTotal);
    money("digitalTotal", m_shiftStats.digitalTotal);
    stats.insert(QStringLiteral("salesCountText"), numberText(m_shiftStats.salesCount));
    stats.insert(QStringLiteral("itemsSoldText"), numberText(m_shiftStats.itemsSold));
    stats.insert(QStringLiteral("noSaleOpenings"), m_shiftStats.noSaleOpenings);
    stats.insert(QStringLiteral("noSaleOpeningsText"), numberText(m_shiftStats.noSaleOpenings));
    return stats;
}

void Checkout::setSelectedPayment(const QString& method) {
    assignProperty(this, m_selectedPayment, method, &Checkout::selectedPaymentChanged);
}

void Checkout::setCashGiven(const QString& text) {
    assignProperty(this, m_cashGiven, text, &Checkout::cashGivenChanged);
}

void Checkout::setShowCheckoutModal(bool shown) {
    assignProperty(this, m_showCheckoutModal, shown, &Checkout::dialogsChanged);
}

void Checkout::setShowReceiptModal(bool shown) {
    assignProperty(this, m_showReceiptModal, shown, &Checkout::dialogsChanged);
}

void Checkout::setShowShiftModal(bool shown) {
    assignProperty(this, m_showShiftModal, shown, &Checkout::dialogsChanged);
}

void Checkout::setShiftStats(ShiftStats stats) {
    assignProperty(this, m_shiftStats, std::move(stats), &Checkout::shiftStatsChanged);
}

void Checkout::restoreShiftStats() {
    const auto text = m_parts.storage.read(ShiftStatsKey);
    if (auto stats = text ? shiftStatsFromText(*text) : std::nullopt)
        setShiftStats(std::move(*stats));
}

void Checkout::setProcessing(bool processing) {
    assignProperty(this, m_isProcessing, processing, &Checkout::isProcessingChanged);
}

void Checkout::openCheckout() {
    if (m_parts.baskets.lines().empty())
        return;
    m_parts.baskets.sync_current_cart_state();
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

bool Checkout::recordShift(double total, double units, const QString& method) {
    const std::string methodName = method.toStdString();
    return changeShift([&](const ShiftStats& base) { return base.withSale(total, units, methodName); });
}

bool Checkout::recordNoSale() {
    return changeShift([](const ShiftStats& base) { return base.withNoSale(); });
}

bool Checkout::changeShift(const std::function<ShiftStats(const ShiftStats&)>& change) {
    // Applied to what is stored under the store's lock: another terminal on the same data folder
    // adds its own sales to the same totals, and neither loses the other's.
    ShiftStats written;
    const bool saved = m_parts.storage.update(
        ShiftStatsKey, [&](const StoredRead& stored) -> std::optional<std::vector<LocalStore::Change>> {
            if (stored.failed())
                return std::nullopt;
            ShiftStats base;
            if (stored.hasValue())
                base = shiftStatsFromText(stored.value).value_or(ShiftStats{});
            written = change(base);
            return std::vector<LocalStore::Change>{{ShiftStatsKey, shiftStatsText(written)}};
        });
    setShiftStats(saved ? written : change(m_shiftStats));
    return saved;
}

Receipt Checkout::makeReceipt(const std::vector<CartLine>& lines, const Totals& totals) const {
    Receipt receipt;
    receipt.id =
        QStringLiteral("REC-%1").arg(static_cast<qint64>(100000 + m_parts.random.fraction() * 900000));
    receipt.date =
        QLocale().toString(QDateTime::fromMSecsSinceEpoch(m_parts.clock.nowMs()), QLocale::ShortFormat);
    const auto cashier = m_parts.session.cashier();
    receipt.cashier =
        cashier && !cashier->name.empty() ? QString::fromStdString(cashier->name) : QStringLiteral("Cashier");
    const QString customer = m_parts.baskets.customerName();
    receipt.customer = customer.isEmpty() ? QStringLiteral("Walk-in Customer") : customer;
    const QString phone = m_parts.baskets.customerPhone();
    receipt.customerPhone = phone.isEmpty() ? QStringLiteral("-") : phone;
    receipt.items = lines;
    receipt.totals = totals;
    receipt.paymentMethod = m_selectedPayment.toUpper();
    const double cash = readTypedNumber(m_cashGiven);
    receipt.cashGiven = cash == 0 ? totals.total : cash;
    receipt.change = totals.changeFor(cash);
    return receipt;
}

QCoro::Task<> Checkout::processCheckoutTask() {
    Baskets& baskets = m_parts.baskets;
    if (baskets.lines().empty() || m_isProcessing)
        co_return;
    const Totals totals = baskets.totals();
    if (m_selectedPayment == QLatin1String("cash") && !totals.paidBy(readTypedNumber(m_cashGiven))) {
        m_parts.feedback.notify(QStringLiteral("error"), QStringLiteral("Insufficient Amount"),
                                QStringLiteral("Cash given is less than total price."));
        m_parts.feedback.tone(QStringLiteral("error"));
        co_return;
    }
    baskets.sync_current_cart_state();
    setProcessing(true);

    const std::vector<CartLine> soldLines = baskets.lines();
    SaleInputs inputs{baskets.activeCart().id, m_parts.session.cashier(),
                      m_selectedPayment,       soldLines,
                      baskets.scannedLabels(), totals,
                      baskets.customerName(),  baskets.customerPhone(),
                      baskets.customerEmail()};
    Sale sale = buildSale(inputs);
    // Durable before anything else happens to it: a crash from here on cannot lose the sale.
    const bool heldInFlight = m_parts.outbox.holdInFlight(sale);
    emit saleRungUp(QString::fromStdString(inputs.transactionId));

    // No local write stands between the sale and the back office.
    const auto self = m_lifetime.watch();
    const SendOutcome outcome = co_await m_parts.sender.send_sale(sale);
    // Closed while the post travelled: the sale stays held in flight and is queued at the next start.
    if (!self.alive())
        co_return;
    const bool accepted = outcome.state == "fresh";
    bool queued = false;
    if (!accepted) {
        sale.state = outcome.state;
        queued = m_parts.outbox.add_pending(sale, outcome.state == "failed" ? outcome.answerText() : "");
    }
    if (!accepted && !queued) {
        refuseUnsavedSale(sale, heldInFlight);
        co_return;
    }
    m_parts.outbox.releaseInFlight(sale);
    // The drawer opens now, so the cashier gives change while the receipt is still to come.
    if (m_selectedPayment == QLatin1String("cash"))
        emit cashSaleKept();
    baskets.moveScannedLabelsToCheckout();
    double units = 0;
    for (const CartLine& line : soldLines)
        units += line.quantity;
    const bool stockSaved = update_product_stock(sale.lines);
    const bool shiftSaved = recordShift(totals.total, units, m_selectedPayment);
    if (!stockSaved || !shiftSaved)
        m_parts.feedback.notify(
            QStringLiteral("warning"), QStringLiteral("Saved Without Local Records"),
            QStringLiteral("The sale is %1, but this terminal could not save its %2. Check the storage.")
                .arg(accepted ? QStringLiteral("with the back office") : QStringLiteral("queued"),
                     !stockSaved && !shiftSaved ? QStringLiteral("stock and shift totals")
                     : !stockSaved              ? QStringLiteral("stock")
                                                : QStringLiteral("shift totals")));

    m_lastReceipt = makeReceipt(soldLines, totals);
    m_lastSaleTotal = totals.total;
    emit lastReceiptChanged();
    setProcessing(false);
    setShowCheckoutModal(false);
    m_showSuccess = true;
    emit dialogsChanged();
    m_parts.feedback.tone(QStringLiteral("success"));
    m_parts.clock.startTimer(SuccessPopupMs, m_lifetime.guard([this, soldLines] { finish(soldLines); }));
}

void Checkout::refuseUnsavedSale(const Sale& sale, bool heldInFlight) {
    // Neither sent nor saved: the sale did not happen. The dialog stays open on the same basket
    // and transaction id, so confirming again retries it and the back office can never count it
    // twice.
    if (heldInFlight)
        m_parts.outbox.releaseInFlight(sale);
    setProcessing(false);
    m_parts.feedback.notify(QStringLiteral("error"), QStringLiteral("Sale Not Saved"),
                            QStringLiteral("This sale was neither sent to the back office nor saved on "
                                           "this terminal. Nothing was recorded: confirm again to retry."));
    m_parts.feedback.tone(QStringLiteral("error"));
}

void Checkout::finish(const std::vector<CartLine>& soldLines) {
    m_showSuccess = false;
    m_showReceiptModal = true;
    emit dialogsChanged();
    Baskets& baskets = m_parts.baskets;
    // Units added while the sale was being posted were not sold: they stay in the emptied basket.
    std::map<double, int> sold;
    for (const CartLine& line : soldLines)
        if (line.product.id)
            sold[*line.product.id] += line.quantity;
    std::vector<CartLine> unsold;
    for (CartLine line : baskets.lines()) {
        if (!line.product.id)
            continue;
        int& left = sold[*line.product.id];
        const int taken = std::min(left, line.quantity);
        left -= taken;
        line.quantity -= taken;
        if (line.quantity > 0)
            unsold.push_back(std::move(line));
    }
    baskets.renewActiveCartId();
    baskets.resetCurrentCart();
    baskets.restoreLines(std::move(unsold));
}

void Checkout::print_receipt() {
    emit printRequested();
    m_parts.feedback.tone(QStringLiteral("click"));
}

} // namespace tillora
