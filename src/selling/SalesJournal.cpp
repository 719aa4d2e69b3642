#include "SalesJournal.h"

#include "JournalSearch.h"
#include "StoreCodec.h"
#include "backoffice/TextFormats.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace tillora {

// The list is flat: a valid parent is a row, and rows have no children.
int JournalListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

QHash<int, QByteArray> JournalListModel::roleNames() const {
    return {{ReceiptNumberRole, "receiptNumber"},
            {TransactionIdRole, "transactionId"},
            {TimeTextRole, "timeText"},
            {TotalTextRole, "totalText"},
            {MethodRole, "method"},
            {CashierRole, "cashier"},
            {StateTextRole, "stateText"}};
}

void JournalListModel::reset(std::vector<JournalRecord> records) {
    beginResetModel();
    m_records = std::move(records);
    // One empty slot per record, so m_shown always has the length of m_records and shown() can
    // index both by the same row. Emptying the slots also makes the sync states be asked for
    // again.
    m_shown.assign(m_records.size(), std::nullopt);
    endResetModel();
}

const JournalRecord* JournalListModel::record(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &m_records[static_cast<std::size_t>(row)];
}

// Fills the row's slot on first use and returns it afterwards. The row is not checked here: data()
// does so through record() first. A state text therefore stays as first read until the next
// reset(), even if the sale is accepted meanwhile.
const JournalListModel::Shown& JournalListModel::shown(int row) const {
    auto& slot = m_shown[static_cast<std::size_t>(row)];
    if (!slot) {
        const JournalRecord& record = m_records[static_cast<std::size_t>(row)];
        const auto entry = journalEntryFromText(record.value);
        Shown made;
        made.timeText =
            QLocale().toString(QDateTime::fromMSecsSinceEpoch(record.atMs).time(), QLocale::ShortFormat);
        // A record whose text cannot be decoded still gets its row, with time and state but an
        // empty method and cashier.
        made.method = entry ? entry->receipt.paymentMethod : QString();
        made.cashier = entry ? entry->receipt.cashier : QString();
        made.stateText = SalesJournal::stateText(m_states.syncStateOf(record.transactionId));
        slot = std::move(made);
    }
    return *slot;
}

QVariant JournalListModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which record() returns null, so it ends in an empty
    // variant.
    const JournalRecord* found = record(index.row());
    if (!found)
        return {};
    switch (role) {
    case ReceiptNumberRole:
        return QString::fromStdString(found->receiptNumber);
    case TransactionIdRole:
        return QString::fromStdString(found->transactionId);
    case TotalTextRole:
        // Cents to currency units: 1250 is passed on as 12.5.
        return moneyText(m_currency, static_cast<double>(found->totalCents) / 100.0);
    case TimeTextRole:
        return shown(index.row()).timeText;
    case MethodRole:
        return shown(index.row()).method;
    case CashierRole:
        return shown(index.row()).cashier;
    case StateTextRole:
        return shown(index.row()).stateText;
    default:
        return {};
    }
}

