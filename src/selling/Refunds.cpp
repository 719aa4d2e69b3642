#include "Refunds.h"

#include "Cart.h"
#include "ReceiptNumbers.h"
#include "SaleOutbox.h"
#include "SalePayload.h"
#include "SaleSender.h"
#include "SessionView.h"
#include "ShiftBook.h"
#include "StockLedger.h"
#include "StoreCodec.h"
#include "backoffice/TextFormats.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "scanning/Feedback.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tillora {
namespace {

// The most refunds one sale is read with; a sale returned more often than this is not a counter's.
constexpr std::int64_t RefundsReadAtMost = 1000;

double amountOfAll(const std::vector<CartLine>& lines) {
    double sum = 0;
    for (const CartLine& line : lines)
        sum += lineAmount(line);
    return sum;
}

} // namespace

Refunds::Refunds(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts)) {}

bool Refunds::allowed() const {
    return m_parts.session.hasAbility(Ability);
}

QString Refunds::originalMethod() const {
    return m_original ? m_original->paymentMethod.toLower() : QString();
}

std::optional<Refunds::Left> Refunds::left() const {
    if (!m_original)
        return std::nullopt;
    Left left;
    for (const CartLine& line : m_original->items)
        left.units.push_back(line.quantity);
    JournalQuery earlier;
    earlier.refundOf = m_original->transactionId.toStdString();
    earlier.limit = RefundsReadAtMost;
    const auto refunds = m_parts.storage.journalFind(earlier);
    if (!refunds)
        return std::nullopt;
    for (const JournalRecord& record : *refunds) {
        left.refundedCents += record.totalCents;
        const auto entry = journalEntryFromText(record.value);
        if (!entry)
            return std::nullopt; // an unreadable refund could have returned anything
        const Receipt& refund = entry->receipt;
        for (std::size_t i = 0; i < refund.items.size() && i < refund.originalLines.size(); ++i) {
            const int line = refund.originalLines[i];
            if (line >= 0 && static_cast<std::size_t>(line) < left.units.size())
                left.units[static_cast<std::size_t>(line)] -= refund.items[i].quantity;
        }
    }
    for (int& units : left.units)
        units = std::max(0, units);
    return left;
}

bool Refunds::begin(const Receipt& original) {
    if (original.isRefund || original.transactionId.isEmpty())
        return false;
    m_original = original;
    const auto earlier = left();
    m_refundable = earlier ? earlier->units : std::vector<int>(original.items.size(), 0);
    m_refundedCents = earlier ? earlier->refundedCents : 0;
    m_chosen.assign(original.items.size(), 0);
    m_method = QStringLiteral("cash");
    m_reason.clear();
    if (!earlier)
        refuse(QStringLiteral("Journal Not Read"),
               QStringLiteral(
                   "The earlier refunds of this sale could not be read: nothing can be refunded now."));
    emit draftChanged();
    return true;
}

void Refunds::cancel() {
    if (m_processing || !m_original)
        return;
    m_original.reset();
    emit draftChanged();
}

void Refunds::setQuantity(int line, int units) {
    if (m_processing || line < 0 || static_cast<std::size_t>(line) >= m_chosen.size())
        return;
    m_chosen[static_cast<std::size_t>(line)] =
        std::clamp(units, 0, m_refundable[static_cast<std::size_t>(line)]);
    emit draftChanged();
}

void Refunds::setMethod(const QString& method) {
    if (m_processing || method == m_method)
        return;
    m_method = method;
    emit draftChanged();
}

void Refunds::setReason(const QString& reason) {
    if (m_processing || reason == m_reason)
        return;
    m_reason = reason;
    emit draftChanged();
}

long long Refunds::refundCents() const {
    if (!m_original)
        return 0;
    const long long left = std::max(0LL, cents(m_original->totals.total) - m_refundedCents);
    bool everything = true;
    double chosenAmount = 0;
    for (std::size_t i = 0; i < m_chosen.size(); ++i) {
        const CartLine& line = m_original->items[i];
        everything = everything && m_chosen[i] == m_refundable[i];
        if (line.quantity > 0)
            chosenAmount += lineAmount(line) * m_chosen[i] / line.quantity;
    }
    // The last units back return what is left of the total to the cent; before that each unit
    // returns its share of the total, order discount and tax included.
    if (everything)
        return left;
    const double all = amountOfAll(m_original->items);
    if (all <= 0)
        return 0;
    return std::min(left, cents(m_original->totals.total * chosenAmount / all));
}

