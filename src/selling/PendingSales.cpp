#include "PendingSales.h"

#include "backoffice/SaleCodec.h"
#include "backoffice/TextFormats.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/PropertyAssign.h"
#include "scanning/Feedback.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace tillora {
namespace {

// An empty string falls back just as a missing one does, so a sale stored with a blank customer
// name still shows a label.
QString textOr(const std::optional<std::string>& text, const QString& fallback) {
    return text && !text->empty() ? QString::fromStdString(*text) : fallback;
}

} // namespace

// The list is flat, so a valid parent has no children. PendingSales::count() also reads this
// number, so it is the size at the last successful refresh, not a fresh read of the store.
int PendingSaleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

// A full reset rather than row inserts or removals: a sale can change while the count stays the
// same, so cached pages cannot be kept even then.
void PendingSaleListModel::reload(std::int64_t count) {
    beginResetModel();
    // Qt counts rows in int while the store counts in 64 bits. Clamping first keeps the cast from
    // wrapping: -1 becomes 0 and 3,000,000,000 becomes the largest int.
    m_count = static_cast<int>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<int>::max()));
    m_pages.clear();
    endResetModel();
}

PendingSaleListModel::Row PendingSaleListModel::rowFrom(const QueuedRecord& record) const {
    Row row;
    row.transactionId = QString::fromStdString(record.id);
    if (!record.note.empty())
        row.lastAnswer =
            QStringLiteral("Refused by the back office: %1").arg(QString::fromStdString(record.note));
    // A record that cannot be parsed still gets a row, filled with defaults. Dropping it would
    // shift the rows after it away from their place in the queue, which row() relies on.
    const QueuedSale queued = queuedSaleFromText(record.value).value_or(QueuedSale{});
    const Sale& sale = queued.sale;
    row.customer = textOr(sale.customerName, QStringLiteral("Walk-in Customer"));
    row.totalText = moneyText(m_currency, sale.total);
    row.paymentMethod = textOr(sale.paymentMethod, QStringLiteral("cash"));
    row.createdAtText =
        QLocale().toString(QDateTime::fromMSecsSinceEpoch(queued.createdAt), QLocale::ShortFormat);
    row.itemsText = QStringLiteral("%1 item(s)").arg(sale.lines.size());
    return row;
}

// Finds a row by page and offset: index 250 is page 2, offset 50, read with queueAt(200, 100). The
// pointer leads into m_pages, so use it before the next row() call or reload(), either of which
// may discard that page.
const PendingSaleListModel::Row* PendingSaleListModel::row(int index) const {
    const std::int64_t page = index / PageSize;
    auto found = m_pages.find(page);
    if (found == m_pages.end()) {
        // A failed read is not cached, so the next request for the row tries the store again.
        const auto records = m_storage.queueAt(page * PageSize, PageSize);
        if (!records)
            return nullptr;
        // A list scrolls through a few pages at once; keep those near the one read now.
        constexpr std::size_t KeptPages = 8;
        // The map is ordered by page number, so the page farthest from the new one is at one of
        // its ends. With pages 3 to 10 kept and 11 wanted, the distances are 8 and 1 and page 3
        // goes. On a tie the last page goes.
        if (m_pages.size() >= KeptPages)
            m_pages.erase(std::abs(m_pages.begin()->first - page) > std::abs(m_pages.rbegin()->first - page)
                              ? m_pages.begin()
                              : std::prev(m_pages.end()));
        std::vector<Row> rows;
        rows.reserve(records->size());
        for (const QueuedRecord& record : *records)
            rows.push_back(rowFrom(record));
        found = m_pages.emplace(page, std::move(rows)).first;
    }
    const auto within = static_cast<std::size_t>(index % PageSize);
    // A page can hold fewer rows than the count promised if the queue shrank after the last
    // reload. Such a row gives null, and data() answers with an empty value.
    return within < found->second.size() ? &found->second[within] : nullptr;
}

