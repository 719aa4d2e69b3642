// Writes one value and then ends as the desktop or the power would end it: with "kill" (the
// default) it kills itself without any clean-up, as a power cut would; with "serve" it prints
// "ready" and waits in its event loop until a signal ends it, as a desktop shutdown does.
#include "platform/QuitOnSignals.h"
#include "platform/SqliteLocalStore.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5)
        return 2;
    const bool serve = argc == 5 && std::string_view(argv[4]) == "serve";
    QCoreApplication app(argc, argv);
    const tillora::QuitOnSignals quit;
    auto opened = tillora::SqliteLocalStore::open(argv[1], "child");
    if (!opened.store || !opened.store->write(argv[2], argv[3]))
        return 3;
    if (!serve) {
        std::raise(SIGKILL);
        return 0;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
