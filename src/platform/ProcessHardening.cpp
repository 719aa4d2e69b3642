#include "ProcessHardening.h"

#include <sys/prctl.h>
#include <sys/stat.h>

namespace tillora {

bool keepMemoryPrivate() {
    // Not dumpable: no core file, and no ptrace attach or /proc/<pid>/mem read by the same user.
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

void keepNewFilesPrivate() {
    ::umask(S_IRWXG | S_IRWXO);
}

} // namespace tillora
