#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tillora {

// Why the folder that holds the store and its key cannot be trusted, with the path at fault and
// what the owner of the terminal can do about it.
struct DataFolderRefusal {
    std::filesystem::path path;
    std::string problem;
    std::string fix;
};

// The folder that holds the lane's store and key must be the running user's alone, as ssh treats
// its keys: anyone else who can write there can swap the store for one with forged sales or plant
// a key they know. Makes the folder (0700) when it does not exist yet; otherwise changes nothing.
// `files` are the names inside it that are opened later: each one present must be a regular file
// (never a link), owned by `user` and unreadable by others.
[[nodiscard]] std::optional<DataFolderRefusal>
claimDataFolder(const std::filesystem::path& folder, const std::vector<std::string>& files, uid_t user);

// "the data folder F ...: fix" for the start-up message.
[[nodiscard]] std::string refusalMessage(const DataFolderRefusal& refusal);

} // namespace tillora
