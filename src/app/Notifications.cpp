/*
 * Holds the toasts on screen as a list model. showToast() appends a row and starts a timer that
 * later calls remove() with the toast's id, so rows leave without the view asking. Row changes are
 * wrapped in the model's begin and end calls, which attached views need to stay in step.
 */
#include "Notifications.h"

#include "platform/Clock.h"

#include <algorithm>

namespace tillora {

Notifications::Notifications(Clock& clock, QObject* parent)
    : QAbstractListModel(parent)
    , m_clock(clock) {}

int Notifications::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_toasts.size());
}

QVariant Notifications::data(const QModelIndex& index, int role) const {
    // Rejects invalid, out-of-range and child indexes, so the row can be used on the vector
    // unchecked.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Toast& toast = m_toasts[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return toast.id;
    case TypeRole:
        return toast.type;
    case TitleRole:
        return toast.title;
    case MessageRole:
        return toast.message;
    default:
        return {};
    }
}

QHash<int, QByteArray> Notifications::roleNames() const {
    return {{IdRole, "id"}, {TypeRole, "type"}, {TitleRole, "title"}, {MessageRole, "message"}};
}

void Notifications::showToast(const QString& type, const QString& title, const QString& message) {
    const int id = ++m_lastId;
    emit lastIdChanged();
    const int row = static_cast<int>(m_toasts.size());
    beginInsertRows({}, row, row);
    m_toasts.push_back({id, type, title, message});
    endInsertRows();
    // The timer carries the id, not the row, because rows shift: once toast 1 goes, toast 2 moves
    // from row 1 to row 0.
    m_clock.startTimer(LifetimeMs, m_lifetime.guard([this, id] { remove(id); }));
}

void Notifications::remove(int id) {
    const auto it =
        std::find_if(m_toasts.begin(), m_toasts.end(), [id](const Toast& toast) { return toast.id == id; });
    if (it == m_toasts.end())
        return;
    const int row = static_cast<int>(it - m_toasts.begin());
    beginRemoveRows({}, row, row);
    m_toasts.erase(it);
    endRemoveRows();
}

} // namespace tillora
