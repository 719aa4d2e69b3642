// A queued sale as a checkout stores it: four lines, a staff member, the bookkeeping of the
// queue; about 550 bytes of JSON.
#pragma once

#include "backoffice/Json.h"
#include "platform/LocalStore.h"

#include <string>
#include <vector>

namespace tillora::bench {

inline Json queuedSale(int number) {
    Json products = Json::array();
    for (int line = 0; line < 4; ++line)
        products.push_back(Json{{"id", 1000 + line},
                                {"uuid", "prod-" + std::to_string(1000 + line)},
                                {"name", "Product number " + std::to_string(1000 + line)},
                                {"quantity", 1 + line % 3},
                                {"price", 2.5 + line},
                                {"discount", ""}});
    return Json{{"transaction_id", "cart-" + std::to_string(number) + "-7f3a9c2e"},
                {"customer_name", "Walk-in Customer"},
                {"payment_method", "cash"},
                {"total", 31.5},
                {"cash_given", 50},
                {"change", 18.5},
                {"staff", Json{{"id", 4}, {"name", "Ada Obi"}}},
                {"products", products},
                {"state", "pending"},
                {"created_at", 1765800000000LL + number},
                {"attempts", 0},
                {"last_attempt_at", nullptr}};
}

// `count` queued sales written in one transaction, numbered from `first`.
inline bool fillQueue(LocalStore& store, int count, int first = 0) {
    std::vector<QueuedRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = first; i < first + count; ++i) {
        const Json sale = queuedSale(i);
        records.push_back({sale["transaction_id"].get<std::string>(), dumpJson(sale), {}, 0});
    }
    return store.queueImport(records, {});
}

} // namespace tillora::bench
