#pragma once

#include "Shift.h"
#include "platform/LocalStore.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tillora {

class Clock;
class Random;

// The lane's shifts: the open one, changed in the store under its lock by each sale and drawer
// event, and the closed ones kept for the history. A close moves the shift from open to closed in
// one transaction: after a stop it is either still open or closed, never both or neither.
class ShiftBook : public QObject {
    Q_OBJECT

public:
    static constexpr const char* OpenKey = "pos_shift";
    // Closed shifts, one key each: the prefix, the close time in ms (16 digits, so that keys sort
    // by it), an underscore and the shift's id.
    static constexpr const char* ClosedPrefix = "pos_shift_closed_";
    // The running totals kept before shifts existed; read once, as the open shift.
    static constexpr const char* RunningTotalsKey = "pos_shift_stats";
    // Closed shifts are kept this long after their close, then dropped at a later close.
    static constexpr std::int64_t KeptForMs = 100LL * 24 * 60 * 60 * 1000;

    struct Parts {
        LocalStore& storage;
        Clock& clock;
        Random& random;
    };

    explicit ShiftBook(Parts parts, QObject* parent = nullptr);

    // Start-up: the stored open shift, or the running totals of an older lane as one.
    void restore();

    [[nodiscard]] const std::optional<Shift>& current() const { return m_current; }
    // A shift was closed and the next is not open yet: its float is still to be counted in.
    [[nodiscard]] bool awaitingFloat() const { return !m_current && m_closedBefore; }

    // Each change below applies to the shift as stored, under the store's lock, so that another
    // terminal on the same data folder loses none of its own. With no shift open, one opens with
    // no float. False when the store could not take it: the change still counts for this run.
    [[nodiscard]] bool open(Cents openingFloat, const std::string& staff);
    // `alongside` lands in the same transaction as the count.
    [[nodiscard]] bool recordSale(const std::string& transactionId, Cents amount, double units,
                                  const std::string& method, const std::string& staff,
                                  const std::vector<LocalStore::Change>& alongside = {});
    [[nodiscard]] bool recordNoSale(const std::string& staff);
    [[nodiscard]] bool recordReprint(const std::string& staff);
    // A refund counted once, by its transaction id.
    [[nodiscard]] bool recordRefund(const std::string& transactionId, Cents amount, double units,
                                    const std::string& method, const std::string& staff,
                                    Shift::RefundBasis basis);
    [[nodiscard]] bool recordMovement(CashMovement movement);
    // The open shift counted and closed; nothing when there is none or the store could not keep
    // the close (the shift then stays open).
    [[nodiscard]] std::optional<Shift> close(Cents counted, const std::string& staff);

    // Closed shifts, newest first; nothing when the store cannot be read.
    [[nodiscard]] std::optional<std::vector<Shift>> history() const;

signals:
    void changed();

private:
    using Change = std::function<Shift(const Shift&)>;
    [[nodiscard]] bool apply(const std::string& staff, const Change& change,
                             const std::vector<LocalStore::Change>& alongside = {});
    [[nodiscard]] Shift fresh(const std::string& staff, Cents openingFloat) const;
    void setCurrent(std::optional<Shift> shift);
    [[nodiscard]] std::vector<std::string> expiredKeys(std::int64_t nowMs) const;
    // The running totals an older lane kept, as the open shift, with the change that drops them;
    // no change when there are none (the shift is then empty); nothing when they cannot be read.
    [[nodiscard]] std::optional<std::pair<Shift, std::optional<LocalStore::Change>>> carriedOver() const;

    Parts m_parts;
    std::optional<Shift> m_current;
    bool m_closedBefore = false;
};

// The key a closed shift is kept under.
[[nodiscard]] std::string closedShiftKey(const Shift& shift);

} // namespace tillora
