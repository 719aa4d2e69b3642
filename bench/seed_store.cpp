// Seeds a data folder's store for start-up measurements: COUNT queued sales, and PRODUCTS
// products of the generated shop (none when left out). With `earlier`, the file an earlier
// version left: the COUNT sales as one list in the values table, for the terminal to convert.
// With `signed-in`, a stored session as a restart finds it (locked, its PIN asked for), sealed
// under a new key file beside the store.
//   seed_store DATA_DIR COUNT [PRODUCTS [signed-in]]
//   seed_store DATA_DIR COUNT earlier
#include "CatalogueFixture.h"
#include "QueuedSaleFixture.h"
#include "backoffice/ProductCodec.h"
#include "platform/ProtectedLocalStore.h"
#include "platform/SodiumCredentialVault.h"
#include "platform/SqliteLocalStore.h"
#include "platform/VaultKeySource.h"
#include "selling/StoredCatalogue.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Layout 1: one values table, the queue as one list under "pending_sales".
bool writeEarlierLayout(const std::filesystem::path& file, int count) {
    tillora::Json sales = tillora::Json::array();
    for (int i = 0; i < count; ++i)
        sales.push_back(tillora::bench::queuedSale(i));
    sqlite3* db = nullptr;
    bool written =
        sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                     "PRAGMA user_version = 1;",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    written = written && sqlite3_prepare_v2(db, "INSERT INTO kv VALUES('pending_sales', ?1)", -1, &insert,
                                            nullptr) == SQLITE_OK;
    const std::string text = tillora::dumpJson(sales);
    written = written &&
              sqlite3_bind_text(insert, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC) ==
                  SQLITE_OK &&
              sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return written;
}

bool writeSession(tillora::LocalStore& store, const std::filesystem::path& folder) {
    const auto key = tillora::obtainVaultKey({nullptr, "seed", folder / "credentials.key", false});
    const auto vault = key.key ? tillora::SodiumCredentialVault::withKey(key.key->key) : nullptr;
    if (!vault)
        return false;
    tillora::ProtectedLocalStore sealed(store, *vault);
    return sealed.writeAll({
        {"terminal_token", "seeded-terminal"},
        {"terminal_name", "Seeded lane"},
        {"pos_auth_token", "seeded-session"},
        {"pos_auth_user", R"({"email":"ada@tillora.test","name":"Ada"})"},
        {"staff", R"({"id":1,"name":"Ada","email":"ada@tillora.test","client_id":1})"},
        {"pos_is_locked", "true"},
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: seed_store DATA_DIR COUNT [PRODUCTS [signed-in]]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    if (argc == 4 && std::strcmp(argv[3], "earlier") == 0) {
        if (!writeEarlierLayout(folder / "tillora.sqlite3", std::atoi(argv[2]))) {
            std::fprintf(stderr, "cannot write the earlier store\n");
            return 1;
        }
        return 0;
    }
    auto opened = tillora::SqliteLocalStore::open(folder / "tillora.sqlite3", "seed");
    if (!opened.store) {
        std::fprintf(stderr, "cannot open the store: %s\n", opened.error.c_str());
        return 1;
    }
    const int count = std::atoi(argv[2]);
    if (count > 0 && !tillora::bench::fillQueue(*opened.store, count)) {
        std::fprintf(stderr, "cannot write the queue\n");
        return 1;
    }
    const int products = argc >= 4 ? std::atoi(argv[3]) : 0;
    if (products > 0 && !tillora::StoredCatalogue(*opened.store)
                             .write(tillora::productsFromJson(tillora::bench::makeCatalogue(products)))) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        return 1;
    }
    if (argc == 5 && (std::strcmp(argv[4], "signed-in") != 0 || !writeSession(*opened.store, folder))) {
        std::fprintf(stderr, "cannot write the session\n");
        return 1;
    }
    return 0;
}
