// Seeds a data folder's store for start-up measurements: COUNT queued sales, and PRODUCTS
// products of the generated shop (none when left out).
//   seed_store DATA_DIR COUNT [PRODUCTS]
#include "CatalogueFixture.h"
#include "QueuedSaleFixture.h"
#include "backoffice/ProductCodec.h"
#include "platform/SqliteLocalStore.h"
#include "selling/StoredCatalogue.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: seed_store DATA_DIR COUNT [PRODUCTS]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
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
    const int products = argc == 4 ? std::atoi(argv[3]) : 0;
    if (products > 0 && !tillora::StoredCatalogue(*opened.store)
                             .write(tillora::productsFromJson(tillora::bench::makeCatalogue(products)))) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        return 1;
    }
    return 0;
}