QVariant PendingSaleListModel::data(const QModelIndex& index, int role) const {
    // row() does not check its index against the count, so indexes out of range must be stopped
    // here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row* shown = row(index.row());
    if (!shown)
        return {};
    switch (role) {
    case TransactionIdRole:
        return shown->transactionId;
    case CustomerRole:
        return shown->customer;
    case TotalTextRole:
        return shown->totalText;
    case PaymentMethodRole:
        return shown->paymentMethod;
    case CreatedAtTextRole:
        return shown->createdAtText;
    case LastAnswerRole:
        return shown->lastAnswer;
    case ItemsTextRole:
        return shown->itemsText;
    default:
        return {};
    }
}

// QML delegates bind to these strings, so renaming one breaks them without a compile error here.
// createdAt carries the formatted text, not a timestamp.
QHash<int, QByteArray> PendingSaleListModel::roleNames() const {
    return {{TransactionIdRole, "transaction_id"}, {CustomerRole, "customer"},
            {TotalTextRole, "totalText"},          {PaymentMethodRole, "payment_method"},
            {CreatedAtTextRole, "createdAt"},      {ItemsTextRole, "itemsText"},
            {LastAnswerRole, "lastAnswer"}};
}

PendingSales::PendingSales(Parts parts, QObject* parent)
    : QObject(parent)
    , m_sender(parts.sender)
    , m_storage(parts.storage)
    , m_clock(parts.clock)
    , m_feedback(parts.feedback)
    , m_connectivity(parts.connectivity)
    , m_model(parts.storage, std::move(parts.currency), this) {
    // The watch starts here, but the queue is not read until restore() or the first tick.
    watchQueue();
}

PendingSales::~PendingSales() {
    // The timer callback captures this, so it must not outlive the object.
    m_clock.cancelTimer(m_watch);
}

// Ages move with time, and a second terminal process on the same folder changes the queue
// without telling this one: both are read again now and then.
void PendingSales::watchQueue() {
    // Each tick arms the next one, so m_watch holds the id of the latest timer, which is the one
    // the destructor has to cancel.
    m_watch = m_clock.startTimer(QueueWatchMs, [this] {
        const auto stamp = m_storage.changeStamp();
        // An unreadable stamp counts as a change: reading the queue once too often is cheaper than
        // showing an old one. Without a change, statusChanged alone makes the view derive the age
        // again.
        if (!stamp || stamp != m_seenStamp) {
            (void)refresh();
            recountRefusals();
        } else
            emit statusChanged();
        watchQueue();
    });
}

bool PendingSales::isRefused(const QueuedSale& sale) {
    return sale.sale.state == RefusedState;
}

// Refusals are counted as sales change here; the whole queue is read only at start-up and after
// another process changed it.
void PendingSales::countRefusals(bool wasRefused, bool isNowRefused) {
    // Applies the difference one edit makes: a refused sale that is removed or queued afresh gives
    // -1, a waiting one newly refused gives +1, and an unchanged standing gives 0.
    m_queueState.needAttention += (isNowRefused ? 1 : 0) - (wasRefused ? 1 : 0);
    m_queueState.needAttention = std::max<std::int64_t>(m_queueState.needAttention, 0);
}

void PendingSales::recountRefusals() {
    // Only the sales whose text holds the refused state are read whole, and confirmed so.
    const auto candidates = m_storage.queueHolding(stateAsWritten(RefusedState));
    if (!candidates)
        return;
    std::int64_t refused = 0;
    for (const QueuedRecord& record : *candidates) {
        const auto queued = queuedSaleFromText(record.value);
        if (queued && isRefused(*queued))
            ++refused;
    }
    m_queueState.needAttention = refused;
    emit statusChanged();
}

// Looks at the first queued record only. If that one cannot be parsed there is no age to show,
// even when later sales are readable.
std::optional<std::int64_t> PendingSales::oldestQueuedAt() const {
    const auto first = m_storage.queueAt(0, 1);
    if (!first || first->empty())
        return std::nullopt;
    const auto queued = queuedSaleFromText(first->front().value);
    return queued ? std::optional<std::int64_t>(queued->createdAt) : std::nullopt;
}

// Depends on the current time as well as the queue, so the text goes stale by itself; the watch
// timer's statusChanged has it read again.
QString PendingSales::waitingSummary() const {
    return queueSummaryText(m_queueState, m_clock.nowMs());
}

