#pragma once

#include <QObject>
#include <QStringList>

namespace tillora {

class LocalStore;

// What the cashier must know about this terminal's storage until it is dealt with: a store that
// cannot be written, a damaged file that was recovered, a key that had to be replaced. Shown as a
// banner that stays until dismissed; unlike a notification it does not go away on its own.
class StorageHealth : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(bool showBanner READ showBanner NOTIFY bannerChanged)

public:
    explicit StorageHealth(QObject* parent = nullptr)
        : QObject(parent) {}

    [[nodiscard]] QString bannerText() const { return m_warnings.join(QLatin1Char('\n')); }
    [[nodiscard]] bool showBanner() const { return !m_warnings.isEmpty(); }
    [[nodiscard]] const QStringList& warnings() const { return m_warnings; }

    void addWarning(const QString& text);
    // A committed write and its removal: a store that cannot take them is told at once, not at
    // the first sale.
    bool checkWritable(LocalStore& storage);
    Q_INVOKABLE void dismiss();

signals:
    void bannerChanged();

private:
    QStringList m_warnings;
};

} // namespace tillora
