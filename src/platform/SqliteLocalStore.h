#pragma once

#include "LocalStore.h"

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace tillora {

// LocalStore in one SQLite file: table kv(key, value), table queue, the catalogue's tables and the
// lane's journal of sales, WAL journal,
// synchronous=FULL so that a write has reached the disk when it returns. The layout carries a version
// (user_version). One thread uses a store: the one that opened it.
class SqliteLocalStore final : public LocalStore {
public:
    static constexpr int LayoutVersion = 5;
    // The queue keeps an index of the records whose text holds this (a refused sale's state, as
    // the sale codec writes it), so that a start counts a week's refusals without reading the
    // week. Added to a file at its first writable open; an older version keeps it up to date
    // without knowing it, and a file without it is read whole.
    static constexpr std::string_view IndexedQueueText = "\"failed\"";
    // Set when a check of the whole file found damage: the next open sets the file aside and
    // carries over what still reads, as it does with a file found damaged at opening.
    static constexpr const char* DamageFoundKey = "store_damage_found";

    struct Options {
        // Bounds the wait for another process's lock before an operation counts as failed; it
        // runs on the caller's thread, so it stays short.
        int busyTimeoutMs = 500;
        // Opens the file without ever writing to it (a store on read-only media behaves so).
        bool readOnly = false;
        // Caps the file's size in pages (a full disk, for tests); 0: no cap.
        int maxPageCount = 0;
    };

    struct Salvage {
        std::size_t recovered = 0;          // values carried over from the damaged file
        bool pendingSalesRecovered = false; // every queued sale the damaged file named came over
        bool hadPendingSales = false;       // the damaged file still named a queue we could read or not
        std::size_t queuedFound = 0;        // queued sales the damaged file names, readable or not
        std::size_t queuedRecovered = 0;    // of those, the ones carried over
    };

    struct OpenResult {
        std::unique_ptr<SqliteLocalStore> store; // null when the store cannot be used at all
        std::filesystem::path setAside;          // where a damaged file was moved, if one was
        Salvage salvage;                         // what came over from the damaged file
        bool readOnly = false;                   // opened without writing (read-only media)
        std::string error;
    };

    // Opens (or creates) the database. A damaged file is moved aside under a name never used
    // before, every value that still reads is carried over into a fresh file, and `salvage` says
    // what came over. A file of a newer layout is refused: it is never written into.
    [[nodiscard]] static OpenResult open(const std::filesystem::path& file, const std::string& stamp,
                                         Options options);
    [[nodiscard]] static OpenResult open(const std::filesystem::path& file, const std::string& stamp) {
        return open(file, stamp, Options{});
    }
    [[nodiscard]] static OpenResult open(const std::filesystem::path& file, const std::string& stamp,
                                         int busyTimeoutMs) {
        Options options;
        options.busyTimeoutMs = busyTimeoutMs;
        return open(file, stamp, options);
    }

    ~SqliteLocalStore() override;
    SqliteLocalStore(const SqliteLocalStore&) = delete;
    SqliteLocalStore& operator=(const SqliteLocalStore&) = delete;

    [[nodiscard]] StoredRead readChecked(const std::string& key) const override;
    [[nodiscard]] bool write(const std::string& key, const std::string& value) override;
    [[nodiscard]] bool remove(const std::string& key) override;
    [[nodiscard]] bool writeAll(const std::vector<Change>& changes) override;
    [[nodiscard]] bool update(const std::string& key, const Updater& change) override;
    [[nodiscard]] std::optional<std::vector<std::string>>
    keysWithPrefix(const std::string& prefix) const override;
    [[nodiscard]] bool updateWithJournal(const std::string& key, const Updater& change,
                                         const JournalEdit& edit) override;
    [[nodiscard]] std::optional<std::vector<JournalRecord>>
    journalFind(const JournalQuery& query) const override;
    [[nodiscard]] std::optional<std::int64_t> journalPrune(std::int64_t beforeMs) override;
    [[nodiscard]] QueuedRead queueRead(const std::string& id) const override;
    // Records holding IndexedQueueText are found through an index of their own; any other text
    // reads the whole queue.
    [[nodiscard]] std::optional<std::vector<QueuedRecord>>
    queueHolding(const std::string& text) const override;
    [[nodiscard]] std::optional<std::int64_t> queueSize() const override;
    [[nodiscard]] std::optional<std::vector<QueuedRecord>> queueAt(std::int64_t offset,
                                                                   std::int64_t limit) const override;
    [[nodiscard]] std::optional<std::vector<QueuedRecord>> queueAfter(std::int64_t position,
                                                                      std::int64_t limit) const override;
    [[nodiscard]] bool queueUpdate(const std::string& id, const QueueUpdater& change) override;
    [[nodiscard]] bool queueImport(const std::vector<QueuedRecord>& records,
                                   const std::vector<Change>& changes) override;
    [[nodiscard]] std::optional<std::int64_t> changeStamp() const override;
    [[nodiscard]] bool readCatalogue(const CatalogueReader& reader) const override;
    [[nodiscard]] bool replaceCatalogue(std::string_view image, const std::vector<StoredCounts>& counts,
                                        const std::vector<Change>& changes) override;
    [[nodiscard]] bool readOlderCatalogueRows(const CatalogueVisitor& row) const override;
    [[nodiscard]] std::optional<std::vector<StoredCounts>>
    takeStock(const std::vector<StockTaken>& lines) override;

    // Reads every page of `file` on a connection of its own (for a worker thread: it takes time in
    // proportion to the file). False only when it found damage.
    [[nodiscard]] static bool checkWhole(const std::filesystem::path& file);
    // Records that the file is damaged, for the next open.
    [[nodiscard]] bool markDamaged();
    // Empties a write-ahead log that a big write left and a reader kept from being emptied; for
    // when that reader (the background check) is done.
    void checkpointBigLog();

    // Whether a value can be written now (a committed write and its removal); for start-up.
    [[nodiscard]] bool canWrite();

    [[nodiscard]] const std::filesystem::path& file() const { return m_file; }

private:
    // A write that leaves more than this in the write-ahead log (a catalogue, a queue converted)
    // is checkpointed at once and the log emptied: left for the next write, a stop before one
    // left the next start to read the whole log again (60 MB after a converted queue). Twice the
    // log's size limit, so the lane's ordinary commits never pay for it.
    static constexpr int LogPageBytes = 4096;
    static constexpr int BigLogPages = 2 * 4194304 / LogPageBytes;
    static constexpr int AutoCheckpointPages = 1000;
    SqliteLocalStore(sqlite3* db, std::filesystem::path file, int busyTimeoutMs);
    static int afterCommit(void* self, sqlite3* db, const char* schema, int logPages);
    void emptyBigLog();
    [[nodiscard]] bool execute(const char* sql, const std::string& key, const std::string* value);
    [[nodiscard]] bool applyInTransaction(const std::vector<Change>& changes);
    [[nodiscard]] bool commit();
    [[nodiscard]] bool readCatalogueInTransaction(const CatalogueReader& reader) const;
    [[nodiscard]] bool journalApply(const JournalEdit& edit);
    [[nodiscard]] std::optional<std::vector<JournalRecord>> journalSelect(const JournalQuery& query,
                                                                          bool newestFirst) const;
    [[nodiscard]] bool queuePut(const std::string& id, const QueuedRecord& record);
    [[nodiscard]] std::optional<std::vector<QueuedRecord>> queueRows(const char* sql, std::int64_t first,
                                                                     std::int64_t second) const;

    sqlite3* m_db;
    // A read-only file of an older layout has no queue table: it reads as an empty queue.
    bool m_hasQueue = true;
    // Nor the catalogue's tables: it reads as no catalogue, and the catalogue stays in its older form.
    bool m_hasCatalogue = true;
    bool m_hasOlderCatalogue = true;
    // Nor the journal: it reads as empty.
    bool m_hasJournal = true;
    std::filesystem::path m_file;
    int m_busyTimeoutMs;
};

} // namespace tillora
