/*
 * Checks what the cashier types, passes it to ShiftBook, and reports the outcome by notice, tone
 * and printed paper. Input that is refused returns false before anything is recorded. A failed
 * save only brings a warning when a shift is opened or cash is moved, but it stops a close. The
 * figures for the screen are computed on demand from the book, whose changed signal is passed on
 * so that bound properties are read again.
 */
#include "ShiftDesk.h"

#include "CounterDevices.h"
#include "ReceiptHeader.h"
#include "SessionView.h"
#include "ShiftBook.h"
#include "ShiftReport.h"
#include "TypedAmount.h"
#include "WaitingSalesSource.h"
#include "platform/Clock.h"
#include "platform/PropertyAssign.h"
#include "scanning/Feedback.h"

namespace tillora {

// Apart from the currency, the parts are held by reference, so they must outlive the desk.
ShiftDesk::ShiftDesk(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts)) {
    connect(&m_parts.book, &ShiftBook::changed, this, &ShiftDesk::changed);
    // canClose and countDifferenceText notify through countChanged but also depend on the open
    // shift, so a sale must refresh them even when the typed count stays the same.
    connect(&m_parts.book, &ShiftBook::changed, this, &ShiftDesk::countChanged);
}

QVariantMap ShiftDesk::summary() const {
    const auto& current = m_parts.book.current();
    // With no shift open, the figures of an empty Shift are returned instead of an empty map.
    return shiftFigures(current ? *current : Shift{}, m_parts.currency);
}

bool ShiftDesk::isOpen() const {
    return m_parts.book.current().has_value();
}

bool ShiftDesk::awaitingFloat() const {
    return m_parts.book.awaitingFloat();
}

QString ShiftDesk::waitingText() const {
    // Qualified because the member of the same name hides the free function.
    return tillora::waitingText(m_parts.waiting.waitingSales());
}

void ShiftDesk::setCountedText(const QString& text) {
    assignProperty(this, m_countedText, text, &ShiftDesk::countChanged);
}

QString ShiftDesk::countDifferenceText() const {
    const auto counted = readAmount(m_countedText);
    const auto& current = m_parts.book.current();
    if (!counted || !current)
        return {};
    // Counted minus expected: 14850 counted against 15000 expected gives -150, a drawer short by
    // 150 cents.
    return differenceText(m_parts.currency, *counted - current->expectedCash());
}

bool ShiftDesk::canClose() const {
    return isOpen() && readAmount(m_countedText).has_value();
}

QVariantList ShiftDesk::history() const {
    QVariantList shifts;
    for (const Shift& shift : m_parts.book.history().value_or(std::vector<Shift>{}))
        shifts.append(shiftFigures(shift, m_parts.currency));
    return shifts;
}

// The name goes into the shift's records, so a missing cashier or an empty name gets a general
// word instead of a blank.
std::string ShiftDesk::staff() const {
    const auto cashier = m_parts.session.cashier();
    return cashier && !cashier->name.empty() ? cashier->name : std::string("Cashier");
}

std::optional<Cents> ShiftDesk::readAmount(const QString& text) const {
    return typedAmount(text.toStdString(), MaxAmount);
}

void ShiftDesk::refuse(const QString& title, const QString& message) {
    m_parts.feedback.notify(QStringLiteral("error"), title, message);
    m_parts.feedback.tone(QStringLiteral("error"));
}

QString ShiftDesk::storeName() const {
    return m_parts.header.receiptHeader().title;
}

// A warning and not a refusal: both callers carry on and return true, since the shift or the cash
// movement has already taken place.
void ShiftDesk::tellStorageFailed() {
    m_parts.feedback.notify(
        QStringLiteral("warning"), QStringLiteral("Saved Without Local Records"),
        QStringLiteral("This terminal could not save its shift totals. Check the storage."));
}

bool ShiftDesk::openShift(const QString& floatText) {
    if (!m_parts.session.sessionIsOpen())
        return false;
    if (floatText.trimmed().isEmpty() && m_floatRequired) {
        refuse(QStringLiteral("Opening Float Needed"),
               QStringLiteral("Count the cash in the drawer and type it to open the shift."));
        return false;
    }
    // Blank text means a float of 0, but text that is present and cannot be read is refused and
    // never taken as 0.
    const auto amount = floatText.trimmed().isEmpty() ? std::optional<Cents>(0) : readAmount(floatText);
    if (!amount) {
        refuse(QStringLiteral("Amount Not Read"),
               QStringLiteral("Type the amount in digits, with a dot before the cents."));
        return false;
    }
    // The result stays true when another terminal had already opened the shift; the float typed
    // here is then not used.
    if (!m_parts.book.open(*amount, staff()))
        tellStorageFailed();
    return true;
}