QString PendingSales::keptSalesNote() const {
    return keptSalesText(m_queueState);
}

bool PendingSales::waitingOverdue() const {
    return isQueueOverdue(m_queueState, m_clock.nowMs());
}

void PendingSales::setModalOpen(bool open) {
    assignProperty(this, m_modalOpen, open, &PendingSales::dialogsChanged);
}

void PendingSales::setShowSyncConfirmationModal(bool open) {
    assignProperty(this, m_showSyncConfirmation, open, &PendingSales::dialogsChanged);
}

void PendingSales::setSyncing(bool syncing) {
    // autoSyncStatus also depends on this flag but notifies through statusChanged, so that signal
    // has to follow a real change.
    if (assignProperty(this, m_isSyncing, syncing, &PendingSales::syncingChanged))
        emit statusChanged();
}

void PendingSales::setRunning(bool running) {
    assignProperty(this, m_isRunning, running, &PendingSales::syncingChanged);
}

bool PendingSales::refresh() {
    // The stamp is taken before the queue is read. A change by another process in between then
    // leaves an older stamp here, and the next tick notices it; the other order could miss it.
    m_seenStamp = m_storage.changeStamp();
    const auto size = m_storage.queueSize();
    if (size)
        m_model.reload(*size);
    if (size)
        m_queueState.waiting = *size;
    // Read even when the size could not be, in which case the rows and the waiting count stay as
    // they were and the caller gets false.
    m_queueState.oldestAtMs = oldestQueuedAt();
    emit countChanged();
    emit statusChanged();
    return size.has_value();
}

std::string PendingSales::unreadableCopyKey(const std::string& text) {
    // Named by content: the same unreadable text is kept once however often it is met.
    std::uint64_t hash = 14695981039346656037ULL;
    // Unsigned, because a plain char above 127 may be negative and would spread its sign over the
    // upper bits, giving another key on another platform.
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    // Sixteen hex digits and the terminating zero. Padding keeps the length fixed: a hash of 0xab
    // is written as 00000000000000ab.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(QueueKey) + ".unreadable-" + hex;
}

bool PendingSales::restore() {
    // Comes before refresh() so that moved sales are in the first count. A failure here does not
    // stop the start-up, since the sales already in the store's queue still need showing and
    // recovering.
    const bool adopted = adoptEarlierQueue();
    if (!refresh()) {
        tellStoreFailure(QStringLiteral("The queued sales could not be read from this terminal's storage."));
        return false;
    }
    // Has to precede recoverInFlight(), whose add_pending calls adjust this count by differences
    // and so need a correct starting value.
    recountRefusals();
    recoverInFlight();
    return adopted;
}

bool PendingSales::adoptEarlierQueue() {
    const StoredRead stored = m_storage.readChecked(QueueKey);
    if (stored.failed()) {
        tellStoreFailure(QStringLiteral("The queued sales could not be read from this terminal's storage."));
        return false;
    }
    const StoredRead storedAnswers = m_storage.readChecked(AnswersKey);
    // Neither key exists, which is the normal case once a move has been made. Answers without a
    // list still go on, so that their key is cleared.
    if (!stored.hasValue() && !storedAnswers.hasValue())
        return true;
    // The list and its answers go in one transaction: moved whole, or left where they are.
    std::vector<LocalStore::Change> changes{{QueueKey, std::nullopt}, {AnswersKey, std::nullopt}};
    std::vector<QueuedRecord> records;
    const auto earlier =
        stored.hasValue() ? earlierQueueFromText(stored.value, storedAnswers.value) : std::nullopt;
    if (earlier)
        for (const EarlierQueuedSale& sale : earlier->sales)
            records.push_back(QueuedRecord{sale.key, sale.text, sale.answer, 0});
    // The copy is made also when just some entries were skipped, and then holds the whole text,
    // including the entries that were moved.
    if (stored.hasValue() && !stored.value.empty() && (!earlier || earlier->skippedEntries)) {
        // Nobody's money vanishes with text we cannot read: it is kept aside as it was.
        changes.emplace_back(unreadableCopyKey(stored.value), stored.value);
    }
    if (m_storage.queueImport(records, changes))
        return true;
    tellStoreFailure(
        QStringLiteral("Queued sales of an earlier version could not be moved; they stay where they are."));
    return false;
}

