#pragma once

#include "Shift.h"
#include "platform/Lifetime.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>
#include <string>

namespace tillora {

class Clock;
class CounterDevices;
class Feedback;
class ReceiptHeaderSource;
class SessionView;
class ShiftBook;
class WaitingSalesSource;

// The shift as the cashier works it: the opening float, cash in and out, the count and the close,
// the X and Z reports and the history of closed shifts.
class ShiftDesk : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    Q_PROPERTY(bool awaitingFloat READ awaitingFloat NOTIFY changed)
    Q_PROPERTY(bool floatRequired READ floatRequired CONSTANT)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)
    Q_PROPERTY(QString countedText READ countedText WRITE setCountedText NOTIFY countChanged)
    Q_PROPERTY(QString countDifferenceText READ countDifferenceText NOTIFY countChanged)
    Q_PROPERTY(bool canClose READ canClose NOTIFY countChanged)
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)

public:
    // The most a typed drawer amount may be; larger amounts are typing slips.
    static constexpr Cents MaxAmount = 100'000'000'000;

    struct Parts {
        ShiftBook& book;
        const SessionView& session;
        const WaitingSalesSource& waiting;
        CounterDevices& devices;
        const ReceiptHeaderSource& header;
        Feedback& feedback;
        Clock& clock;
        QString currency;
    };

    explicit ShiftDesk(Parts parts, QObject* parent = nullptr);

    [[nodiscard]] QVariantMap summary() const;
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] bool awaitingFloat() const;
    [[nodiscard]] bool floatRequired() const { return m_floatRequired; }
    // A shop can make the float one the cashier must type (TILLORA_FLOAT_REQUIRED).
    void setFloatRequired(bool required) { m_floatRequired = required; }
    [[nodiscard]] QString waitingText() const;
    [[nodiscard]] QString countedText() const { return m_countedText; }
    void setCountedText(const QString& text);
    // Over, short or even against the expected cash, as typed so far; empty when not an amount.
    [[nodiscard]] QString countDifferenceText() const;
    [[nodiscard]] bool canClose() const;
    [[nodiscard]] QVariantList history() const;

    // The float counted into the drawer; empty is no float unless one is required.
    Q_INVOKABLE bool openShift(const QString& floatText);
    // Money put in or taken out without a sale: recorded, the drawer opened, a slip printed.
    Q_INVOKABLE bool moveCash(bool intoDrawer, const QString& amountText, const QString& reason);
    // Closes the shift at the counted cash; the Z report prints and the lane locks for the next.
    Q_INVOKABLE bool closeShift();
    Q_INVOKABLE void printXReport();
    // One opening of the drawer without a sale, by the signed-in cashier; false when the store
    // could not keep it (it still counts for this run).
    [[nodiscard]] bool countNoSale();
    [[nodiscard]] bool countReprint();
    Q_INVOKABLE void reprint(const QString& shiftId);

signals:
    void changed();
    void countChanged();
    void historyChanged();
    // The shift is closed: the lane locks so that the next sign-in opens the next one.
    void shiftClosed();

private:
    [[nodiscard]] std::string staff() const;
    [[nodiscard]] std::optional<Cents> readAmount(const QString& text) const;
    void refuse(const QString& title, const QString& message);
    void tellStorageFailed();
    [[nodiscard]] QString storeName() const;
    QCoro::Task<> openDrawerAndPrint(CashMovement movement);

    Parts m_parts;
    QString m_countedText;
    bool m_floatRequired = false;
    Lifetime m_lifetime;
};

} // namespace tillora
