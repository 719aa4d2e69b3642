/*
 * Gives a test its own temporary directory, which is removed with its contents when the object is
 * destroyed.
 */
#pragma once

#include <QTemporaryDir>

#include <filesystem>

namespace tillora::testing {

struct TempDir {
    QTemporaryDir dir;
    [[nodiscard]] std::filesystem::path path() const { return dir.path().toStdString(); }
    [[nodiscard]] std::filesystem::path file(const char* name) const { return path() / name; }
};

} // namespace tillora::testing