void PendingSales::tellStoreFailure(const QString& message) {
    m_feedback.notify(QStringLiteral("error"), QStringLiteral("Storage Error"), message);
}

void PendingSales::walkQueue(const std::function<bool(const QueuedRecord&)>& visit) const {
    std::int64_t position = 0;
    while (const auto page = m_storage.queueAfter(position, RunPageSize)) {
        if (page->empty())
            return;
        for (const QueuedRecord& record : *page) {
            if (!visit(record))
                return;
            position = record.position;
        }
    }
}

std::vector<QueuedSale> PendingSales::sales() const {
    std::vector<QueuedSale> sales;
    walkQueue([&sales](const QueuedRecord& record) {
        if (auto queued = queuedSaleFromText(record.value))
            sales.push_back(std::move(*queued));
        return true;
    });
    return sales;
}

// The callback runs inside queueUpdate, and an empty result from it asks for no write. That
// happens when the read failed, the stored sale cannot be parsed, change returns false, or there
// is still no sale after it. The model is refreshed in each case.
bool PendingSales::changeSale(
    const std::string& key,
    const std::function<bool(std::optional<QueuedSale>& sale, std::string& answer)>& change) {
    bool wasRefused = false;
    bool isNowRefused = false;
    const bool landed =
        m_storage.queueUpdate(key, [&](const QueuedRead& stored) -> std::optional<LocalStore::QueueEdit> {
            // A read that failed is not a missing sale: writing now could destroy it.
            if (stored.failed())
                return std::nullopt;
            std::optional<QueuedSale> sale;
            if (stored.hasValue()) {
                sale = queuedSaleFromText(stored.record.value);
                if (!sale)
                    return std::nullopt;
            }
            // Taken before change runs, since change edits the sale in place and the earlier
            // standing would be lost.
            wasRefused = sale && isRefused(*sale);
            std::string answer = stored.record.note;
            if (!change(sale, answer) || !sale)
                return std::nullopt;
            isNowRefused = isRefused(*sale);
            return LocalStore::QueueEdit{QueuedRecord{key, queuedSaleText(*sale), answer, 0}};
        });
    if (landed)
        countRefusals(wasRefused, isNowRefused);
    (void)refresh();
    return landed;
}

bool PendingSales::removeSale(const std::string& key) {
    bool wasRefused = false;
    const bool landed =
        m_storage.queueUpdate(key, [&](const QueuedRead& stored) -> std::optional<LocalStore::QueueEdit> {
            if (stored.failed())
                return std::nullopt;
            // A record that cannot be parsed can still be removed; it was not counted as refused,
            // so the count does not move.
            const auto sale = stored.hasValue() ? queuedSaleFromText(stored.record.value) : std::nullopt;
            wasRefused = sale && isRefused(*sale);
            // An edit that carries no record takes the sale out of the queue.
            return LocalStore::QueueEdit{};
        });
    if (landed)
        countRefusals(wasRefused, false);
    (void)refresh();
    return landed;
}

bool PendingSales::add_pending(const Sale& sale, const std::string& answer) {
    const qint64 now = m_clock.nowMs();
    return changeSale(sale.transactionId, [&](std::optional<QueuedSale>& entry, std::string& lastAnswer) {
        // An empty answer keeps the one already stored, so queueing a sale again without a reply
        // does not erase what the back office said earlier.
        if (!answer.empty())
            lastAnswer = answer;
        if (!entry) {
            entry = QueuedSale{sale, now, 0, std::nullopt, std::nullopt};
            return true;
        }
        // Queued again: the sale as it is now, with what the queue has kept of it.
        std::string kept = std::move(entry->sale.otherMembers);
        // Only the sale itself is replaced: createdAt and attempts stay, so queueing again does
        // not make an old sale look new. Its state comes with it, so a refused sale queued again
        // as unresolved is no longer counted as refused.
        entry->sale = sale;
        if (sale.otherMembers.empty())
            entry->sale.otherMembers = std::move(kept);
        return true;
    });
}

