#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace tillora {

class Baskets;

// Clearing or deleting a basket drops lines a customer may be waiting on: an empty basket goes at
// once, one with lines is asked about first. What is confirmed is the basket as it was asked
// about: found again by its id wherever it moved, and asked about again when its lines changed
// in between (a scan while the question was open).
class DropConfirmation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString question READ question NOTIFY questionChanged)

public:
    explicit DropConfirmation(Baskets& baskets, QObject* parent = nullptr);

    // Empty while nothing is asked.
    [[nodiscard]] QString question() const { return m_pending ? m_pending->question : QString(); }

    // The active basket emptied.
    Q_INVOKABLE void askClear();
    // The basket at `position` deleted.
    Q_INVOKABLE void askDelete(int position);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void questionChanged();

private:
    enum class Kind { Clear, Delete };
    struct Pending {
        Kind kind;
        std::string basketId;
        int lines = 0;
        double units = 0;
        QString question;
    };
    [[nodiscard]] std::optional<Pending> pendingFor(Kind kind, int position) const;
    [[nodiscard]] std::optional<int> positionOf(const std::string& basketId) const;
    void drop(Kind kind, int position);
    void setPending(std::optional<Pending> pending);

    Baskets& m_baskets;
    std::optional<Pending> m_pending;
};

} // namespace tillora