QVariantList Refunds::lines() const {
    QVariantList rows;
    if (!m_original)
        return rows;
    for (std::size_t i = 0; i < m_original->items.size(); ++i) {
        const CartLine& line = m_original->items[i];
        rows.append(
            QVariantMap{{QStringLiteral("name"), QString::fromStdString(line.product.name)},
                        {QStringLiteral("sold"), line.quantity},
                        {QStringLiteral("refundable"), m_refundable[i]},
                        {QStringLiteral("chosen"), m_chosen[i]},
                        {QStringLiteral("amountText"), moneyText(m_parts.currency, lineAmount(line))}});
    }
    return rows;
}

QString Refunds::totalText() const {
    return moneyText(m_parts.currency, static_cast<double>(refundCents()) / 100.0);
}

bool Refunds::canConfirm() const {
    return m_original && !m_processing && allowed() && refundCents() > 0 && !m_reason.trimmed().isEmpty();
}

void Refunds::refuse(const QString& title, const QString& message) {
    m_parts.feedback.notify(QStringLiteral("error"), title, message);
    m_parts.feedback.tone(QStringLiteral("error"));
}

void Refunds::setProcessing(bool processing) {
    m_processing = processing;
    emit draftChanged();
}

Receipt Refunds::refundReceipt(const std::vector<int>& chosen, long long refundCents) {
    const Receipt& original = *m_original;
    Receipt receipt;
    const qint64 now = m_parts.clock.nowMs();
    receipt.id = m_parts.receiptNumbers.next(now);
    receipt.transactionId =
        QString::fromStdString("refund" + newCartId(m_parts.clock, m_parts.random).substr(4));
    receipt.date = QLocale().toString(QDateTime::fromMSecsSinceEpoch(now), QLocale::ShortFormat);
    const auto cashier = m_parts.session.cashier();
    receipt.cashier =
        cashier && !cashier->name.empty() ? QString::fromStdString(cashier->name) : QStringLiteral("Cashier");
    receipt.customer = original.customer;
    receipt.customerPhone = original.customerPhone;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i] <= 0)
            continue;
        CartLine line = original.items[i];
        // A weighed line goes back whole; a counted one by the units chosen, each at what it cost.
        if (!line.scale && line.quantity > 0) {
            line.product.salePrice = lineAmount(line) / line.quantity;
            line.discount.reset();
            line.quantity = chosen[i];
        }
        receipt.items.push_back(line);
        receipt.originalLines.push_back(static_cast<int>(i));
    }
    const double total = static_cast<double>(refundCents) / 100.0;
    receipt.totals.subtotal = amountOfAll(receipt.items);
    receipt.totals.total = total;
    receipt.totals.discountTotal = std::max(0.0, receipt.totals.subtotal - total);
    receipt.totals.taxTotal = std::max(0.0, total - receipt.totals.subtotal);
    receipt.paymentMethod = m_method.toUpper();
    receipt.isRefund = true;
    receipt.refundOfReceipt = original.id;
    receipt.refundOfTransaction = original.transactionId;
    receipt.refundReason = m_reason.trimmed();
    return receipt;
}

void Refunds::confirm() {
    (void)confirmTask();
}

