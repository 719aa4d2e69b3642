#pragma once

#include "platform/Lifetime.h"
#include <QAbstractListModel>

#include <vector>

namespace tillora {

class Clock;

// Notifications on screen, each removed by its own timer 5 seconds after it appeared.
class Notifications : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int toastId READ lastId NOTIFY lastIdChanged)
public:
    static constexpr qint64 LifetimeMs = 5000;

    struct Toast {
        int id = 0;
        QString type;
        QString title;
        QString message;
    };
    enum Role { IdRole = Qt::UserRole + 1, TypeRole, TitleRole, MessageRole };

    explicit Notifications(Clock& clock, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int lastId() const { return m_lastId; }
    [[nodiscard]] const std::vector<Toast>& toasts() const { return m_toasts; }

    Q_INVOKABLE void showToast(const QString& type, const QString& title, const QString& message);

signals:
    void lastIdChanged();

private:
    void remove(int id);

    Clock& m_clock;
    std::vector<Toast> m_toasts;
    int m_lastId = 0;
    Lifetime m_lifetime; // last: work that resumes after this is gone finds it gone
};

} // namespace tillora
