#pragma once

#include "backoffice/Json.h"

#include <QAbstractListModel>
#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace tillora {

// Queued sales as QML rows (the mirror of the stored queue).
class PendingSaleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TransactionIdRole = Qt::UserRole + 1, TotalRole, PaymentMethodRole, CreatedAtRole, AttemptsRole,
                StateRole, ErrorStatusRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void replaceAll(std::vector<Json> sales);
    [[nodiscard]] const std::vector<Json>& sales() const { return m_sales; }

private:
    std::vector<Json> m_sales;
};

// The pending-sales queue and its synchronisation state.
class PendingSales : public QObject {
    Q_OBJECT
    Q_PROPERTY(PendingSaleListModel* pending_sales READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool pending_sales_modal READ isModalOpen WRITE setModalOpen NOTIFY dialogsChanged)
    Q_PROPERTY(bool showSyncConfirmationModal READ showSyncConfirmationModal WRITE setShowSyncConfirmationModal
                   NOTIFY dialogsChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY syncingChanged)
    Q_PROPERTY(bool syncingpending_sales READ isRunning NOTIFY syncingChanged)

public:
    explicit PendingSales(QObject* parent = nullptr);

    [[nodiscard]] PendingSaleListModel* model() { return &m_model; }
    [[nodiscard]] int count() const { return m_model.rowCount(); }
    [[nodiscard]] bool isModalOpen() const { return m_modalOpen; }
    [[nodiscard]] bool showSyncConfirmationModal() const { return m_showSyncConfirmation; }
    [[nodiscard]] bool isSyncing() const { return m_isSyncing; }
    [[nodiscard]] bool isRunning() const { return m_isRunning; }

    void setModalOpen(bool open);
    void setShowSyncConfirmationModal(bool open);

    // The queue from its stored text. A missing key leaves the queue empty; text that does not
    // parse as a list also gives an empty queue, but the stored text is left in place untouched.
    void restoreFromStoredText(const std::optional<std::string>& text);

signals:
    void countChanged();
    void dialogsChanged();
    void syncingChanged();

private:
    PendingSaleListModel m_model;
    bool m_modalOpen = false;
    bool m_showSyncConfirmation = false;
    bool m_isSyncing = false;
    bool m_isRunning = false;
};

} // namespace tillora