QCoro::Task<> Refunds::confirmTask() {
    if (!m_original || m_processing)
        co_return;
    if (!allowed()) {
        refuse(QStringLiteral("Refund Not Allowed"), notAllowedText());
        co_return;
    }
    // Read again now: another refund of this sale (here or on a second lane on this folder) may
    // have been kept since the draft began.
    const auto fresh = left();
    if (!fresh) {
        refuse(QStringLiteral("Journal Not Read"),
               QStringLiteral("The earlier refunds of this sale could not be read: nothing was refunded."));
        co_return;
    }
    for (std::size_t i = 0; i < m_chosen.size(); ++i)
        if (m_chosen[i] > fresh->units[i]) {
            m_refundable = fresh->units;
            m_refundedCents = fresh->refundedCents;
            emit draftChanged();
            refuse(QStringLiteral("Already Refunded"),
                   QStringLiteral("Some of these units were refunded meanwhile. Nothing was refunded: check "
                                  "the quantities and confirm again."));
            co_return;
        }
    const long long amount = refundCents();
    if (amount <= 0 || m_reason.trimmed().isEmpty()) {
        refuse(QStringLiteral("Nothing To Refund"),
               QStringLiteral("Choose the units the customer brings back and give a reason."));
        co_return;
    }
    const std::vector<int> chosen = m_chosen;
    const Receipt receipt = refundReceipt(chosen, amount);
    const QString customer =
        receipt.customer == QLatin1String("Walk-in Customer") ? QString() : receipt.customer;
    Sale sale = buildSale(SaleInputs{receipt.transactionId.toStdString(),
                                     m_parts.session.cashier(),
                                     m_method,
                                     receipt.items,
                                     {},
                                     receipt.totals,
                                     customer,
                                     {},
                                     {}});
    sale.isRefund = true;
    setProcessing(true);
    // Kept, with its journal record, before any money goes out: a refund the terminal could not
    // keep is not given.
    if (!m_parts.outbox.holdInFlight(sale, journalRecordOf(JournalEntry{receipt, m_parts.clock.nowMs()}))) {
        setProcessing(false);
        refuse(
            QStringLiteral("Refund Not Saved"),
            QStringLiteral("This terminal could not save the refund. Nothing was refunded: pay nothing out "
                           "and try again."));
        co_return;
    }

    const auto self = m_lifetime.watch();
    const SendOutcome outcome = co_await m_parts.sender.send_sale(sale);
    // Closed while the post travelled: the refund stays held and is queued at the next start.
    if (!self.alive())
        co_return;
    const bool accepted = outcome.state == "fresh" || outcome.alreadyProcessed();
    bool queued = false;
    if (!accepted) {
        Sale waiting = sale;
        waiting.state = outcome.state;
        queued = m_parts.outbox.add_pending(waiting, outcome.state == "failed" ? outcome.answerText() : "");
    }
    // Not queued: it stays held, and the next start queues it.
    if (accepted || queued)
        m_parts.outbox.releaseInFlight(sale);

    std::vector<SoldUnits> back;
    double units = 0;
    for (const CartLine& line : receipt.items) {
        units += line.quantity;
        if (line.product.id)
            back.push_back({*line.product.id, -lineUnits(line)});
    }
    const bool stockSaved = m_parts.stock.recordSold(back);
    const std::string staff = receipt.cashier.toStdString();
    const bool shiftSaved =
        m_parts.shifts.recordRefund(sale.transactionId, amount, units, m_method.toStdString(), staff);
    if (m_method == QLatin1String("cash"))
        emit cashRefundKept();
    if (!stockSaved || !shiftSaved)
        m_parts.feedback.notify(QStringLiteral("warning"), QStringLiteral("Saved Without Local Records"),
                                QStringLiteral("The refund is kept, but this terminal could not save its %1. "
                                               "Check the storage.")
                                    .arg(!stockSaved && !shiftSaved ? QStringLiteral("stock and shift totals")
                                         : !stockSaved              ? QStringLiteral("stock")
                                                                    : QStringLiteral("shift totals")));
    m_parts.feedback.notify(
        QStringLiteral("success"), QStringLiteral("Refund Recorded"),
        QStringLiteral("%1 refunded by %2 against receipt %3.%4")
            .arg(moneyText(m_parts.currency, static_cast<double>(amount) / 100.0), m_method,
                 receipt.refundOfReceipt,
                 accepted ? QString() : QStringLiteral(" It is kept on this terminal and will be sent.")));
    m_parts.feedback.tone(QStringLiteral("success"));
    m_original.reset();
    setProcessing(false);
    emit refunded(receipt);
}

} // namespace tillora
