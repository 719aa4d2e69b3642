/*
 * Turns a JSON tree into nested QVariants by recursion, so the members of objects and the entries
 * of arrays pass through the same function as the root.
 */
#include "JsonVariant.h"

#include <QVariantList>
#include <QVariantMap>

namespace tillora {

QVariant toVariant(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        QVariantMap map;
        for (const auto& [key, member] : value.items())
            map.insert(QString::fromStdString(key), toVariant(member));
        return map;
    }
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const auto& entry : value)
            list.append(toVariant(entry));
        return list;
    }
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::boolean:
        return value.get<bool>();
    // All three number kinds leave as double: 3 becomes 3.0, and an integer beyond 2^53 may be
    // rounded.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return value.get<double>();
    // Null ends up here and gives an invalid QVariant.
    default:
        return {};
    }
}

} // namespace tillora
