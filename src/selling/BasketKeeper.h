#pragma once

#include "platform/Clock.h"
#include "platform/Lifetime.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

namespace tillora {

class Baskets;
class LocalStore;

// Keeps the open baskets in the store between runs, so that a restart finds each customer's lines
// where they were, with their stock held again. A basket whose sale the store already holds
// (journalled or queued: a stop came between the sale and the basket's next save) is not brought
// back: its lines were sold, and ringing them up again would charge the customer twice.
class BasketKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr const char* Key = "open_baskets";
    // A burst of scans is written once, this long after its last change.
    static constexpr qint64 SaveDelayMs = 250;
    // A basket left longer than this was no customer still waiting.
    static constexpr std::int64_t KeptForMs = 12LL * 60 * 60 * 1000;

    struct Parts {
        Baskets& baskets;
        LocalStore& storage;
        Clock& clock;
    };

    explicit BasketKeeper(Parts parts, QObject* parent = nullptr);
    ~BasketKeeper() override;
    BasketKeeper(const BasketKeeper&) = delete;
    BasketKeeper& operator=(const BasketKeeper&) = delete;

    // Start-up, once the queue is restored: the kept baskets become the open ones. False when none
    // came back (nothing kept, unreadable, too old, or every one sold).
    bool restore();
    // Every change to the baskets: written a moment later.
    void saveSoon();
    // What waits to be written, now (the terminal is closing).
    void saveNow();

private:
    // True also when the store cannot say: a basket that may have been sold is never brought back.
    [[nodiscard]] bool mayBeSold(const std::string& basketId) const;
    void cancelSave();

    Parts m_parts;
    std::optional<Clock::TimerId> m_timer;
    Lifetime m_lifetime;
};

} // namespace tillora
