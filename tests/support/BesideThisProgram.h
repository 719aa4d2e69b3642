#pragma once

#include <filesystem>
#include <string>

namespace tillora::testing {

// A file the build puts beside the test programs (a helper program, a copied fixture), found from
// the running program: compiled code never names the folder the build happens to be in, so a
// build in another folder reuses the compiler cache.
inline std::filesystem::path besideThisProgram(const std::string& name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

} // namespace tillora::testing
