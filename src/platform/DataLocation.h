#pragma once

#include <filesystem>

namespace tillora {

// The folder that holds the local store and its key file: TILLORA_DATA_DIR when set, otherwise
// the per-user application data folder of the application identifier. A relative TILLORA_DATA_DIR
// throws std::invalid_argument with the message to show.
[[nodiscard]] std::filesystem::path dataDirectory();

} // namespace tillora
