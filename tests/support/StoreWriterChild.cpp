// Writes one value and then kills itself without any clean-up, as a power cut would end it.
#include "platform/SqliteLocalStore.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    auto opened = tillora::SqliteLocalStore::open(argv[1], "child");
    if (!opened.store || !opened.store->write(argv[2], argv[3]))
        return 3;
    std::raise(SIGKILL);
    return 0;
}
