#pragma once

#include <QVariantList>
#include <Qt>

#include <optional>

namespace tillora {

// What a cashier does ten times a day, each on a key of its own; F1 shows them all.
enum class CounterAction {
    KeyMap,
    CodeField,
    Pay,
    NewBasket,
    NextBasket,
    MoreOfLastLine,
    LessOfLastLine,
    RemoveLastLine,
    Sync,
    Journal,
    ReprintLastReceipt,
    NoSale,
    Lock,
};

[[nodiscard]] std::optional<CounterAction> counterActionFor(int key, Qt::KeyboardModifiers modifiers);

// The key map as F1 shows it: {keys, action} per row, in the order above.
[[nodiscard]] QVariantList counterKeyMap();

} // namespace tillora