// m_model is built from m_parts, so m_parts has to stay declared before it in the class. The
// states and storage are held by reference and must outlive the journal.
SalesJournal::SalesJournal(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_model(m_parts.states, m_parts.currency) {}

QString SalesJournal::stateText(const SaleSyncState& state) {
    using Kind = SaleSyncState::Kind;
    switch (state.kind) {
    case Kind::Accepted:
        return QStringLiteral("Accepted");
    case Kind::Sending:
        return QStringLiteral("Sending");
    case Kind::Waiting:
        return QStringLiteral("Waiting to sync");
    case Kind::Refused:
        return state.answer.empty() ? QStringLiteral("Refused")
                                    : QStringLiteral("Refused: %1").arg(QString::fromStdString(state.answer));
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("Not known (storage could not be read)");
}

void SalesJournal::setOpen(bool open) {
    if (m_open == open)
        return;
    m_open = open;
    if (open) {
        // Cleared directly rather than through setSearchText(), so that opening reads the store
        // once. Each opening thus starts from the list without a search.
        m_searchText.clear();
        refresh();
    } else {
        // Nothing of the journal is held while it is closed.
        m_model.reset({});
        clearSelection();
    }
    emit openChanged();
}

void SalesJournal::setSearchText(const QString& text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    refresh();
}

std::optional<std::vector<JournalRecord>> SalesJournal::find() const {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_parts.clock.nowMs());
    const JournalDay today{now.date().startOfDay().toMSecsSinceEpoch(),
                           now.date().addDays(1).startOfDay().toMSecsSinceEpoch()};
    std::vector<JournalRecord> found;
    for (const JournalQuery& query : journalQueries(m_searchText, today, m_parts.lanePrefix, ShownAtMost)) {
        const auto records = m_parts.storage.journalFind(query);
        if (!records)
            return std::nullopt;
        for (const JournalRecord& record : *records)
            if (std::none_of(found.begin(), found.end(), [&](const JournalRecord& kept) {
                    return kept.transactionId == record.transactionId;
                }))
                found.push_back(record);
    }
    std::sort(found.begin(), found.end(), newerInJournal);
    if (found.size() > static_cast<std::size_t>(ShownAtMost))
        found.resize(static_cast<std::size_t>(ShownAtMost));
    return found;
}

void SalesJournal::refresh() {
    const auto found = find();
    clearSelection();
    if (!found) {
        m_model.reset({});
        m_statusText = QStringLiteral("The journal could not be read from this terminal's storage.");
    } else {
        const auto count = static_cast<std::int64_t>(found->size());
        m_model.reset(*found);
        // Exactly 200 rows also count as a full list, since after the cut in find() it cannot be
        // told whether there were more.
        if (count == 0)
            m_statusText = m_searchText.trimmed().isEmpty()
                               ? QStringLiteral("No sales today yet.")
                               : QStringLiteral("No sale matches \"%1\".").arg(m_searchText.trimmed());
        else if (count >= ShownAtMost)
            m_statusText = QStringLiteral("The newest %1 shown: search to narrow.").arg(ShownAtMost);
        else
            m_statusText = m_searchText.trimmed().isEmpty() ? QStringLiteral("%1 sale(s) today").arg(count)
                                                            : QStringLiteral("%1 sale(s) found").arg(count);
    }
    emit listChanged();
}

// A row out of range or a record that cannot be decoded leaves the present selection as it was.
// The state is asked for afresh, so it can be newer than the one in the row.
void SalesJournal::select(int row) {
    const JournalRecord* record = m_model.record(row);
    const auto entry = record ? journalEntryFromText(record->value) : std::nullopt;
    if (!entry)
        return;
    m_selected = entry->receipt;
    m_selectedState = m_parts.states.syncStateOf(record->transactionId);
    emit selectionChanged();
}

void SalesJournal::showReceipt(const Receipt& receipt) {
    m_selected = receipt;
    m_selectedState = m_parts.states.syncStateOf(receipt.transactionId.toStdString());
    emit selectionChanged();
}

// Silent when nothing is selected, so a refresh without an open receipt sends no selection signal.
void SalesJournal::clearSelection() {
    if (!m_selected)
        return;
    m_selected.reset();
    emit selectionChanged();
}

QVariant SalesJournal::selectedReceiptVariant() const {
    return m_selected ? QVariant(m_selected->toVariant(m_parts.currency)) : QVariant();
}

QString SalesJournal::selectedStateText() const {
    return m_selected ? stateText(m_selectedState) : QString();
}

// Counts the 90 days back from the earlier of the clock and the newest sale. With the newest sale
// on day 100 and a clock showing day 1000, the limit is day 10, not day 910. An empty or
// unreadable journal is left untouched.
void SalesJournal::prune() {
    JournalQuery newestQuery;
    newestQuery.limit = 1;
    const auto newest = m_parts.storage.journalFind(newestQuery);
    if (!newest || newest->empty())
        return;
    const std::int64_t reference = std::min<std::int64_t>(m_parts.clock.nowMs(), newest->front().atMs);
    (void)m_parts.storage.journalPrune(reference - KeptForMs);
}

} // namespace tillora