bool ShiftDesk::moveCash(bool intoDrawer, const QString& amountText, const QString& reason) {
    if (!m_parts.session.sessionIsOpen())
        return false;
    const auto amount = readAmount(amountText);
    // The direction is held by the movement's kind, so the amount itself must be above 0.
    if (!amount || *amount <= 0) {
        refuse(QStringLiteral("Amount Not Read"),
               QStringLiteral("Type the amount in digits, with a dot before the cents."));
        return false;
    }
    if (reason.trimmed().isEmpty()) {
        refuse(QStringLiteral("Reason Needed"),
               QStringLiteral("Say why the cash goes %1 the drawer.")
                   .arg(intoDrawer ? QStringLiteral("into") : QStringLiteral("out of")));
        return false;
    }
    CashMovement movement{intoDrawer ? CashMovement::Kind::In : CashMovement::Kind::Out, *amount,
                          reason.trimmed().toStdString(), staff(), m_parts.clock.nowMs()};
    // Recorded before the drawer opens: the money moves whether or not the drawer's kick arrives.
    if (!m_parts.book.recordMovement(movement))
        tellStorageFailed();
    m_parts.feedback.notify(
        QStringLiteral("info"), intoDrawer ? QStringLiteral("Cash In") : QStringLiteral("Cash Out"),
        QStringLiteral("%1 %2 the drawer: %3")
            .arg(centsText(m_parts.currency, *amount),
                 intoDrawer ? QStringLiteral("into") : QStringLiteral("out of"), reason.trimmed()));
    (void)openDrawerAndPrint(std::move(movement));
    return true;
}

// The movement is taken by value so that it lives in the coroutine while the drawer is awaited; a
// reference could outlast the caller's copy.
QCoro::Task<> ShiftDesk::openDrawerAndPrint(CashMovement movement) {
    // Taken before the wait because the desk may be destroyed during it. No member may be used
    // afterwards until alive() has been checked. The drawer's result is ignored, so the slip
    // prints even if the drawer did not open.
    const auto self = m_lifetime.watch();
    (void)co_await m_parts.devices.openDrawer();
    if (!self.alive())
        co_return;
    m_parts.devices.printDocument(cashSlipDocument(movement, storeName(), m_parts.currency));
}

bool ShiftDesk::closeShift() {
    if (!m_parts.session.sessionIsOpen() || !isOpen())
        return false;
    const auto counted = readAmount(m_countedText);
    if (!counted) {
        refuse(QStringLiteral("Amount Not Read"),
               QStringLiteral("Type the counted cash in digits, with a dot before the cents."));
        return false;
    }
    // The returned shift is kept for the notice and the Z report, because the book has no current
    // shift once the close succeeds.
    const auto closed = m_parts.book.close(*counted, staff());
    if (!closed) {
        refuse(QStringLiteral("Shift Not Closed"),
               QStringLiteral("This terminal could not save the close, so the shift stays open. Check "
                              "the storage and close again."));
        return false;
    }
    // Cleared only after a stored close, so a refused one leaves the typed count in place for
    // another try.
    setCountedText({});
    // The book's changed signal does not cover the history list, so its refresh is announced here.
    emit historyChanged();
    m_parts.feedback.notify(QStringLiteral("success"), QStringLiteral("Shift Closed"),
                            QStringLiteral("Counted %1: %2. The Z report is printing.")
                                .arg(centsText(m_parts.currency, *counted),
                                     differenceText(m_parts.currency, closed->difference())));
    m_parts.devices.printDocument(
        shiftReportDocument(*closed, storeName(), m_parts.currency, m_parts.waiting.waitingSales()));
    // Sent last, so that the report is already handed to the printer when listeners lock the lane.
    emit shiftClosed();
    return true;
}

bool ShiftDesk::countReprint() {
    const bool counted = m_parts.book.recordReprint(staff());
    emit changed();
    return counted;
}

// With no shift stored, the book opens one without a float to hold the event, and awaitingFloat()
// then turns false.
bool ShiftDesk::countNoSale() {
    return m_parts.book.recordNoSale(staff());
}

// Reads the shift without changing it, so it can be printed at any time; with none open the report
// shows an empty shift.
void ShiftDesk::printXReport() {
    const auto& current = m_parts.book.current();
    m_parts.devices.printDocument(shiftReportDocument(current ? *current : Shift{}, storeName(),
                                                      m_parts.currency, m_parts.waiting.waitingSales()));
}

// Looks the shift up in the stored history by its id. An id that is not found, or a history that
// cannot be read, prints nothing.
void ShiftDesk::reprint(const QString& shiftId) {
    for (const Shift& shift : m_parts.book.history().value_or(std::vector<Shift>{}))
        if (QString::fromStdString(shift.id) == shiftId) {
            // No waiting sales are passed: the present ones describe the lane now, not at the time
            // of that close.
            m_parts.devices.printDocument(shiftReportDocument(shift, storeName(), m_parts.currency, {}));
            return;
        }
}

} // namespace tillora
