#pragma once

#include "Connectivity.h"
#include "QueueAge.h"
#include "QueuedUnits.h"
#include "SaleOutbox.h"
#include "SaleQueue.h"
#include "SaleSender.h"
#include "SaleStates.h"
#include "StoreCodec.h"
#include "WaitingSalesSource.h"
#include "backoffice/Sale.h"
#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "platform/LocalStore.h"

#include <QAbstractListModel>
#include <QObject>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

class Feedback;
class LocalStore;

// Queued sales as QML rows, read from the store a page at a time as the list shows them: a long
// queue costs what is on screen, not what is stored.
class PendingSaleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TransactionIdRole = Qt::UserRole + 1,
        CustomerRole,
        TotalTextRole,
        PaymentMethodRole,
        CreatedAtTextRole,
        ItemsTextRole,
        LastAnswerRole,
    };
    static constexpr std::int64_t PageSize = 100;

    PendingSaleListModel(const LocalStore& storage, QString currency, QObject* parent = nullptr)
        : QAbstractListModel(parent)
        , m_storage(storage)
        , m_currency(std::move(currency)) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The queue changed: `count` rows now, each read again when next shown.
    void reload(std::int64_t count);

private:
    struct Row {
        QString transactionId;
        QString customer;
        QString totalText;
        QString paymentMethod;
        QString createdAtText;
        QString itemsText;
        QString lastAnswer;
    };
    [[nodiscard]] const Row* row(int index) const;
    [[nodiscard]] Row rowFrom(const QueuedRecord& record) const;

    const LocalStore& m_storage;
    QString m_currency;
    int m_count = 0;
    // The pages read since the last change, by page number; a few at most are kept.
    mutable std::map<std::int64_t, std::vector<Row>> m_pages;
};

