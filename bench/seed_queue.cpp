// Seeds a data folder's store with queued sales, for start-up measurements:
//   seed_queue DATA_DIR COUNT
#include "QueuedSaleFixture.h"
#include "platform/SqliteLocalStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    // Wrong usage ends with 2, a store that cannot be opened or written with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: seed_queue DATA_DIR COUNT\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    auto opened = tillora::SqliteLocalStore::open(folder / "tillora.sqlite3", "seed");
    if (!opened.store) {
        std::fprintf(stderr, "cannot open the store: %s\n", opened.error.c_str());
        return 1;
    }
    // atoi gives 0 for text that is not a number. A count of 0 or less leaves the queue untouched
    // and still ends with 0.
    const int count = std::atoi(argv[2]);
    if (count > 0 && !tillora::bench::fillQueue(*opened.store, count)) {
        std::fprintf(stderr, "cannot write the queue\n");
        return 1;
    }
    return 0;
}
