#pragma once

#include "Connectivity.h"
#include "SaleOutbox.h"
#include "SaleSender.h"
#include "backoffice/Json.h"
#include "platform/Lifetime.h"
#include "platform/LocalStore.h"

#include <QAbstractListModel>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tillora {

class Clock;
class Feedback;
class LocalStore;

// Queued sales as QML rows (the mirror of the stored queue), with their texts ready to show.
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

    PendingSaleListModel(QString currency, QObject* parent = nullptr)
        : QAbstractListModel(parent)
        , m_currency(std::move(currency)) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void replaceAll(std::vector<Json> sales);
    // The back office's last answer to each refused sale, by transaction id.
    void setAnswers(Json answers);
    [[nodiscard]] const std::vector<Json>& sales() const { return m_sales; }

private:
    QString m_currency;
    std::vector<Json> m_sales;
    Json m_answers = Json::object();
};

// The durable queue of sales the back office has not accepted, and its synchronisation.
class PendingSales : public QObject, public SaleOutbox {
    Q_OBJECT
    Q_PROPERTY(tillora::PendingSaleListModel* pending_sales READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool pending_sales_modal READ isModalOpen WRITE setModalOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool showSyncConfirmationModal READ showSyncConfirmationModal WRITE
                   setShowSyncConfirmationModal NOTIFY dialogsChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY syncingChanged)
    Q_PROPERTY(bool syncingpending_sales READ isRunning NOTIFY syncingChanged)
    Q_PROPERTY(QString autoSyncStatus READ getAutoSyncStatus NOTIFY statusChanged)

public:
    static constexpr qint64 ReconnectDelayMs = 2000;
    static constexpr const char* QueueKey = "pending_sales";
    // Sales a checkout is posting, by transaction id: kept durably until accepted or queued, so
    // that a crash during the post loses nothing.
    static constexpr const char* InFlightKey = "pending_sale_in_flight";
    // The back office's last answer to each queued sale it refused, kept beside the queue so that
    // the sales themselves are posted as they were queued.
    static constexpr const char* AnswersKey = "pending_sales_answers";

    struct Parts {
        SaleSender& sender;
        LocalStore& storage;
        Clock& clock;
        Feedback& feedback;
        Connectivity& connectivity;
        QString currency;
    };

    explicit PendingSales(Parts parts, QObject* parent = nullptr);

    [[nodiscard]] PendingSaleListModel* model() { return &m_model; }
    [[nodiscard]] int count() const { return m_model.rowCount(); }
    [[nodiscard]] const std::vector<Json>& sales() const { return m_model.sales(); }
    [[nodiscard]] bool isModalOpen() const { return m_modalOpen; }
    [[nodiscard]] bool showSyncConfirmationModal() const { return m_showSyncConfirmation; }
    [[nodiscard]] bool isSyncing() const { return m_isSyncing; }
    [[nodiscard]] bool isRunning() const { return m_isRunning; }

    void setModalOpen(bool open);
    void setShowSyncConfirmationModal(bool open);

    // Start-up: the stored queue (an unreadable one kept aside), then any sale a crash left in
    // flight. False when something could not be read or kept; the cashier has been told.
    bool restore();
    void restoreFromStoredText(const std::optional<std::string>& text);
    void recoverInFlight();
    [[nodiscard]] static std::string unreadableCopyKey(const std::string& text);

    // Returns false when the queue could not be written (the sale is then not safe). `answer` is
    // what the back office said to it, if it answered.
    [[nodiscard]] bool add_pending(const Json& sale, const std::string& answer) override;
    [[nodiscard]] bool add_pending(const Json& sale) { return add_pending(sale, {}); }
    [[nodiscard]] bool holdInFlight(const Json& sale) override;
    void releaseInFlight(const Json& sale) override;

    QCoro::Task<> sync_pending_sales();
    Q_INVOKABLE void manualSyncTrigger();
    Q_INVOKABLE void confirmAutoSync();
    QCoro::Task<> confirmAutoSyncTask();
    Q_INVOKABLE void handleConnectionRestored();
    // The network came or went: the status line is derived again.
    void connectivityChanged() { emit statusChanged(); }
    Q_INVOKABLE void openpending_salesModal() { setModalOpen(true); }
    [[nodiscard]] QString getAutoSyncStatus() const;

signals:
    void countChanged();
    void dialogsChanged();
    void syncingChanged();
    void statusChanged();

private:
    [[nodiscard]] std::optional<std::vector<Json>> readQueue() const;
    [[nodiscard]] static std::optional<std::vector<Json>> queueFrom(const StoredRead& stored);
    [[nodiscard]] static std::string queueText(const std::vector<Json>& queue);
    // Read, change and write the queue under one lock of the store; mirrors what was written.
    [[nodiscard]] bool changeQueue(const std::function<void(std::vector<Json>&, Json& answers)>& change);
    [[nodiscard]] std::optional<Json> readInFlight() const;
    [[nodiscard]] bool changeInFlight(const std::function<void(Json&)>& change);
    [[nodiscard]] bool keepUnreadableCopy(const std::string& text);
    void tellStoreFailure(const QString& message);
    void mirror(std::vector<Json> queue);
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
    Lifetime m_lifetime; // last: work that resumes after this is gone finds it gone
};

} // namespace tillora
