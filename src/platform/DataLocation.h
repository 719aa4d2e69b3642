#pragma once

#include <filesystem>

namespace tillora {

// The folder that holds the local store and its key file: TILLORA_DATA_DIR when set, otherwise
// the per-user application data folder of the application identifier.
[[nodiscard]] std::filesystem::path dataDirectory();

} // namespace tillora
