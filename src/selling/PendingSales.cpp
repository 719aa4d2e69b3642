#include "PendingSales.h"

#include "backoffice/JsonVariant.h"
#include "platform/PropertyAssign.h"

namespace tillora {

int PendingSaleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_sales.size());
}

QVariant PendingSaleListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Json& sale = m_sales[static_cast<std::size_t>(index.row())];
    const auto member = [&sale](const char* key) {
        const auto it = sale.find(key);
        return it == sale.end() ? QVariant() : toVariant(*it);
    };
    switch (role) {
    case TransactionIdRole:
        return member("transaction_id");
    case TotalRole:
        return member("total");
    case PaymentMethodRole:
        return member("payment_method");
    case CreatedAtRole:
        return member("created_at");
    case AttemptsRole:
        return member("attempts");
    case StateRole:
        return member("state");
    case ErrorStatusRole:
        return member("error_status");
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingSaleListModel::roleNames() const {
    return {{TransactionIdRole, "transaction_id"}, {TotalRole, "total"}, {PaymentMethodRole, "payment_method"},
            {CreatedAtRole, "created_at"},         {AttemptsRole, "attempts"}, {StateRole, "state"},
            {ErrorStatusRole, "error_status"}};
}

void PendingSaleListModel::replaceAll(std::vector<Json> sales) {
    beginResetModel();
    m_sales = std::move(sales);
    endResetModel();
}

PendingSales::PendingSales(QObject* parent) : QObject(parent), m_model(this) {}

void PendingSales::setModalOpen(bool open) { assignProperty(this, m_modalOpen, open, &PendingSales::dialogsChanged); }

void PendingSales::setShowSyncConfirmationModal(bool open) {
    assignProperty(this, m_showSyncConfirmation, open, &PendingSales::dialogsChanged);
}

void PendingSales::restoreFromStoredText(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return;
    std::vector<Json> sales;
    if (const auto parsed = parseJson(*text); parsed && parsed->is_array())
        for (const auto& entry : *parsed)
            sales.push_back(entry);
    m_model.replaceAll(std::move(sales));
    emit countChanged();
}

} // namespace tillora
