#pragma once

#include "Receipt.h"
#include "SaleStates.h"
#include "platform/JournalRecord.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace tillora {

class Clock;
class LocalStore;

// The journal's rows as the journal screen lists them; each record is read out as it is shown.
class JournalListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ReceiptNumberRole = Qt::UserRole + 1,
        TransactionIdRole,
        TimeTextRole,
        TotalTextRole,
        MethodRole,
        CashierRole,
        StateTextRole,
    };

    JournalListModel(const SaleStates& states, QString currency, QObject* parent = nullptr)
        : QAbstractListModel(parent)
        , m_states(states)
        , m_currency(std::move(currency)) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void reset(std::vector<JournalRecord> records);
    [[nodiscard]] const JournalRecord* record(int row) const;

private:
    struct Shown {
        QString timeText;
        QString method;
        QString cashier;
        QString stateText;
    };
    [[nodiscard]] const Shown& shown(int row) const;

    const SaleStates& m_states;
    QString m_currency;
    std::vector<JournalRecord> m_records;
    // What each row shows, read from its record the first time it is shown.
    mutable std::vector<std::optional<Shown>> m_shown;
};

// This lane's journal of sales: today's newest first, found by receipt number, transaction id,
// amount or time, each opened as it was printed and printed again marked as a copy. Kept for
// KeptForMs, then pruned at start-up.
class SalesJournal : public QObject {
    Q_OBJECT
    Q_PROPERTY(tillora::JournalListModel* entries READ entries CONSTANT)
    Q_PROPERTY(bool showJournal READ isOpen WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY listChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY listChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QVariant selectedReceipt READ selectedReceiptVariant NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedStateText READ selectedStateText NOTIFY selectionChanged)

public:
    // Sales are kept this long (and while still queued); older ones go at the next start.
    static constexpr std::int64_t KeptForMs = 90LL * 24 * 60 * 60 * 1000;
    // The most rows a list or a search shows: a search narrows a day busier than this.
    static constexpr std::int64_t ShownAtMost = 200;

    struct Parts {
        LocalStore& storage;
        const SaleStates& states;
        Clock& clock;
        QString currency;
        QString lanePrefix; // this lane's receipt numbers begin with it
    };

    explicit SalesJournal(Parts parts, QObject* parent = nullptr);

    [[nodiscard]] JournalListModel* entries() { return &m_model; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    [[nodiscard]] QString statusText() const { return m_statusText; }
    [[nodiscard]] bool hasSelection() const { return m_selected.has_value(); }
    [[nodiscard]] const std::optional<Receipt>& selectedReceipt() const { return m_selected; }
    [[nodiscard]] QVariant selectedReceiptVariant() const;
    [[nodiscard]] QString selectedStateText() const;

    void setOpen(bool open);
    void setSearchText(const QString& text);
    Q_INVOKABLE void openJournal() { setOpen(true); }
    Q_INVOKABLE void select(int row);
    Q_INVOKABLE void clearSelection();
    // Opens a receipt just kept (a refund), as the list would after a search for it.
    void showReceipt(const Receipt& receipt);
    // Reads the list again, as the search and today stand now.
    Q_INVOKABLE void refresh();

    // Start-up: sales older than KeptForMs before the newest of the clock and the journal's own
    // newest sale go, unless still queued. A clock set years ahead cannot empty the journal.
    void prune();

    // "Accepted", "Waiting to sync", …: where a sale stands, as the journal shows it.
    [[nodiscard]] static QString stateText(const SaleSyncState& state);

signals:
    void openChanged();
    void listChanged();
    void selectionChanged();

private:
    [[nodiscard]] std::optional<std::vector<JournalRecord>> find() const;

    Parts m_parts;
    JournalListModel m_model;
    bool m_open = false;
    QString m_searchText;
    QString m_statusText;
    std::optional<Receipt> m_selected;
    SaleSyncState m_selectedState;
};

} // namespace tillora
