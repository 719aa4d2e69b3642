#include "BasketKeeper.h"

#include "Baskets.h"
#include "OpenBasketsCodec.h"
#include "PendingSales.h"
#include "StoreCodec.h"
#include "platform/LocalStore.h"

namespace tillora {

BasketKeeper::BasketKeeper(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(parts) {}

BasketKeeper::~BasketKeeper() {
    cancelSave();
}

bool BasketKeeper::mayBeSold(const std::string& basketId) const {
    JournalQuery query;
    query.transactionPrefix = basketId;
    query.limit = 10;
    const auto journalled = m_parts.storage.journalFind(query);
    if (!journalled)
        return true;
    for (const JournalRecord& record : *journalled)
        if (record.transactionId == basketId)
            return true;
    const QueuedRead queued = m_parts.storage.queueRead(basketId);
    if (queued.hasValue() || queued.failed())
        return true;
    // A sale still held in flight (its queueing at this start failed) names the basket too; a
    // hold that cannot be read may name it.
    const StoredRead inFlight = m_parts.storage.readChecked(PendingSales::InFlightKey);
    if (inFlight.failed())
        return true;
    if (!inFlight.hasValue())
        return false;
    const auto held = heldSalesFromText(inFlight.value);
    if (!held)
        return true;
    for (const HeldSale& sale : *held)
        if (sale.sale.transactionId == basketId)
            return true;
    return false;
}

bool BasketKeeper::restore() {
    const StoredRead stored = m_parts.storage.readChecked(Key);
    if (!stored.hasValue())
        return false;
    std::optional<OpenBaskets> kept = openBasketsFromText(stored.value);
    if (!kept || m_parts.clock.nowMs() - kept->savedAtMs > KeptForMs)
        return false;
    std::vector<Cart> carts;
    std::size_t active = 0;
    for (std::size_t i = 0; i < kept->carts.size(); ++i) {
        if (mayBeSold(kept->carts[i].id))
            continue;
        if (i == kept->active)
            active = carts.size();
        carts.push_back(std::move(kept->carts[i]));
    }
    if (carts.empty())
        return false;
    m_parts.baskets.startWith(std::move(carts), active);
    return true;
}

void BasketKeeper::saveSoon() {
    if (m_timer)
        return;
    m_timer = m_parts.clock.startTimer(SaveDelayMs, m_lifetime.guard([this] {
        m_timer.reset();
        saveNow();
    }));
}

void BasketKeeper::saveNow() {
    cancelSave();
    OpenBaskets open;
    open.carts = m_parts.baskets.openCarts();
    if (open.carts.empty())
        return;
    open.active = static_cast<std::size_t>(std::max(0, m_parts.baskets.activeCartIndex()));
    open.savedAtMs = m_parts.clock.nowMs();
    // A failed write leaves the last kept baskets; the store's own warning tells the cashier.
    (void)m_parts.storage.write(Key, openBasketsText(open));
}

void BasketKeeper::cancelSave() {
    if (m_timer)
        m_parts.clock.cancelTimer(*m_timer);
    m_timer.reset();
}

} // namespace tillora