// The durable queue of sales the back office has not accepted, and its synchronisation.
class PendingSales : public QObject,
                     public SaleOutbox,
                     public SaleQueue,
                     public QueuedUnits,
                     public WaitingSalesSource,
                     public SaleStates {
    Q_OBJECT
    Q_PROPERTY(tillora::PendingSaleListModel* pending_sales READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool pending_sales_modal READ isModalOpen WRITE setModalOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool showSyncConfirmationModal READ showSyncConfirmationModal WRITE
                   setShowSyncConfirmationModal NOTIFY dialogsChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY syncingChanged)
    Q_PROPERTY(bool syncingpending_sales READ isRunning NOTIFY syncingChanged)
    Q_PROPERTY(QString autoSyncStatus READ getAutoSyncStatus NOTIFY statusChanged)
    Q_PROPERTY(QString waitingSummary READ waitingSummary NOTIFY statusChanged)
    Q_PROPERTY(bool waitingOverdue READ waitingOverdue NOTIFY statusChanged)
    Q_PROPERTY(QString keptSalesNote READ keptSalesNote NOTIFY statusChanged)

public:
    // Where queues of earlier versions were kept, as one list (with the answers beside it); read
    // once at start-up and moved into the store's queue.
    static constexpr const char* QueueKey = "pending_sales";
    // Sales a checkout is posting, by transaction id: kept durably until accepted or queued, so
    // that a crash during the post loses nothing.
    static constexpr const char* InFlightKey = "pending_sale_in_flight";
    static constexpr const char* AnswersKey = "pending_sales_answers";
    // Queued sales a synchronisation run reads from the store at a time.
    static constexpr std::int64_t RunPageSize = 50;
    // The state of a sale the back office refused, kept until someone looks at it.
    static constexpr std::string_view RefusedState = "failed";
    // How often the queue's age is read again, and the store looked at for another process's
    // changes to the queue.
    static constexpr qint64 QueueWatchMs = 30'000;

    struct Parts {
        SaleSender& sender;
        LocalStore& storage;
        Clock& clock;
        Feedback& feedback;
        Connectivity& connectivity;
        QString currency;
    };

    explicit PendingSales(Parts parts, QObject* parent = nullptr);
    ~PendingSales() override;
    PendingSales(const PendingSales&) = delete;
    PendingSales& operator=(const PendingSales&) = delete;

    [[nodiscard]] PendingSaleListModel* model() { return &m_model; }
    [[nodiscard]] int count() const { return m_model.rowCount(); }
    // The whole queue read from the store, for checks and tools; selling never needs it.
    [[nodiscard]] std::vector<QueuedSale> sales() const;
    [[nodiscard]] bool isModalOpen() const { return m_modalOpen; }
    [[nodiscard]] bool showSyncConfirmationModal() const { return m_showSyncConfirmation; }
    [[nodiscard]] bool isSyncing() const { return m_isSyncing; }
    [[nodiscard]] bool isRunning() const { return m_isRunning; }

    void setModalOpen(bool open);
    void setShowSyncConfirmationModal(bool open);

    // Start-up: a queue of an earlier version moved into the store's queue (an unreadable one
    // kept aside), the count, then any sale a crash left in flight. False when something could
    // not be read or kept; the cashier has been told.
    bool restore();
    void recoverInFlight();
    [[nodiscard]] static std::string unreadableCopyKey(const std::string& text);

    // Returns false when the queue could not be written (the sale is then not safe). `answer` is
    // what the back office said to it, if it answered.
    [[nodiscard]] bool add_pending(const Sale& sale, const std::string& answer) override;
    [[nodiscard]] bool add_pending(const Sale& sale) { return add_pending(sale, {}); }
    [[nodiscard]] bool holdInFlight(const Sale& sale, const JournalRecord& entry) override;
    void releaseInFlight(const Sale& sale) override;
    [[nodiscard]] bool dropInFlight(const Sale& sale) override;
    [[nodiscard]] bool journal(const JournalRecord& entry) override;
    // SaleStates: read from the queue and the sales held in flight.
    [[nodiscard]] SaleSyncState syncStateOf(const std::string& transactionId) const override;

    // One run over the queue; `refusedToo` posts again the sales the back office refused (the
    // cashier's Sync does, the automatic worker does not).
    QCoro::Task<> sync_pending_sales(bool refusedToo = true);
    // SaleQueue: what the automatic worker sends.
    [[nodiscard]] bool hasSalesToSend() const override;
    QCoro::Task<> sendWaiting() override { return sync_pending_sales(false); }
    // QueuedUnits: every queued sale's units, refused ones included (their goods left the shop).
    [[nodiscard]] QueuedSaleUnits queuedUnits() const override;
    Q_INVOKABLE void manualSyncTrigger();
    Q_INVOKABLE void confirmAutoSync();
    QCoro::Task<> confirmAutoSyncTask();
    Q_INVOKABLE void handleConnectionRestored();
    // The network came or went: the status line is derived again.
    void connectivityChanged() { emit statusChanged(); }
    Q_INVOKABLE void openpending_salesModal() { setModalOpen(true); }
    [[nodiscard]] QString getAutoSyncStatus() const;
    [[nodiscard]] QueueState queueState() const { return m_queueState; }
    [[nodiscard]] QString waitingSummary() const;
    [[nodiscard]] bool waitingOverdue() const;
    [[nodiscard]] QString keptSalesNote() const;

signals:
    void countChanged();
    void dialogsChanged();
    void syncingChanged();
    void statusChanged();

private:
    [[nodiscard]] bool adoptEarlierQueue();
    [[nodiscard]] bool refresh();
    [[nodiscard]] static bool isRefused(const QueuedSale& sale);
    void countRefusals(bool wasRefused, bool isNowRefused);
    void recountRefusals();
    [[nodiscard]] std::optional<std::int64_t> oldestQueuedAt() const;
    [[nodiscard]] WaitingSales waitingSales() const override { return {count(), oldestQueuedAt()}; }
    void watchQueue();
    // Read, change and write one queued sale under one lock of the store. `change` gets the sale
    // as stored (nothing when it is not queued) and its answer; false from it gives up.
    [[nodiscard]] bool
    changeSale(const std::string& key,
               const std::function<bool(std::optional<QueuedSale>& sale, std::string& answer)>& change);
    [[nodiscard]] bool removeSale(const std::string& key);
    [[nodiscard]] std::optional<std::int64_t> lastQueuedPosition() const;
    // Every queued record in queue order, a page at a time, until `visit` gives false or a page
    // cannot be read.
    void walkQueue(const std::function<bool(const QueuedRecord&)>& visit) const;
    [[nodiscard]] std::optional<std::vector<HeldSale>> readInFlight() const;
    [[nodiscard]] bool changeInFlight(const std::function<void(std::vector<HeldSale>&)>& change,
                                      const JournalEdit& journalEdit = {});
    [[nodiscard]] bool keepUnreadableCopy(const std::string& text);
    void tellStoreFailure(const QString& message);
    void setSyncing(bool syncing);
    void setRunning(bool running);

    SaleSender& m_sender;
    LocalStore& m_storage;
    Clock& m_clock;
    Feedback& m_feedback;
    Connectivity& m_connectivity;
    PendingSaleListModel m_model;
    bool m_modalOpen = false;
    bool m_showSyncConfirmation = false;
    bool m_isSyncing = false;
    bool m_isRunning = false;
    QueueState m_queueState;
    std::optional<std::int64_t> m_seenStamp; // the store's change stamp at the last refresh
    Clock::TimerId m_watch = 0;
    Lifetime m_lifetime; // last: work that resumes after this is gone finds it gone
};

} // namespace tillora
