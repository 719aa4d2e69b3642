/*
 * Uses a marker file next to the store to tell a store that vanished or was emptied from one that
 * was never there. The calls follow start-up: storeAbsence looks before the store is opened,
 * rememberStore leaves the marker afterwards, and storeAbsenceReport words the finding. The
 * marker's contents don't matter, just its presence.
 */
#include "StorePresence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tillora {

std::filesystem::path storePresenceMarker(const std::filesystem::path& storeFile) {
    auto marker = storeFile;
    marker += ".existed";
    return marker;
}

StoreAbsence storeAbsence(const std::filesystem::path& storeFile) {
    struct stat facts {};
    if (::lstat(storePresenceMarker(storeFile).c_str(), &facts) != 0)
        return StoreAbsence::None;
    // ENOENT alone counts as missing; another failure, such as a folder that can't be searched,
    // proves nothing about the store and gives None.
    if (::lstat(storeFile.c_str(), &facts) != 0)
        return errno == ENOENT ? StoreAbsence::Missing : StoreAbsence::None;
    return S_ISREG(facts.st_mode) && facts.st_size == 0 ? StoreAbsence::Emptied : StoreAbsence::None;
}

bool rememberStore(const std::filesystem::path& storeFile) {
    const auto marker = storePresenceMarker(storeFile);
    // Without O_EXCL an existing marker opens normally, so a repeated call succeeds; O_NOFOLLOW
    // makes the open fail if the marker is a symbolic link.
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool kept = ::fsync(fd) == 0;
    ::close(fd);
    if (!kept)
        return false;
    // The marker's entry in the folder must outlast a crash just as the store's does.
    const int folder = ::open(storeFile.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
}

std::string storeAbsenceReport(StoreAbsence absence, const std::filesystem::path& storeFile) {
    if (absence == StoreAbsence::None)
        return {};
    const std::string found = absence == StoreAbsence::Missing ? "was missing" : "was empty";
    return "This terminal's storage (" + storeFile.string() + ") " + found +
           " at start-up, though an earlier start used it: the queued sales, sign-in and baskets it held "
           "are not here. Tillora starts with a new, empty store. If the file can be restored from a "
           "backup, close Tillora and put it back; otherwise report this to the back office.";
}

} // namespace tillora
