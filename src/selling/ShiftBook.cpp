#include "ShiftBook.h"

#include "ShiftCodec.h"
#include "StoreCodec.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/Random.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <utility>

namespace tillora {
namespace {

// A stored open shift that no longer reads is kept aside, never written over.
constexpr const char* DamagedKey = "pos_shift_damaged";

// Sixteen digits make text order equal time order: 1700000000000 becomes 0001700000000000. A
// negative time counts as 0, which keeps a minus sign out of the key.
std::string paddedMs(std::int64_t ms) {
    std::string digits = std::to_string(std::max<std::int64_t>(ms, 0));
    return std::string(digits.size() < 16 ? 16 - digits.size() : 0, '0') + digits;
}

std::optional<std::int64_t> closedMsOfKey(std::string_view key) {
    const std::string_view prefix = ShiftBook::ClosedPrefix;
    if (!key.starts_with(prefix) || key.size() < prefix.size() + 16)
        return std::nullopt;
    std::int64_t ms = 0;
    const char* first = key.data() + prefix.size();
    // Parsing stops at the first character that cannot belong to the number, so end shows whether
    // all 16 were used. A key that fails gives nothing, and expiredKeys then leaves it in the
    // store.
    const auto [end, error] = std::from_chars(first, first + 16, ms);
    return error == std::errc() && end == first + 16 ? std::optional(ms) : std::nullopt;
}

} // namespace

// The id after the time keeps two shifts closed in the same millisecond under separate keys.
std::string closedShiftKey(const Shift& shift) {
    return ShiftBook::ClosedPrefix + paddedMs(shift.closedAtMs.value_or(0)) + "_" + shift.id;
}

ShiftBook::ShiftBook(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(parts) {}

void ShiftBook::restore() {
    const auto closed = m_parts.storage.keysWithPrefix(ClosedPrefix);
    // A listing that failed counts as no earlier close, so awaitingFloat() stays false.
    m_closedBefore = closed && !closed->empty();
    std::optional<Shift> found;
    // The running totals of an older lane become the open shift in the same transaction that
    // drops them, so a stop in between neither loses nor doubles them.
    (void)m_parts.storage.update(
        OpenKey, [&](const StoredRead& stored) -> std::optional<std::vector<LocalStore::Change>> {
            // Text that does not parse leaves found empty and is not touched here; the next open
            // or apply moves it to DamagedKey.
            if (stored.hasValue()) {
                found = shiftFromText(stored.value);
                return std::vector<LocalStore::Change>{};
            }
            // After a failed read nothing is carried over, because a shift may be stored that
            // could not be seen.
            auto base = stored.failed() ? std::nullopt : carriedOver();
            if (!base || !base->second)
                return std::nullopt;
            found = base->first;
            return std::vector<LocalStore::Change>{{OpenKey, shiftText(*found)}, *base->second};
        });
    setCurrent(std::move(found));
}

std::optional<std::pair<Shift, std::optional<LocalStore::Change>>> ShiftBook::carriedOver() const {
    const StoredRead running = m_parts.storage.readChecked(RunningTotalsKey);
    if (running.failed())
        return std::nullopt;
    // Totals that do not parse are treated like absent ones, and their key stays because no
    // deletion is returned.
    const auto stats = running.hasValue() ? shiftStatsFromText(running.value) : std::nullopt;
    if (!stats)
        return std::pair<Shift, std::optional<LocalStore::Change>>{Shift{}, std::nullopt};
    return std::pair<Shift, std::optional<LocalStore::Change>>{
        shiftFromRunningTotals(*stats, m_parts.random.uuidV4(), m_parts.clock.nowMs()),
        LocalStore::Change{RunningTotalsKey, std::nullopt}};
}

Shift ShiftBook::fresh(const std::string& staff, Cents openingFloat) const {
    return Shift::opened(m_parts.random.uuidV4(), m_parts.clock.nowMs(), staff, openingFloat);
}

bool ShiftBook::open(Cents openingFloat, const std::string& staff) {
    const bool saved = m_parts.storage.update(
        OpenKey, [&](const StoredRead& stored) -> std::optional<std::vector<LocalStore::Change>> {
            if (stored.failed())
                return std::nullopt;
            // Another terminal on this data folder opened it first: its float stands.
            if (auto existing = stored.hasValue() ? shiftFromText(stored.value) : std::nullopt) {
                m_current = std::move(existing);
                return std::vector<LocalStore::Change>{};
            }
            // Set before the write is known to have worked, so the lane has its shift even when
            // the save fails.
            m_current = fresh(staff, openingFloat);
            std::vector<LocalStore::Change> changes{{OpenKey, shiftText(*m_current)}};
            if (stored.hasValue())
                changes.emplace_back(DamagedKey, stored.value);
            return changes;
        });
    // The callback gives up before setting m_current when the read failed. A shift already in
    // memory is kept, with its own float.
    if (!saved && !m_current)
        m_current = fresh(staff, openingFloat);
    emit changed();
    return saved;
}

// Runs change on the shift as stored, not on m_current, then takes the result into memory. Without
// a readable shift the change starts from the running totals, if there are any and no damaged text
// is stored, or else from a fresh shift with no float.
bool ShiftBook::apply(const std::string& staff, const Change& change,
                      const std::vector<LocalStore::Change>& alongside) {
    Shift written;
    const bool saved = m_parts.storage.update(
        OpenKey, [&](const StoredRead& stored) -> std::optional<std::vector<LocalStore::Change>> {
            if (stored.failed())
                return std::nullopt;
            const auto base = stored.hasValue() ? shiftFromText(stored.value) : std::nullopt;
            std::vector<LocalStore::Change> changes;
            if (base) {
                written = change(*base);
            } else if (stored.hasValue()) {
                written = change(fresh(staff, 0));
                changes.emplace_back(DamagedKey, stored.value);
            } else {
                // Totals an older lane kept, not yet carried over: this change goes on top of them.
                const auto carried = carriedOver();
                if (!carried)
                    return std::nullopt;
                written = change(carried->second ? carried->first : fresh(staff, 0));
                if (carried->second)
                    changes.push_back(*carried->second);
            }
            changes.emplace_back(OpenKey, shiftText(written));
            changes.insert(changes.end(), alongside.begin(), alongside.end());
            return changes;
        });
    // After a failed save change may run a second time, now on m_current and not on written, so
    // the event is counted once in memory. A change must therefore depend on its argument alone
    // and have no side effects.
    setCurrent(saved ? written : change(m_current ? *m_current : fresh(staff, 0)));
    return saved;
}

bool ShiftBook::recordSale(const std::string& transactionId, Cents amount, double units,
                           const std::string& method, const std::string& staff,
                           const std::vector<LocalStore::Change>& alongside) {
    return apply(
        staff,
        [&](const Shift& shift) { return shift.withSaleOnce(transactionId, amount, units, method, staff); },
        alongside);
}

bool ShiftBook::recordNoSale(const std::string& staff) {
    return apply(staff, [&](const Shift& shift) { return shift.withNoSale(staff); });
}

bool ShiftBook::recordRefund(const std::string& transactionId, Cents amount, double units,
                             const std::string& method, const std::string& staff, Shift::RefundBasis basis) {
    return apply(staff, [&](const Shift& shift) {
        return shift.withRefundOnce(transactionId, amount, units, method, basis);
    });
}

bool ShiftBook::recordReprint(const std::string& staff) {
    return apply(staff, [](const Shift& shift) { return shift.withReprint(); });
}

bool ShiftBook::recordMovement(CashMovement movement) {
    const std::string staff = movement.staff;
    return apply(staff, [&](const Shift& shift) { return shift.withMovement(movement); });
}

// Closes the shift as stored, so what another terminal recorded is included even if m_current
// lacks it. One clock reading serves the close time, the key and the expiry cutoff.
std::optional<Shift> ShiftBook::close(Cents counted, const std::string& staff) {
    const std::int64_t now = m_parts.clock.nowMs();
    const std::vector<std::string> expired = expiredKeys(now);
    std::optional<Shift> closed;
    const bool saved = m_parts.storage.update(
        OpenKey, [&](const StoredRead& stored) -> std::optional<std::vector<LocalStore::Change>> {
            const auto open = stored.hasValue() ? shiftFromText(stored.value) : std::nullopt;
            if (!open)
                return std::nullopt;
            closed = open->closed(counted, staff, now);
            std::vector<LocalStore::Change> changes{{closedShiftKey(*closed), shiftText(*closed)},
                                                    {OpenKey, std::nullopt}};
            for (const std::string& key : expired)
                changes.emplace_back(key, std::nullopt);
            return changes;
        });
    if (!saved)
        return std::nullopt;
    m_closedBefore = true;
    setCurrent(std::nullopt);
    return closed;
}

// KeptForMs is 8640000000, so at 1700000000000 the cutoff is 1691360000000: a shift closed exactly
// then is kept, one closed a millisecond earlier is dropped. When the keys cannot be listed
// nothing expires, and the close goes ahead.
std::vector<std::string> ShiftBook::expiredKeys(std::int64_t nowMs) const {
    std::vector<std::string> expired;
    const auto keys = m_parts.storage.keysWithPrefix(ClosedPrefix);
    for (const std::string& key : keys.value_or(std::vector<std::string>{}))
        if (const auto closedAt = closedMsOfKey(key); closedAt && *closedAt < nowMs - KeptForMs)
            expired.push_back(key);
    return expired;
}

std::optional<std::vector<Shift>> ShiftBook::history() const {
    auto keys = m_parts.storage.keysWithPrefix(ClosedPrefix);
    if (!keys)
        return std::nullopt;
    // The times have a fixed width, so descending key order is newest first; the id decides
    // between equal times.
    std::sort(keys->begin(), keys->end(), std::greater<>());
    std::vector<Shift> shifts;
    for (const std::string& key : *keys) {
        const auto text = m_parts.storage.read(key);
        if (auto shift = text ? shiftFromText(*text) : std::nullopt)
            shifts.push_back(std::move(*shift));
    }
    return shifts;
}

void ShiftBook::setCurrent(std::optional<Shift> shift) {
    // Assigned before the signal, so that a slot reading current() gets the new shift.
    m_current = std::move(shift);
    emit changed();
}

} // namespace tillora
