#pragma once

#include "Json.h"

#include <QVariant>

namespace tillora {

// JSON records as QML sees them (maps, lists, numbers, texts).
[[nodiscard]] QVariant toVariant(const Json& value);

} // namespace tillora