// Nothing is returned only when the read failed. Callers must keep that apart from an empty list,
// which means no sale is held.
std::optional<std::vector<HeldSale>> PendingSales::readInFlight() const {
    const StoredRead stored = m_storage.readChecked(InFlightKey);
    if (stored.failed())
        return std::nullopt;
    return (stored.hasValue() ? heldSalesFromText(stored.value) : std::nullopt)
        .value_or(std::vector<HeldSale>{});
}

// Rewrites the held list and applies the journal edit through one call to the store, so a sale and
// its journal entry are handed over together.
bool PendingSales::changeInFlight(const std::function<void(std::vector<HeldSale>&)>& change,
                                  const JournalEdit& journalEdit) {
    return m_storage.updateWithJournal(
        InFlightKey,
        [&](const StoredRead& stored) -> std::optional<std::vector<LocalStore::Change>> {
            if (stored.failed())
                return std::nullopt;
            std::vector<LocalStore::Change> changes;
            // The list is read again inside the update instead of being passed in, so the change
            // applies to what is stored at that moment.
            auto read = stored.hasValue() ? heldSalesFromText(stored.value) : std::nullopt;
            std::vector<HeldSale> held;
            if (read)
                held = std::move(*read);
            else if (stored.hasValue() && !stored.value.empty())
                changes.emplace_back(std::string(InFlightKey) + ".unreadable", stored.value);
            change(held);
            // An empty list removes its key rather than storing an empty text.
            if (held.empty())
                changes.emplace_back(InFlightKey, std::nullopt);
            else
                changes.emplace_back(InFlightKey, heldSalesText(held));
            return changes;
        },
        journalEdit);
}

bool PendingSales::holdInFlight(const Sale& sale, const JournalRecord& entry) {
    return changeInFlight(
        [&](std::vector<HeldSale>& held) {
            // One entry per transaction id: holding a sale a second time replaces the first copy,
            // so recovery does not queue it twice.
            const auto same = std::find_if(held.begin(), held.end(), [&](const HeldSale& kept) {
                return kept.key == sale.transactionId;
            });
            if (same != held.end())
                same->sale = sale;
            else
                held.push_back(HeldSale{sale.transactionId, sale});
        },
        JournalEdit{entry, {}});
}

// Differs from releaseInFlight in the journal edit: this one also names the sale's transaction id
// there, while a release leaves the journal alone.
bool PendingSales::dropInFlight(const Sale& sale) {
    return changeInFlight(
        [&](std::vector<HeldSale>& held) {
            std::erase_if(held, [&](const HeldSale& kept) { return kept.key == sale.transactionId; });
        },
        JournalEdit{std::nullopt, sale.transactionId});
}

bool PendingSales::journal(const JournalRecord& entry) {
    // With no key and no change function, only the journal edit is carried out.
    return m_storage.updateWithJournal({}, {}, JournalEdit{entry, {}});
}

SaleSyncState PendingSales::syncStateOf(const std::string& transactionId) const {
    using Kind = SaleSyncState::Kind;
    // The queue is asked first because a sale is queued before it is released and can be in both
    // places for a while; the queue's answer then wins.
    const QueuedRead queued = m_storage.queueRead(transactionId);
    if (queued.failed())
        return {Kind::Unknown, {}};
    if (queued.hasValue()) {
        const auto sale = queuedSaleFromText(queued.record.value);
        if (sale && isRefused(*sale))
            return {Kind::Refused, queued.record.note};
        return {Kind::Waiting, {}};
    }
    const auto held = readInFlight();
    if (!held)
        return {Kind::Unknown, {}};
    const bool sending = std::any_of(held->begin(), held->end(),
                                     [&](const HeldSale& entry) { return entry.key == transactionId; });
    // Accepted is concluded from absence: the id is neither queued nor held. An id this terminal
    // has never stored gives the same answer.
    return {sending ? Kind::Sending : Kind::Accepted, {}};
}

void PendingSales::releaseInFlight(const Sale& sale) {
    // A release that fails leaves the sale held: the next start queues it again, and the back
    // office answers a sale it already holds as already processed.
    (void)changeInFlight([&](std::vector<HeldSale>& held) {
        std::erase_if(held, [&](const HeldSale& entry) { return entry.key == sale.transactionId; });
    });
}

