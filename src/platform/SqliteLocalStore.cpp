#include "SqliteLocalStore.h"

#include <sqlite3.h>

#include <system_error>

namespace tillora {
namespace {

struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

std::string lastError(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

enum class OpenStatus { Ok, Unreadable, Failed };

bool isDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Opens the file and checks that it is a usable kv database. Only a file that is damaged counts
// as unreadable; a busy or locked one (another process) is a plain failure and is left alone.
OpenStatus openChecked(const std::filesystem::path& file, int busyTimeoutMs, sqlite3*& db,
                       std::string& error) {
    db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const auto fail = [&](OpenStatus status) {
        error = lastError(db);
        sqlite3_close(db);
        db = nullptr;
        return status;
    };
    int code = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (code != SQLITE_OK)
        return fail(isDamage(code) ? OpenStatus::Unreadable : OpenStatus::Failed);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        code = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
        if (code != SQLITE_OK)
            return fail(isDamage(code) ? OpenStatus::Unreadable : OpenStatus::Failed);
    }
    {
        Statement check(db, "PRAGMA quick_check");
        code = check.handle ? sqlite3_step(check.handle) : sqlite3_errcode(db);
        if (code != SQLITE_ROW) {
            if (isDamage(code) || isDamage(sqlite3_errcode(db)))
                return fail(OpenStatus::Unreadable);
            return fail(OpenStatus::Failed);
        }
        const std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.handle, 0));
        if (verdict != "ok") {
            error = "integrity check failed: " + verdict;
            sqlite3_close(db);
            db = nullptr;
            return OpenStatus::Unreadable;
        }
    }
    code = sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                        nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return fail(isDamage(code) ? OpenStatus::Unreadable : OpenStatus::Failed);
    return OpenStatus::Ok;
}

std::filesystem::path moveAside(const std::filesystem::path& file, const std::string& stamp) {
    std::filesystem::path target = file;
    target += ".corrupt-" + stamp;
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += suffix;
        std::filesystem::path sideTarget = target;
        sideTarget += suffix;
        std::error_code ignored;
        if (std::filesystem::exists(side, ignored))
            std::filesystem::rename(side, sideTarget, ignored);
    }
    return ec ? std::filesystem::path{} : target;
}

} // namespace

SqliteLocalStore::OpenResult SqliteLocalStore::open(const std::filesystem::path& file,
                                                    const std::string& stamp, int busyTimeoutMs) {
    OpenResult result;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    sqlite3* db = nullptr;
    if (openChecked(file, busyTimeoutMs, db, result.error) == OpenStatus::Unreadable) {
        result.setAside = moveAside(file, stamp);
        if (!result.setAside.empty())
            openChecked(file, busyTimeoutMs, db, result.error);
    }
    if (db) {
        result.store.reset(new SqliteLocalStore(db, file));
        result.error.clear();
    }
    return result;
}

SqliteLocalStore::SqliteLocalStore(sqlite3* db, std::filesystem::path file)
    : m_db(db)
    , m_file(std::move(file)) {}

SqliteLocalStore::~SqliteLocalStore() {
    sqlite3_close(m_db);
}

std::optional<std::string> SqliteLocalStore::read(const std::string& key) const {
    Statement statement(m_db, "SELECT value FROM kv WHERE key = ?1");
    if (!statement.handle)
        return std::nullopt;
    sqlite3_bind_text(statement.handle, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement.handle) != SQLITE_ROW)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 0));
    const int size = sqlite3_column_bytes(statement.handle, 0);
    return std::string(text ? text : "", static_cast<std::size_t>(size));
}

bool SqliteLocalStore::write(const std::string& key, const std::string& value) {
    return execute(
        "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        key, &value);
}

bool SqliteLocalStore::remove(const std::string& key) {
    return execute("DELETE FROM kv WHERE key = ?1", key, nullptr);
}

bool SqliteLocalStore::writeAll(const std::vector<Change>& changes) {
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (const auto& [key, value] : changes)
        if (!(value ? write(key, *value) : remove(key))) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool SqliteLocalStore::execute(const char* sql, const std::string& key, const std::string* value) {
    Statement statement(m_db, sql);
    if (!statement.handle)
        return false;
    sqlite3_bind_text(statement.handle, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (value)
        sqlite3_bind_text(statement.handle, 2, value->data(), static_cast<int>(value->size()),
                          SQLITE_TRANSIENT);
    return sqlite3_step(statement.handle) == SQLITE_DONE;
}

} // namespace tillora
