#include "Refunds.h"

#include "Cart.h"
#include "Catalog.h"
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

// Receipts of refunds hold the method in capitals, while the draft uses lower case such as "cash";
// this brings the original's method to the draft's form.
QString Refunds::originalMethod() const {
    return m_original ? m_original->paymentMethod.toLower() : QString();
}

std::optional<Refunds::Left> Refunds::left() const {
    if (!m_original)
        return std::nullopt;
    Left left;
    // Nothing was sold here to go by: the manager's count is the limit.
    if (m_withoutReceipt) {
        left.units.assign(m_original->items.size(), WithoutReceiptUnitsAtMost);
        return left;
    }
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

void Refunds::startDraft(const Receipt& original, bool withoutReceipt) {
    m_original = original;
    m_withoutReceipt = withoutReceipt;
    m_chosen.assign(original.items.size(), 0);
    m_method = QStringLiteral("cash");
    m_reason.clear();
    m_productSearch.clear();
}

bool Refunds::begin(const Receipt& original) {
    if (m_processing || original.isRefund || original.transactionId.isEmpty())
        return false;
    startDraft(original, false);
    const auto earlier = left();
    m_refundable = earlier ? earlier->units : std::vector<int>(original.items.size(), 0);
    m_refundedCents = earlier ? earlier->refundedCents : 0;
    if (!earlier)
        refuse(QStringLiteral("Journal Not Read"),
               QStringLiteral(
                   "The earlier refunds of this sale could not be read: nothing can be refunded now."));
    emit draftChanged();
    return true;
}

bool Refunds::beginWithoutReceipt() {
    if (m_processing)
        return false;
    if (!allowed()) {
        refuse(QStringLiteral("Refund Not Allowed"), notAllowedText());
        return false;
    }
    Receipt none;
    none.customer = QStringLiteral("Walk-in Customer");
    startDraft(none, true);
    m_refundable.clear();
    m_refundedCents = 0;
    emit draftChanged();
    return true;
}

void Refunds::setProductSearch(const QString& search) {
    if (m_processing || search == m_productSearch)
        return;
    m_productSearch = search;
    emit draftChanged();
}

QVariantList Refunds::productMatches() const {
    QVariantList rows;
    if (!withoutReceipt() || m_productSearch.trimmed().isEmpty())
        return rows;
    const ProductTable& products = m_parts.catalog.products();
    for (const std::size_t index : m_parts.catalog.filter(QStringLiteral("All"), m_productSearch)) {
        if (static_cast<std::size_t>(rows.size()) == ProductMatchesShown)
            break;
        const auto price = products.salePrice(index);
        rows.append(QVariantMap{
            {QStringLiteral("index"), static_cast<int>(index)},
            {QStringLiteral("name"), QString::fromUtf8(products.text(index, ProductTable::Text::Name))},
            {QStringLiteral("priceText"),
             price ? moneyText(m_parts.currency, *price) : QStringLiteral("No price")}});
    }
    return rows;
}

void Refunds::addProduct(int catalogueIndex) {
    const ProductTable& products = m_parts.catalog.products();
    if (!withoutReceipt() || m_processing || catalogueIndex < 0 ||
        static_cast<std::size_t>(catalogueIndex) >= products.size())
        return;
    Product product = products[static_cast<std::size_t>(catalogueIndex)];
    if (!product.salePrice || *product.salePrice <= 0) {
        refuse(QStringLiteral("No Price"),
               QStringLiteral("%1 has no price here: it cannot be refunded without a receipt.")
                   .arg(QString::fromStdString(product.name)));
        return;
    }
    std::vector<CartLine>& lines = m_original->items;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].product.uuid == product.uuid) {
            setQuantity(static_cast<int>(i), m_chosen[i] + 1);
            return;
        }
    lines.push_back(CartLine{std::move(product), 1, std::nullopt, std::nullopt});
    m_refundable.push_back(WithoutReceiptUnitsAtMost);
    m_chosen.push_back(1);
    emit draftChanged();
}

void Refunds::cancel() {
    // Once processing has begun the refund may already be stored, so its draft can no longer be
    // dropped.
    if (m_processing || !m_original)
        return;
    m_original.reset();
    emit draftChanged();
}

void Refunds::setQuantity(int line, int units) {
    if (m_processing || line < 0 || static_cast<std::size_t>(line) >= m_chosen.size())
        return;
    // Out-of-range input is brought to the nearest limit, not refused: with 2 units left, 5
    // becomes 2 and -1 becomes 0.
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

std::vector<CartLine> Refunds::chosenLines() const {
    std::vector<CartLine> lines;
    for (std::size_t i = 0; i < m_chosen.size(); ++i) {
        if (m_chosen[i] <= 0)
            continue;
        CartLine line = m_original->items[i];
        line.quantity = m_chosen[i];
        lines.push_back(std::move(line));
    }
    return lines;
}

long long Refunds::refundCents() const {
    if (!m_original)
        return 0;
    // What the goods sell for now, tax included, as a basket of them would cost.
    if (m_withoutReceipt)
        return cents(Totals::of(chosenLines(), 0, m_parts.taxRate).total);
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
        const QString detail =
            m_withoutReceipt ? QStringLiteral("%1 each").arg(moneyText(m_parts.currency, unitPrice(line)))
                             : QStringLiteral("Sold %1 for %2 · %3 can come back")
                                   .arg(line.quantity)
                                   .arg(moneyText(m_parts.currency, lineAmount(line)))
                                   .arg(m_refundable[i]);
        rows.append(
            QVariantMap{{QStringLiteral("name"), QString::fromStdString(line.product.name)},
                        {QStringLiteral("sold"), line.quantity},
                        {QStringLiteral("refundable"), m_refundable[i]},
                        {QStringLiteral("chosen"), m_chosen[i]},
                        {QStringLiteral("detailText"), detail},
                        {QStringLiteral("amountText"), moneyText(m_parts.currency, lineAmount(line))}});
    }
    return rows;
}

QString Refunds::totalText() const {
    return moneyText(m_parts.currency, static_cast<double>(refundCents()) / 100.0);
}

// The same conditions are tested again in confirmTask(), which can be called without asking here
// first.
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
    receipt.paymentMethod = m_method.toUpper();
    receipt.isRefund = true;
    receipt.refundReason = m_reason.trimmed();
    if (m_withoutReceipt) {
        receipt.items = chosenLines();
        receipt.totals = Totals::of(receipt.items, 0, m_parts.taxRate);
        return receipt;
    }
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
    receipt.refundOfReceipt = original.id;
    receipt.refundOfTransaction = original.transactionId;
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
    const bool shiftSaved = m_parts.shifts.recordRefund(
        sale.transactionId, amount, units, m_method.toStdString(), staff,
        receipt.withoutReceipt() ? Shift::RefundBasis::NoReceipt : Shift::RefundBasis::Receipt);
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
        QStringLiteral("%1 refunded by %2 %3.%4")
            .arg(moneyText(m_parts.currency, static_cast<double>(amount) / 100.0), m_method,
                 receipt.withoutReceipt() ? QStringLiteral("without a receipt")
                                          : QStringLiteral("against receipt ") + receipt.refundOfReceipt,
                 accepted ? QString() : QStringLiteral(" It is kept on this terminal and will be sent.")));
    m_parts.feedback.tone(QStringLiteral("success"));
    m_original.reset();
    setProcessing(false);
    emit refunded(receipt);
}

} // namespace tillora