void PendingSales::recoverInFlight() {
    // Whether the back office got these is unknown; the next run posts them again and a sale it
    // already holds is answered as already processed.
    const auto held = readInFlight();
    if (!held)
        return;
    for (HeldSale entry : *held) {
        // Recovery replaces the state the sale was held with, so it joins the queue as waiting and
        // not as refused.
        entry.sale.state = "unresolved";
        // Queue first, release after. If queueing fails the sale stays held for the next start;
        // the reverse order could lose it between the two writes.
        if (add_pending(entry.sale))
            releaseInFlight(entry.sale);
    }
}

// The position a run must not go past. Nothing means the store could not be read, while 0 means
// the queue is empty, also when it was emptied between the two reads here.
std::optional<std::int64_t> PendingSales::lastQueuedPosition() const {
    const auto size = m_storage.queueSize();
    if (!size)
        return std::nullopt;
    if (*size == 0)
        return 0;
    const auto last = m_storage.queueAt(*size - 1, 1);
    if (!last)
        return std::nullopt;
    return last->empty() ? 0 : last->back().position;
}

// A catalogue fetch counts these twice on the window's thread: each sale's text is followed for
// its lines alone, not decoded whole.
QueuedSaleUnits PendingSales::queuedUnits() const {
    QueuedSaleUnits units;
    walkQueue([&units](const QueuedRecord& record) {
        if (const auto sale = queuedSaleUnitsFromText(record.value)) {
            std::vector<SoldUnits>& taken = units[sale->transactionId];
            for (const auto& [productId, quantity] : sale->productQuantities)
                taken.push_back({productId, quantity});
        }
        return true;
    });
    return units;
}

bool PendingSales::hasSalesToSend() const {
    // Signed out, every post would be refused and marked so: the sales wait for a session.
    if (!m_connectivity.hasSession())
        return false;
    bool found = false;
    walkQueue([&found](const QueuedRecord& record) {
        const auto queued = queuedSaleFromText(record.value);
        found = queued && queued->sale.state != "failed";
        return !found;
    });
    return found;
}

QCoro::Task<> PendingSales::sync_pending_sales(bool refusedToo) {
    // One run at a time. A second one would walk the same records and post the sales again while
    // the first still waits for its answers.
    if (m_isRunning)
        co_return;
    const auto self = m_lifetime.watch();
    const ScopedFlag running(self, [this](bool value) { setRunning(value); });
    // Sales queued while the run waits (here or by another terminal on this store) are left for
    // the next run, after the ones this run walks.
    const auto last = lastQueuedPosition();
    if (!last)
        co_return;
    std::int64_t walked = 0;
    bool stopped = false;
    while (!stopped) {
        const auto page = m_storage.queueAfter(walked, RunPageSize);
        if (!page || page->empty())
            co_return;
        for (const QueuedRecord& record : *page) {
            // With last at 120, a sale queued at 121 while an earlier one is being posted ends the
            // run here and waits for the next.
            if (record.position > *last)
                co_return;
            // Moved on before the sale is parsed or skipped. Otherwise a page of skipped records
            // would be read again without end.
            walked = record.position;
            auto entry = queuedSaleFromText(record.value);
            if (!entry || (!refusedToo && entry->sale.state == "failed"))
                continue;
            // These two change the local copy only; they reach the store through changeSale once
            // the outcome is known. A process stopped during the post leaves the stored attempts
            // as they were.
            entry->attempts += 1;
            entry->lastAttemptAt = m_clock.nowMs();
            const SendOutcome outcome = co_await m_sender.send_sale(*entry);
            // Closed mid-run: what was not written stays queued, and a sale posted again is
            // answered as already processed.
            if (!self.alive())
                co_return;
            // Each answer is kept as it comes: a run cut short never posts an accepted sale again.
            // A write that fails leaves the sale queued, and posting it again is answered as
            // already processed.
            if (outcome.state == "fresh" || outcome.alreadyProcessed()) {
                (void)removeSale(record.id);
                continue;
            }
            std::optional<std::string> state;
            std::optional<int> errorStatus;
            std::optional<std::string> refusal;
            // This status says nothing about the sale itself, so its state is left alone. The
            // attempt is still recorded and the run ends, leaving the remaining sales unposted.
            if (outcome.status == 419) {
                stopped = true;
            } else if (outcome.state == "unresolved") {
                // The outcome is unknown, so the run stops here instead of posting the rest into
                // the same trouble.
                state = "unresolved";
                stopped = true;
            } else if (outcome.state == "pending") {
                // The sale stays waiting and the run goes on to the next one.
                state = "pending";
            } else {
                // Every other outcome is a refusal. Its status and answer are kept for the
                // cashier, and the run goes on, so one refused sale does not hold up those behind
                // it.
                state = "failed";
                errorStatus = outcome.status;
                refusal = outcome.answerText();
            }
            // Written over the sale as it is now; one taken out meanwhile stays out.
            (void)changeSale(record.id, [&](std::optional<QueuedSale>& sale, std::string& answer) {
                if (!sale)
                    return false;
                sale->attempts = entry->attempts;
                sale->lastAttemptAt = entry->lastAttemptAt;
                if (state)
                    sale->sale.state = *state;
                if (errorStatus)
                    sale->errorStatus = errorStatus;
                if (refusal)
                    answer = *refusal;
                return true;
            });
            // Leaves the page loop after the outcome has been written; the outer loop then sees
            // the same flag and ends the run.
            if (stopped)
                break;
        }
    }
}

