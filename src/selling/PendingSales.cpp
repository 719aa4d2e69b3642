#include "PendingSales.h"

#include "backoffice/JsonVariant.h"
#include "backoffice/TextFormats.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/PropertyAssign.h"
#include "scanning/Feedback.h"

#include <QDateTime>
#include <QLocale>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

namespace tillora {
namespace {

// Transaction ids compare as text.
std::string transactionKey(const Json& sale) {
    const auto id = sale.is_object() ? sale.find("transaction_id") : sale.end();
    if (!sale.is_object() || id == sale.end())
        return {};
    return id->is_string() ? id->get<std::string>() : dumpJson(*id);
}

double numberOr(const Json& record, const char* key, double fallback) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

QString textOr(const Json& record, const char* key, const QString& fallback) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() && !it->get<std::string>().empty()
               ? QString::fromStdString(it->get<std::string>())
               : fallback;
}

} // namespace

int PendingSaleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_sales.size());
}

QVariant PendingSaleListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Json& sale = m_sales[static_cast<std::size_t>(index.row())];
    if (!sale.is_object())
        return {};
    switch (role) {
    case TransactionIdRole:
        return QString::fromStdString(transactionKey(sale));
    case CustomerRole:
        return textOr(sale, "customer_name", QStringLiteral("Walk-in Customer"));
    case TotalTextRole:
        return moneyText(m_currency, numberOr(sale, "total", 0));
    case PaymentMethodRole:
        return textOr(sale, "payment_method", QStringLiteral("cash"));
    case CreatedAtTextRole:
        return QLocale().toString(
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(numberOr(sale, "created_at", 0))),
            QLocale::ShortFormat);
    case LastAnswerRole: {
        const auto answer = m_answers.find(transactionKey(sale));
        return answer != m_answers.end() && answer->is_string()
                   ? QStringLiteral("Refused by the back office: %1")
                         .arg(QString::fromStdString(answer->get<std::string>()))
                   : QString();
    }
    case ItemsTextRole: {
        const auto products = sale.find("products");
        const std::size_t items = products != sale.end() && products->is_array() ? products->size() : 0;
        return QStringLiteral("%1 item(s)").arg(items);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingSaleListModel::roleNames() const {
    return {{TransactionIdRole, "transaction_id"}, {CustomerRole, "customer"},
            {TotalTextRole, "totalText"},          {PaymentMethodRole, "payment_method"},
            {CreatedAtTextRole, "createdAt"},      {ItemsTextRole, "itemsText"},
            {LastAnswerRole, "lastAnswer"}};
}

void PendingSaleListModel::setAnswers(Json answers) {
    m_answers = answers.is_object() ? std::move(answers) : Json::object();
    if (!m_sales.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {LastAnswerRole});
}

void PendingSaleListModel::replaceAll(std::vector<Json> sales) {
    beginResetModel();
    m_sales = std::move(sales);
    endResetModel();
}

PendingSales::PendingSales(Parts parts, QObject* parent)
    : QObject(parent)
    , m_sender(parts.sender)
    , m_storage(parts.storage)
    , m_clock(parts.clock)
    , m_feedback(parts.feedback)
    , m_connectivity(parts.connectivity)
    , m_model(std::move(parts.currency), this) {}

void PendingSales::setModalOpen(bool open) {
    assignProperty(this, m_modalOpen, open, &PendingSales::dialogsChanged);
}

void PendingSales::setShowSyncConfirmationModal(bool open) {
    assignProperty(this, m_showSyncConfirmation, open, &PendingSales::dialogsChanged);
}

void PendingSales::setSyncing(bool syncing) {
    if (assignProperty(this, m_isSyncing, syncing, &PendingSales::syncingChanged))
        emit statusChanged();
}

void PendingSales::setRunning(bool running) {
    assignProperty(this, m_isRunning, running, &PendingSales::syncingChanged);
}

void PendingSales::mirror(std::vector<Json> queue) {
    m_model.replaceAll(std::move(queue));
    emit countChanged();
    emit statusChanged();
}

void PendingSales::restoreFromStoredText(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return;
    std::vector<Json> sales;
    if (const auto parsed = parseJson(*text); parsed && parsed->is_array())
        for (const auto& entry : *parsed)
            sales.push_back(entry);
    mirror(std::move(sales));
}

std::string PendingSales::unreadableCopyKey(const std::string& text) {
    // Named by content: the same unreadable text is kept once however often it is met.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(QueueKey) + ".unreadable-" + hex;
}

bool PendingSales::restore() {
    const StoredRead stored = m_storage.readChecked(QueueKey);
    if (stored.failed()) {
        tellStoreFailure(QStringLiteral("The queued sales could not be read from this terminal's storage."));
        return false;
    }
    restoreFromStoredText(stored.optional());
    if (const auto answers = m_storage.read(AnswersKey))
        m_model.setAnswers(parseJson(*answers).value_or(Json::object()));
    bool kept = true;
    if (stored.hasValue() && !stored.value.empty()) {
        const auto parsed = parseJson(stored.value);
        if (!parsed || !parsed->is_array())
            kept = keepUnreadableCopy(stored.value);
    }
    recoverInFlight();
    return kept;
}

bool PendingSales::keepUnreadableCopy(const std::string& text) {
    // The queue would overwrite this text at its next write: keep the unreadable sales aside so
    // that nobody's money vanishes with it.
    if (m_storage.write(unreadableCopyKey(text), text))
        return true;
    tellStoreFailure(QStringLiteral("Unreadable queued sales could not be kept aside."));
    return false;
}

void PendingSales::tellStoreFailure(const QString& message) {
    m_feedback.notify(QStringLiteral("error"), QStringLiteral("Storage Error"), message);
}

std::optional<std::vector<Json>> PendingSales::readQueue() const {
    const StoredRead stored = m_storage.readChecked(QueueKey);
    if (stored.failed())
        return std::nullopt;
    return queueFrom(stored);
}

std::optional<std::vector<Json>> PendingSales::queueFrom(const StoredRead& stored) {
    std::vector<Json> queue;
    if (!stored.hasValue() || stored.value.empty())
        return queue;
    const auto parsed = parseJson(stored.value);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    for (const auto& entry : *parsed)
        queue.push_back(entry);
    return queue;
}

std::string PendingSales::queueText(const std::vector<Json>& queue) {
    Json list = Json::array();
    for (const auto& entry : queue)
        list.push_back(entry);
    return dumpJson(list);
}

bool PendingSales::changeQueue(const std::function<void(std::vector<Json>&, Json& answers)>& change) {
    std::vector<Json> written;
    Json writtenAnswers;
    const bool landed = m_storage.update(
        QueueKey, [&](const StoredRead& stored) -> std::optional<std::vector<LocalStore::Change>> {
            // A read that failed is not an empty queue: writing now would destroy the sales in it.
            if (stored.failed())
                return std::nullopt;
            std::vector<LocalStore::Change> changes;
            auto queue = queueFrom(stored);
            if (!queue) {
                changes.emplace_back(unreadableCopyKey(stored.value), stored.value);
                queue.emplace();
            }
            // Read inside the same lock; answers that cannot be read start again from none.
            const StoredRead storedAnswers = m_storage.readChecked(AnswersKey);
            auto answers = storedAnswers.hasValue() ? parseJson(storedAnswers.value) : std::nullopt;
            Json kept = answers && answers->is_object() ? std::move(*answers) : Json::object();
            change(*queue, kept);
            // Only sales still queued keep an answer.
            Json pruned = Json::object();
            for (const Json& entry : *queue)
                if (const auto it = kept.find(transactionKey(entry)); it != kept.end())
                    pruned[it.key()] = *it;
            changes.emplace_back(QueueKey, queueText(*queue));
            if (!pruned.empty() || storedAnswers.hasValue())
                changes.emplace_back(
                    AnswersKey, pruned.empty() ? std::nullopt : std::optional<std::string>(dumpJson(pruned)));
            written = std::move(*queue);
            writtenAnswers = std::move(pruned);
            return changes;
        });
    if (landed) {
        m_model.setAnswers(std::move(writtenAnswers));
        mirror(std::move(written));
    }
    return landed;
}

bool PendingSales::add_pending(const Json& sale, const std::string& answer) {
    const std::string key = transactionKey(sale);
    const qint64 now = m_clock.nowMs();
    return changeQueue([&](std::vector<Json>& queue, Json& answers) {
        if (!answer.empty())
            answers[key] = answer;
        auto existing = std::find_if(queue.begin(), queue.end(),
                                     [&key](const Json& entry) { return transactionKey(entry) == key; });
        if (existing != queue.end()) {
            for (const auto& [member, value] : sale.items())
                (*existing)[member] = value;
            return;
        }
        Json entry = sale;
        entry["created_at"] = now;
        entry["attempts"] = 0;
        entry["last_attempt_at"] = nullptr;
        queue.push_back(std::move(entry));
    });
}

std::optional<Json> PendingSales::readInFlight() const {
    const StoredRead stored = m_storage.readChecked(InFlightKey);
    if (stored.failed())
        return std::nullopt;
    auto parsed = stored.hasValue() ? parseJson(stored.value) : std::nullopt;
    return parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
}

bool PendingSales::changeInFlight(const std::function<void(Json&)>& change) {
    return m_storage.update(
        InFlightKey, [&](const StoredRead& stored) -> std::optional<std::vector<LocalStore::Change>> {
            if (stored.failed())
                return std::nullopt;
            std::vector<LocalStore::Change> changes;
            auto parsed = stored.hasValue() ? parseJson(stored.value) : std::nullopt;
            Json held = Json::object();
            if (parsed && parsed->is_object())
                held = std::move(*parsed);
            else if (stored.hasValue() && !stored.value.empty())
                changes.emplace_back(std::string(InFlightKey) + ".unreadable", stored.value);
            change(held);
            if (held.empty())
                changes.emplace_back(InFlightKey, std::nullopt);
            else
                changes.emplace_back(InFlightKey, dumpJson(held));
            return changes;
        });
}

bool PendingSales::holdInFlight(const Json& sale) {
    return changeInFlight([&](Json& held) { held[transactionKey(sale)] = sale; });
}

void PendingSales::releaseInFlight(const Json& sale) {
    // A release that fails leaves the sale held: the next start queues it again, and the back
    // office answers a sale it already holds as already processed.
    (void)changeInFlight([&](Json& held) { held.erase(transactionKey(sale)); });
}

void PendingSales::recoverInFlight() {
    // Whether the back office got these is unknown; the next run posts them again and a sale it
    // already holds is answered as already processed.
    const auto held = readInFlight();
    if (!held)
        return;
    for (const auto& [key, sale] : held->items()) {
        if (!sale.is_object())
            continue;
        Json entry = sale;
        entry["state"] = "unresolved";
        if (add_pending(entry))
            releaseInFlight(entry);
    }
}

QCoro::Task<> PendingSales::sync_pending_sales() {
    if (m_isRunning)
        co_return;
    const auto self = m_lifetime.watch();
    const ScopedFlag running(self, [this](bool value) { setRunning(value); });
    const auto snapshot = readQueue();
    if (!snapshot || snapshot->empty())
        co_return;

    std::vector<Json> result;
    std::set<std::string> snapshotKeys;
    std::map<std::string, std::string> runAnswers;
    bool stopped = false;
    for (Json entry : *snapshot) {
        snapshotKeys.insert(transactionKey(entry));
        if (stopped || !entry.is_object()) {
            result.push_back(std::move(entry));
            continue;
        }
        entry["attempts"] = numberJson(numberOr(entry, "attempts", 0) + 1);
        entry["last_attempt_at"] = m_clock.nowMs();
        const SendOutcome outcome = co_await m_sender.send_sale(entry);
        // Closed mid-run: what was not written stays queued, and a sale posted again is
        // answered as already processed.
        if (!self.alive())
            co_return;
        if (outcome.state == "fresh" || outcome.alreadyProcessed())
            continue;
        if (outcome.status == 419) {
            stopped = true;
        } else if (outcome.state == "unresolved") {
            entry["state"] = "unresolved";
            stopped = true;
        } else if (outcome.state == "pending") {
            entry["state"] = "pending";
        } else {
            entry["state"] = "failed";
            entry["error_status"] = outcome.status;
            runAnswers[transactionKey(entry)] = outcome.answerText();
        }
        result.push_back(std::move(entry));
    }
    // Sales queued while the run waited (here or by another terminal on this store) stay, after
    // the run's own entries. If this write fails the accepted sales stay queued; posting them
    // again is answered as already processed.
    (void)changeQueue([&](std::vector<Json>& now, Json& answers) {
        for (const auto& [id, text] : runAnswers)
            answers[id] = text;
        for (auto& entry : now)
            if (!snapshotKeys.contains(transactionKey(entry)))
                result.push_back(std::move(entry));
        now = std::move(result);
    });
}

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

void PendingSales::confirmAutoSync() {
    (void)confirmAutoSyncTask();
}

QCoro::Task<> PendingSales::confirmAutoSyncTask() {
    setShowSyncConfirmationModal(false);
    setSyncing(true);
    const auto self = m_lifetime.watch();
    co_await sync_pending_sales();
    if (!self.alive())
        co_return;
    setSyncing(false);
    m_feedback.notify(QStringLiteral("success"), QStringLiteral("Sync Complete"),
                      QStringLiteral("Pending sales successfully synced to backend."));
}

void PendingSales::handleConnectionRestored() {
    m_connectivity.backOfficeAnswered();
    emit statusChanged();
    if (count() == 0)
        return;
    m_feedback.notify(QStringLiteral("info"), QStringLiteral("Connected!"),
                      QStringLiteral("%1 sale(s) ready to sync...").arg(count()));
    m_clock.startTimer(ReconnectDelayMs, m_lifetime.guard([this] { (void)sync_pending_sales(); }));
}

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
