#pragma once

#include <utility>

namespace tillora {

// Sets a Q_PROPERTY's field and announces it only when the value really changes.
template <typename Object, typename Field, typename Value, typename Signal>
bool assignProperty(Object* object, Field& field, Value&& value, Signal changed) {
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    (object->*changed)();
    return true;
}

} // namespace tillora
