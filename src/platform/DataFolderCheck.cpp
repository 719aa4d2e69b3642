/*
 * Judges by type, owner and permission bits whether a folder and the named files in it may be
 * used. claimDataFolder makes the folder if it is absent, then runs folderProblem on it and
 * fileProblem on the names in turn, stopping at the first refusal. An empty optional means no
 * objection. A refusal carries the path, the reason and a remedy, which refusalMessage joins into
 * one text.
 */
#include "DataFolderCheck.h"

#include <sys/stat.h>

#include <cstdio>
#include <system_error>

namespace tillora {
namespace {

// The mask drops the file type bits and leaves at most four octal digits, so the text and its
// terminator fit in eight bytes: st_mode 040775 gives "0775".
std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

std::optional<DataFolderRefusal> ownerProblem(const std::filesystem::path& path, const struct stat& facts,
                                              uid_t user) {
    if (facts.st_uid == user)
        return std::nullopt;
    return DataFolderRefusal{path,
                             "belongs to user " + std::to_string(facts.st_uid) +
                                 ", not to the user running Tillora (" + std::to_string(user) + ")",
                             "if it is this terminal's, give it to this user (chown " + std::to_string(user) +
                                 " " + quoted(path) + "); otherwise remove it"};
}

// stat follows links, so the folder may itself be a link and the facts are then its target's;
// fileProblem uses lstat instead.
std::optional<DataFolderRefusal> folderProblem(const std::filesystem::path& folder, uid_t user) {
    struct stat facts {};
    if (::stat(folder.c_str(), &facts) != 0)
        return DataFolderRefusal{folder, "cannot be read (" + std::generic_category().message(errno) + ")",
                                 "check that this user may open " + quoted(folder)};
    if (!S_ISDIR(facts.st_mode))
        return DataFolderRefusal{folder, "is not a folder",
                                 "set TILLORA_DATA_DIR to a folder, or move " + quoted(folder) + " away"};
    if (auto problem = ownerProblem(folder, facts, user))
        return problem;
    // Only write bits count for the folder: 0755 passes, while 0775 leaves 0020 after the mask and
    // is refused.
    if ((facts.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return DataFolderRefusal{folder,
                                 "can be changed by other users (mode " + octalMode(facts.st_mode) + ")",
                                 "chmod go-w " + quoted(folder)};
    return std::nullopt;
}

std::optional<DataFolderRefusal> fileProblem(const std::filesystem::path& file, uid_t user) {
    struct stat facts {};
    if (::lstat(file.c_str(), &facts) != 0)
        return std::nullopt; // not there yet: it will be made by this user, 0600
    // Tested before the owner, because lstat describes the link itself and not the file it points
    // at.
    if (S_ISLNK(facts.st_mode))
        return DataFolderRefusal{file, "is a symbolic link, which Tillora does not follow",
                                 "put the file itself in place of the link " + quoted(file) +
                                     ", or remove the link"};
    if (!S_ISREG(facts.st_mode))
        return DataFolderRefusal{file, "is not a regular file",
                                 "move " + quoted(file) + " out of the folder"};
    if (auto problem = ownerProblem(file, facts, user))
        return problem;
    // Stricter than for the folder: a single group or other bit is enough, so 0640 is refused and
    // 0600 passes.
    if ((facts.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return DataFolderRefusal{file, "can be read by other users (mode " + octalMode(facts.st_mode) + ")",
                                 "chmod 600 " + quoted(file)};
    return std::nullopt;
}

} // namespace

std::optional<DataFolderRefusal> claimDataFolder(const std::filesystem::path& folder,
                                                 const std::vector<std::string>& files, uid_t user) {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        // Made here: only its owner may look in. Its parents are the user's own business.
        std::filesystem::create_directories(folder.parent_path(), ec);
        // EEXIST is accepted because the folder may have appeared since the exists call, or that
        // call may have failed; folderProblem then judges whatever is there. Trouble with making
        // the parents also surfaces here, through mkdir's errno.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return DataFolderRefusal{
                folder, "cannot be made (" + std::generic_category().message(errno) + ")",
                "make " + quoted(folder) +
                    " for this user, or set TILLORA_DATA_DIR to a folder this user may write"};
    }
    if (auto problem = folderProblem(folder, user))
        return problem;
    for (const std::string& name : files)
        if (auto problem = fileProblem(folder / name, user))
            return problem;
    return std::nullopt;
}

std::string refusalMessage(const DataFolderRefusal& refusal) {
    return "the data folder is not safe to use: " + refusal.path.string() + " " + refusal.problem +
           ". To fix: " + refusal.fix + ".";
}

} // namespace tillora