// Sends nothing itself. It opens the confirmation, and confirmAutoSync() starts the run.
void PendingSales::manualSyncTrigger() {
    if (!m_connectivity.isOnline()) {
        m_feedback.notify(QStringLiteral("warning"), QStringLiteral("Offline Mode"),
                          QStringLiteral("You must be connected to the internet to sync."));
        return;
    }
    if (count() == 0) {
        m_feedback.notify(QStringLiteral("info"), QStringLiteral("Already Synced"),
                          QStringLiteral("No pending sales to sync."));
        return;
    }
    setShowSyncConfirmationModal(true);
}

// QML calls this and does not wait. The task runs on after its handle is dropped, which is why it
// watches the object's lifetime itself.
void PendingSales::confirmAutoSync() {
    (void)confirmAutoSyncTask();
}

QCoro::Task<> PendingSales::confirmAutoSyncTask() {
    setShowSyncConfirmationModal(false);
    setSyncing(true);
    const auto self = m_lifetime.watch();
    // Refused sales are posted again here, as the default argument asks. They also stay in
    // count(): of three sales, two accepted and one refused again ends as incomplete with 1 still
    // waiting.
    co_await sync_pending_sales();
    if (!self.alive())
        co_return;
    setSyncing(false);
    // Completion is claimed only for an empty queue: a run that left sales behind says so.
    if (count() > 0) {
        m_feedback.notify(QStringLiteral("warning"), QStringLiteral("Sync Incomplete"),
                          QStringLiteral("%1 sale(s) are still waiting to sync.").arg(count()));
        co_return;
    }
    m_feedback.notify(QStringLiteral("success"), QStringLiteral("Sync Complete"),
                      QStringLiteral("Pending sales successfully synced to backend."));
}

void PendingSales::handleConnectionRestored() {
    // Sent before the early return, because the status line changes from Offline even when nothing
    // is queued.
    emit statusChanged();
    if (count() == 0)
        return;
    // The queue worker sends them once the link has settled.
    m_feedback.notify(QStringLiteral("info"), QStringLiteral("Connected!"),
                      QStringLiteral("%1 sale(s) ready to sync...").arg(count()));
}

// The first match wins: a run in progress hides being offline, and being offline hides the number
// waiting. Refused sales are part of that number, so Synced needs an empty queue.
QString PendingSales::getAutoSyncStatus() const {
    if (m_isSyncing)
        return QStringLiteral("Syncing...");
    if (!m_connectivity.isOnline())
        return QStringLiteral("Offline");
    if (count() > 0)
        return QStringLiteral("%1 pending").arg(count());
    return QStringLiteral("Synced");
}

} // namespace tillora
