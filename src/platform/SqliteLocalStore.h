#pragma once

#include "LocalStore.h"

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace tillora {

// LocalStore in one SQLite file: table kv(key, value), WAL journal, synchronous=FULL so that a
// write has reached the disk when it returns.
class SqliteLocalStore final : public LocalStore {
public:
    struct OpenResult {
        std::unique_ptr<SqliteLocalStore> store; // null when even a fresh file cannot be opened
        std::filesystem::path setAside;          // where an unreadable file was moved, if one was
        std::string error;
    };

    // Opens (or creates) the database. A file that cannot be opened or fails its integrity check
    // is moved aside as "<name>.corrupt-<stamp>" and a fresh one is started in its place.
    // `busyTimeoutMs` bounds the wait for another process's lock before a write counts as failed.
    [[nodiscard]] static OpenResult open(const std::filesystem::path& file, const std::string& stamp,
                                         int busyTimeoutMs = 2000);

    ~SqliteLocalStore() override;
    SqliteLocalStore(const SqliteLocalStore&) = delete;
    SqliteLocalStore& operator=(const SqliteLocalStore&) = delete;

    [[nodiscard]] std::optional<std::string> read(const std::string& key) const override;
    [[nodiscard]] bool write(const std::string& key, const std::string& value) override;
    [[nodiscard]] bool remove(const std::string& key) override;
    [[nodiscard]] bool writeAll(const std::vector<Change>& changes) override;

    [[nodiscard]] const std::filesystem::path& file() const { return m_file; }

private:
    SqliteLocalStore(sqlite3* db, std::filesystem::path file);
    [[nodiscard]] bool execute(const char* sql, const std::string& key, const std::string* value);

    sqlite3* m_db;
    std::filesystem::path m_file;
};

} // namespace tillora
