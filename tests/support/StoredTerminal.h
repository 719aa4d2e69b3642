#pragma once

#include "backoffice/Json.h"
#include "selling/StoredCatalogue.h"
#include "support/MemoryLocalStore.h"

#include <cstdint>

namespace tillora::testing {

// The sales in a store's queue, in order, as stored.
inline Json queuedSales(const LocalStore& store) {
    Json queue = Json::array();
    std::int64_t position = 0;
    while (const auto page = store.queueAfter(position, 100)) {
        if (page->empty())
            break;
        for (const QueuedRecord& record : *page) {
            queue.push_back(Json::parse(record.value));
            position = record.position;
        }
    }
    return queue;
}

// What a terminal finds in its store when it starts, and what it leaves there: shared by the
// fixtures that build a few units and the one that builds the whole terminal.
struct StoredTerminal {
    MemoryLocalStore storage;
    // The store the units see, when it is not `storage` itself (a failing or real one).
    LocalStore* port = nullptr;

    [[nodiscard]] LocalStore& store() { return port ? *port : storage; }

    void signIn() {
        storage.values["pos_auth_token"] = "tok";
        storage.values["pos_is_locked"] = "false\ntok"; // the open lock of this session
        storage.values["pos_auth_user"] = R"({"email":"ada@shop.test"})";
        storage.values["staff"] = R"({"id":4,"name":"Ada","email":"ada@shop.test","client_id":9})";
    }
    // A stored catalogue of products {id, uuid "#P<id>", name, price, stock}.
    void stock(const char* productsJson) { storage.values["products"] = productsJson; }

    // The catalogue as stored, whatever its shape inside the store.
    [[nodiscard]] Json storedProducts() {
        return StoredCatalogue(storage).readJson().value_or(Json(nullptr));
    }
    [[nodiscard]] Json storedQueue() { return queuedSales(storage); }
};

} // namespace tillora::testing
