#include "SqliteLocalStore.h"

#include <sqlite3.h>

#include <algorithm>

#include <cstdint>
#include <map>
#include <set>
#include <system_error>

namespace tillora {
namespace {

// The condition of the queue's index of marked records, written the same in the index and in the
// query that reads through it (the text holds no quote of SQL's own).
std::string markedCondition() {
    return "instr(value, '" + std::string(SqliteLocalStore::IndexedQueueText) + "') > 0";
}

// Owns one prepared statement for the length of a scope. A failed prepare leaves the handle null,
// so callers test it before stepping; the reason stays on the connection for sqlite3_errcode.
// Parameters count from 1, columns from 0.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    // sqlite3_finalize accepts null, so a statement that failed to prepare needs no case of its
    // own.
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary may be passed.
    // bindView() saves that copy and leaves the lifetime to the caller.
    void bind(int index, const std::string& text) const {
        sqlite3_bind_text(handle, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t number) const { sqlite3_bind_int64(handle, index, number); }
    void bind(int index, double number) const { sqlite3_bind_double(handle, index, number); }
    // The text must outlive the statement's next step.
    void bindView(int index, std::string_view text) const {
        // An empty view may point nowhere, which SQLite would bind as NULL.
        sqlite3_bind_text(handle, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                          SQLITE_STATIC);
    }
    // No value is bound as NULL, while an empty view is bound as an empty text, so a column can
    // tell the two apart.
    void bindView(int index, std::optional<std::string_view> text) const {
        if (text)
            bindView(index, *text);
        else
            sqlite3_bind_null(handle, index);
    }
    // An absent number is bound as NULL rather than 0; optionalNumber() gives it back as absent.
    void bind(int index, std::optional<double> number) const {
        if (number)
            sqlite3_bind_double(handle, index, *number);
        else
            sqlite3_bind_null(handle, index);
    }
    // The text is asked for before its size: sqlite3_column_text may convert the value, and
    // sqlite3_column_bytes then counts the converted form. A NULL has size 0 and reads as an empty
    // string, and the explicit size keeps zero bytes inside the text.
    [[nodiscard]] std::string column(int index) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
        const int size = sqlite3_column_bytes(handle, index);
        return {text ? text : "", static_cast<std::size_t>(size)};
    }
    // Valid until the next step.
    [[nodiscard]] std::string_view textView(int index) const {
        // NULL and an empty text both come back as an empty view here; where the difference
        // matters, optionalTextView() keeps it.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
        const int size = sqlite3_column_bytes(handle, index);
        return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
    }
    // Valid until the next step.
    [[nodiscard]] std::string_view blobView(int index) const {
        // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both become
        // an empty view.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle, index));
        const int size = sqlite3_column_bytes(handle, index);
        return bytes ? std::string_view(bytes, static_cast<std::size_t>(size)) : std::string_view();
    }
    [[nodiscard]] std::string blob(int index) const { return std::string(blobView(index)); }
    // To be asked before the column is read as another type: after a conversion the type SQLite
    // reports is undefined.
    [[nodiscard]] bool isNull(int index) const { return sqlite3_column_type(handle, index) == SQLITE_NULL; }
    // One call less than asking for the type first: a NULL reads as no text.
    [[nodiscard]] std::optional<std::string_view> optionalTextView(int index) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
        if (!text)
            return std::nullopt;
        return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(handle, index)));
    }
    [[nodiscard]] double number(int index) const { return sqlite3_column_double(handle, index); }
    // sqlite3_column_double turns NULL into 0.0, which would make an unknown figure look like a
    // real zero, hence the test of the type first.
    [[nodiscard]] std::optional<double> optionalNumber(int index) const {
        return isNull(index) ? std::nullopt : std::optional<double>(number(index));
    }
};

// The order is a contract with olderCatalogueRow(), which reads these columns by position: a name
// added or moved here must be moved there too.
constexpr const char* OlderCatalogueColumns =
    "id, uuid, name, sub_title, description, category, sale_price, barcode, available_stock, sold, labels,"
    " image, emoji, sale_units, discount, other";

// The counts under the statement: position, id, available_stock, sold, sold_here.
StoredCounts countsOf(const Statement& row) {
    // The braces fill StoredCounts member by member, so every query whose rows come here must
    // select the five columns in the order given above. An unknown id or sold stays absent instead
    // of becoming 0.
    return {sqlite3_column_int64(row.handle, 0), row.optionalNumber(1), row.number(2), row.optionalNumber(3),
            sqlite3_column_int(row.handle, 4) != 0};
}

// The older form's row under the statement, its texts lent until the next step.
CatalogueRowView olderCatalogueRow(const Statement& row) {
    // Where id stands in the SELECT. With 0, first + 8 is column 8, which is available_stock, the
    // ninth name in OlderCatalogueColumns.
    constexpr int first = 0;
    CatalogueRowView out;
    out.id = row.optionalNumber(first);
    out.uuid = row.textView(first + 1);
    out.name = row.textView(first + 2);
    out.subTitle = row.optionalTextView(first + 3);
    out.description = row.optionalTextView(first + 4);
    out.category = row.optionalTextView(first + 5);
    out.salePrice = row.optionalNumber(first + 6);
    out.barcode = row.optionalTextView(first + 7);
    out.availableStock = row.number(first + 8);
    out.sold = row.optionalNumber(first + 9);
    out.labels = row.optionalTextView(first + 10);
    out.image = row.optionalTextView(first + 11);
    out.emoji = row.optionalTextView(first + 12);
    out.saleUnits = row.optionalTextView(first + 13);
    out.discount = row.optionalNumber(first + 14);
    out.otherMembers = row.textView(first + 15);
    return out;
}

// A null connection means that sqlite3_open_v2 could not even allocate one. The message is copied,
// because SQLite's own buffer does not outlive the connection that the caller is about to close.
std::string lastError(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

// Decides what open() does next: Unreadable has the file set aside and replaced, ReadOnly has it
// opened once more without writing, and Failed leaves it in place and yields no store.
enum class OpenStatus { Ok, Unreadable, ReadOnly, Failed };

// Extended result codes keep the primary code in their low byte. SQLITE_CORRUPT_VTAB, for example,
// is 267, and 267 & 0xFF is 11, SQLITE_CORRUPT. Comparing the full code would miss such variants
// once extended codes are switched on.
bool isDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Masked for the same reason: SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xFF is 8,
// SQLITE_READONLY.
bool isReadOnly(int code) {
    return (code & 0xFF) == SQLITE_READONLY;
}

// Whatever is neither damage nor a read-only file, such as a busy lock or a full disk, falls to
// Failed, so that a passing trouble does not get a good file set aside.
OpenStatus statusFor(int code) {
    if (isDamage(code))
        return OpenStatus::Unreadable;
    return isReadOnly(code) ? OpenStatus::ReadOnly : OpenStatus::Failed;
}

// Brings an older layout up to this one in one transaction. Layout 0 (no version) held the
// same kv table; layout 2 adds the queue, one row per record (AUTOINCREMENT: a position is
// never given twice, so a record appended later always sorts after every earlier one); layout 3
// added the catalogue as one typed row per product (table catalogue, now only read to convert
// it); layout 4 keeps it as one image beside a row of counts per product; layout 5 adds the
// lane's journal of sales, one row per sale, searchable by time, receipt number and total.
int migrate(sqlite3* db) {
    // IF NOT EXISTS lets the same script run from any older layout as well as on an empty file.
    // The version is set inside the transaction, so a crash leaves either the old layout with its
    // old number or the new one complete. The CHECK on catalogue_image allows a single row, and
    // the index on catalogue_counts(id) serves the lookup in takeStock().
    const char* steps =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS queue(position INTEGER PRIMARY KEY AUTOINCREMENT,"
        " id TEXT NOT NULL UNIQUE, value TEXT NOT NULL, note TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE IF NOT EXISTS catalogue_image(id INTEGER PRIMARY KEY CHECK (id = 1),"
        " image BLOB NOT NULL);"
        "CREATE TABLE IF NOT EXISTS catalogue_counts(position INTEGER PRIMARY KEY, id REAL,"
        " available_stock REAL NOT NULL, sold REAL, sold_here INTEGER NOT NULL DEFAULT 0);"
        "CREATE INDEX IF NOT EXISTS catalogue_counts_by_id ON catalogue_counts(id);"
        "CREATE INDEX IF NOT EXISTS catalogue_counts_sold_here ON catalogue_counts(position)"
        " WHERE sold_here;"
        "CREATE TABLE IF NOT EXISTS journal(transaction_id TEXT PRIMARY KEY,"
        " receipt TEXT NOT NULL, at_ms INTEGER NOT NULL, total_cents INTEGER NOT NULL,"
        " value TEXT NOT NULL, refund_of TEXT NOT NULL DEFAULT '');"
        "CREATE INDEX IF NOT EXISTS journal_by_time ON journal(at_ms, receipt);"
        "CREATE INDEX IF NOT EXISTS journal_by_receipt ON journal(receipt);"
        "CREATE INDEX IF NOT EXISTS journal_by_total ON journal(total_cents, at_ms);"
        "CREATE INDEX IF NOT EXISTS journal_refunds ON journal(refund_of) WHERE refund_of <> '';"
        "PRAGMA user_version = 5;"
        "COMMIT;";
    // sqlite3_exec stops at the first step that fails, which can leave the transaction open; it
    // has to be rolled back before the connection is used again. The code is kept from before the
    // ROLLBACK, as the caller sorts it with statusFor().
    const int code = sqlite3_exec(db, steps, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
}

// Opens the file and checks that it is a usable kv database. Only a file that is damaged counts
// as unreadable; a busy or locked one (another process) is a plain failure and is left alone.
OpenStatus openChecked(const std::filesystem::path& file, const SqliteLocalStore::Options& options,
                       sqlite3*& db, std::string& error) {
    db = nullptr;
    // The connection belongs to the thread that opened the store (a check on a worker thread opens
    // its own), so SQLite need not lock it around every call: reading a catalogue's rows makes
    // over a million such calls.
    // Never through a link: the terminal would write its tables into someone else's file.
    const int flags = SQLITE_OPEN_NOFOLLOW |
                      (options.readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                                        : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    const auto fail = [&](OpenStatus status) {
        error = lastError(db);
        sqlite3_close_v2(db);
        db = nullptr;
        return status;
    };
    int code = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (code != SQLITE_OK)
        return fail(statusFor(code));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    // Checked before anything is written, so that a damaged file is set aside as it was found.
    // Only the values here: the queue grows with days offline and is checked in the background
    // (checkWhole), so that opening costs the same with fifty thousand queued sales as with none.
    {
        bool hasQueue = false;
        {
            Statement queue(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'queue'");
            code = queue.handle ? sqlite3_step(queue.handle) : sqlite3_errcode(db);
            hasQueue = code == SQLITE_ROW;
        }
        // A file without the queue is small (or not a store at all): all of it is checked.
        Statement check(db, hasQueue ? "PRAGMA quick_check(kv)" : "PRAGMA quick_check");
        code = check.handle ? sqlite3_step(check.handle) : sqlite3_errcode(db);
        if (code != SQLITE_ROW) {
            if (isDamage(code) || isDamage(sqlite3_errcode(db)))
                return fail(OpenStatus::Unreadable);
            return fail(OpenStatus::Failed);
        }
        const std::string verdict = check.column(0);
        if (verdict != "ok") {
            error = "integrity check failed: " + verdict;
            sqlite3_close_v2(db);
            db = nullptr;
            return OpenStatus::Unreadable;
        }
    }
    int version = 0;
    {
        Statement layout(db, "PRAGMA user_version");
        if (!layout.handle || sqlite3_step(layout.handle) != SQLITE_ROW)
            return fail(OpenStatus::Failed);
        version = sqlite3_column_int(layout.handle, 0);
    }
    if (version > SqliteLocalStore::LayoutVersion) {
        error = "the local store " + file.string() + " has layout " + std::to_string(version) +
                ", written by a newer version of Tillora; this version reads layout " +
                std::to_string(SqliteLocalStore::LayoutVersion) + " and leaves the file untouched";
        sqlite3_close_v2(db);
        db = nullptr;
        return OpenStatus::Failed;
    }
    if (!options.readOnly) {
        // A big write (a catalogue, a queue converted) leaves its log behind until a checkpoint;
        // the limit truncates it then, so the file a start reads again stays small. The page
        // cache is 256 KiB, not SQLite's 2 MB: the catalogue is read once as one image, and the
        // lane's reads (a queue page, a journal search) touch a few pages each; idle at 10k
        // products it was 1.6 MB of the terminal's memory.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                                   "PRAGMA journal_size_limit=4194304", "PRAGMA cache_size=-256"}) {
            code = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
            if (code != SQLITE_OK)
                return fail(statusFor(code));
        }
    }
    if (version < SqliteLocalStore::LayoutVersion && !options.readOnly) {
        code = migrate(db);
        if (code != SQLITE_OK)
            return fail(statusFor(code));
    }
    if (!options.readOnly) {
        // Made once for a file; one that cannot be made (a full disk) leaves the queue read whole.
        const std::string index =
            "CREATE INDEX IF NOT EXISTS queue_marked ON queue(position) WHERE " + markedCondition();
        sqlite3_exec(db, index.c_str(), nullptr, nullptr, nullptr);
    }
    if (options.maxPageCount > 0) {
        const std::string cap = "PRAGMA max_page_count = " + std::to_string(options.maxPageCount);
        sqlite3_exec(db, cap.c_str(), nullptr, nullptr, nullptr);
    }
    return OpenStatus::Ok;
}

// A name beside `file` that no earlier damage used, so one set-aside never overwrites another.
std::filesystem::path unusedAsideName(const std::filesystem::path& file, const std::string& stamp) {
    std::error_code ec;
    // With the file a.db and the stamp s, the names tried are a.db.corrupt-s, a.db.corrupt-s-2,
    // a.db.corrupt-s-3 and so on. A name counts as taken when its -wal or -shm exists too: a log
    // left by an earlier set-aside would otherwise be paired with the wrong database.
    for (int attempt = 1;; ++attempt) {
        std::filesystem::path target = file;
        target += ".corrupt-" + stamp + (attempt == 1 ? "" : "-" + std::to_string(attempt));
        bool taken = false;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::path part = target;
            part += suffix;
            taken = taken || std::filesystem::exists(part, ec);
        }
        if (!taken)
            return target;
    }
}

// Renames the database first and its side files after it. An empty result means that the database
// could not be renamed, and then nothing has been moved.
std::filesystem::path moveAside(const std::filesystem::path& file, const std::string& stamp) {
    std::filesystem::path target = unusedAsideName(file, stamp);
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec)
        return {};
    // SQLite finds the log by the database's name plus "-wal", so the side files take the new name
    // as well. Commits still in the log can then be read from the set-aside file, and the fresh
    // database does not meet a log that is not its own. A failure here does not undo the
    // set-aside.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += suffix;
        std::filesystem::path sideTarget = target;
        sideTarget += suffix;
        std::error_code ignored;
        if (std::filesystem::exists(side, ignored))
            std::filesystem::rename(side, sideTarget, ignored);
    }
    return target;
}

// What still reads in a damaged file.
struct Rescued {
    // Keyed by the stored key, so what the scans and the index lookups find adds up without
    // duplicates.
    std::map<std::string, std::string> kv;
    std::map<std::int64_t, QueuedRecord> queue; // by position: the queue's order survives
    std::set<std::string> queueIdsListed;       // by the queue's index, which damage to rows spares
    std::string catalogueImage;
    // By position, which orders the rows and merges the scans from both ends.
    std::map<std::int64_t, StoredCounts> catalogueCounts;
};

// Every row of a damaged file that still reads: a table scan from each end (rows past a damaged
// page are reached from the other side) and every key the index still lists.
Rescued readableRows(const std::filesystem::path& damaged) {
    Rescued rescued;
    sqlite3* db = nullptr;
    // Opened read-only, so the damaged file stays as it was found for a later look. If it does not
    // open, the empty result lets open() go on with a fresh store.
    if (sqlite3_open_v2(damaged.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return rescued;
    }
    std::map<std::string, std::string>& rows = rescued.kv;
    // Each scan ends at the first step that gives no row, be it the end or an error. If rows 40 to
    // 49 of 100 lie on a damaged page, the first scan yields 1 to 39 and the second 100 down to
    // 50. try_emplace keeps the first reading of a row that both reach.
    for (const char* scan :
         {"SELECT key, value FROM kv ORDER BY rowid", "SELECT key, value FROM kv ORDER BY rowid DESC"}) {
        Statement rowsStatement(db, scan);
        while (rowsStatement.handle && sqlite3_step(rowsStatement.handle) == SQLITE_ROW)
            rows.try_emplace(rowsStatement.column(0), rowsStatement.column(1));
    }
    std::vector<std::string> keys;
    {
        // Reads the keys from the index of the primary key, without touching the table's pages, so
        // it can name rows that neither scan reached.
        Statement index(db, "SELECT key FROM kv ORDER BY key");
        while (index.handle && sqlite3_step(index.handle) == SQLITE_ROW)
            keys.push_back(index.column(0));
    }
    for (const std::string& key : keys) {
        if (rows.contains(key))
            continue;
        // A statement for each key, so that a row that cannot be read costs that row alone and the
        // loop goes on with the next.
        Statement one(db, "SELECT value FROM kv WHERE key = ?1");
        if (!one.handle)
            continue;
        one.bind(1, key);
        if (sqlite3_step(one.handle) == SQLITE_ROW)
            rows.emplace(key, one.column(0));
    }
    for (const char* scan : {"SELECT position, id, value, note FROM queue ORDER BY position",
                             "SELECT position, id, value, note FROM queue ORDER BY position DESC"}) {
        // A file of an older layout may lack the queue or the catalogue tables. The prepare then
        // fails, the handle is null and the loop is skipped, which leaves that part of the result
        // empty.
        Statement queued(db, scan);
        while (queued.handle && sqlite3_step(queued.handle) == SQLITE_ROW) {
            const std::int64_t position = sqlite3_column_int64(queued.handle, 0);
            rescued.queue.try_emplace(
                position, QueuedRecord{queued.column(1), queued.column(2), queued.column(3), position});
        }
    }
    {
        // Ordered by id, this reads the id index alone: it names the sales on damaged row pages.
        Statement listed(db, "SELECT id FROM queue ORDER BY id");
        while (listed.handle && sqlite3_step(listed.handle) == SQLITE_ROW)
            rescued.queueIdsListed.insert(listed.column(0));
    }
    {
        // The image is a single value: it is rescued whole or not at all.
        Statement image(db, "SELECT image FROM catalogue_image WHERE id = 1");
        if (image.handle && sqlite3_step(image.handle) == SQLITE_ROW)
            rescued.catalogueImage = image.blob(0);
    }
    for (const char* scan :
         {"SELECT position, id, available_stock, sold, sold_here FROM catalogue_counts ORDER BY position",
          "SELECT position, id, available_stock, sold, sold_here FROM catalogue_counts ORDER BY position "
          "DESC"}) {
        Statement counts(db, scan);
        while (counts.handle && sqlite3_step(counts.handle) == SQLITE_ROW)
            rescued.catalogueCounts.try_emplace(sqlite3_column_int64(counts.handle, 0), countsOf(counts));
    }
    // The statements above live in inner scopes, so they are finalized by now and the file is
    // really closed here.
    sqlite3_close_v2(db);
    return rescued;
}

// A check of the whole file found damage in an earlier run (checkWhole, markDamaged).
bool damageWasFound(sqlite3* db) {
    // If the flag cannot be looked up, the answer is no: the store opens as usual instead of being
    // set aside on a guess.
    Statement flag(db, "SELECT 1 FROM kv WHERE key = ?1");
    if (!flag.handle)
        return false;
    flag.bind(1, std::string(SqliteLocalStore::DamageFoundKey));
    return sqlite3_step(flag.handle) == SQLITE_ROW;
}

// The dot matters: "pending_sales.1" belongs to the queue, "pending_sales_note" does not. Keys
// matched here are carried over together with the queued records; the others follow in a
// transaction of their own.
bool isQueueKey(const std::string& key) {
    return key == "pending_sales" || key == "pending_sale_in_flight" || key.rfind("pending_sales.", 0) == 0;
}

// Carries the readable rows into the fresh store: queued sales in a transaction of their own
// first, so that they land even when everything together would not fit.
SqliteLocalStore::Salvage carryOver(SqliteLocalStore& store, const Rescued& rescued) {
    SqliteLocalStore::Salvage salvage;
    std::vector<LocalStore::Change> queueKeys;
    std::vector<LocalStore::Change> rest;
    // The damage flag stays behind. Carried over, it would have damageWasFound() set the fresh
    // file aside at the next opening, and so on at each one after.
    for (const auto& [key, value] : rescued.kv)
        if (key != SqliteLocalStore::DamageFoundKey)
            (isQueueKey(key) ? queueKeys : rest).emplace_back(key, value);
    // The map yields the records by their old positions, and queueImport() appends them in that
    // order. New positions are given, so records once at 7 and 9 become 1 and 2 in an empty queue:
    // the order survives, the numbers do not.
    std::vector<QueuedRecord> queue;
    std::set<std::string> queuedIds = rescued.queueIdsListed;
    for (const auto& [position, record] : rescued.queue) {
        queue.push_back(record);
        queuedIds.insert(record.id);
    }
    // Counts the sales known to have existed, by index or by row. If the index lists five ids and
    // four of those rows read, queuedFound is 5 and queuedRecovered 4, so pendingSalesRecovered is
    // false and the loss can be told.
    salvage.queuedFound = queuedIds.size();
    salvage.hadPendingSales = rescued.kv.contains("pending_sales") || !queuedIds.empty();
    if ((!queue.empty() || !queueKeys.empty()) && store.queueImport(queue, queueKeys)) {
        salvage.recovered += queueKeys.size() + queue.size();
        salvage.queuedRecovered = queue.size();
        salvage.pendingSalesRecovered =
            salvage.queuedRecovered == salvage.queuedFound && (!queueKeys.empty() || !queue.empty());
    }
    // After the sales and apart from them: if these values do not fit, the queue is already
    // committed.
    if (!rest.empty() && store.writeAll(rest))
        salvage.recovered += rest.size();
    // Rows lost to the damage leave fewer rows than the catalogue's image holds products, which
    // reads as a damaged catalogue: it is loaded again at the next sign-in. (Rows of the older
    // form are not carried: they read so too.)
    std::vector<StoredCounts> counts;
    for (const auto& [position, row] : rescued.catalogueCounts)
        counts.push_back(row);
    // Without the image the counts say nothing, so they are then left out. The 1 stands for the
    // image, beside one for each row of counts.
    if (!rescued.catalogueImage.empty() && store.replaceCatalogue(rescued.catalogueImage, counts, {}))
        salvage.recovered += 1 + counts.size();
    return salvage;
}

} // namespace

SqliteLocalStore::OpenResult SqliteLocalStore::open(const std::filesystem::path& file,
                                                    const std::string& stamp, Options options) {
    OpenResult result;
    std::error_code ec;
    if (!options.readOnly) {
        // A folder we make holds credentials: only its owner may look in. A folder that already
        // exists is the user's choice and is left as it is.
        if (std::filesystem::create_directories(file.parent_path(), ec))
            std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
    }
    sqlite3* db = nullptr;
    OpenStatus status = openChecked(file, options, db, result.error);
    if (status == OpenStatus::ReadOnly && !options.readOnly) {
        // Read-only media: sell from what is stored; every write will fail and is reported.
        options.readOnly = true;
        status = openChecked(file, options, db, result.error);
    }
    if (status == OpenStatus::Ok && !options.readOnly && damageWasFound(db)) {
        sqlite3_close_v2(db);
        db = nullptr;
        status = OpenStatus::Unreadable;
    }
    Rescued rescued;
    if (status == OpenStatus::Unreadable && !options.readOnly) {
        result.setAside = moveAside(file, stamp);
        if (!result.setAside.empty()) {
            rescued = readableRows(result.setAside);
            openChecked(file, options, db, result.error);
        }
    }
    if (db) {
        if (!options.readOnly) {
            // Credentials and sales live here: only the owner reads them.
            for (const char* suffix : {"", "-wal", "-shm"}) {
                std::filesystem::path part = file;
                part += suffix;
                std::filesystem::permissions(
                    part, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                    std::filesystem::perm_options::replace | std::filesystem::perm_options::nofollow, ec);
            }
        }
        result.store.reset(new SqliteLocalStore(db, file, options.busyTimeoutMs));
        result.readOnly = options.readOnly;
        result.error.clear();
        if (!result.setAside.empty())
            result.salvage = carryOver(*result.store, rescued);
    }
    return result;
}

SqliteLocalStore::SqliteLocalStore(sqlite3* db, std::filesystem::path file, int busyTimeoutMs)
    : m_db(db)
    , m_file(std::move(file))
    , m_busyTimeoutMs(busyTimeoutMs) {
    sqlite3_wal_hook(m_db, &SqliteLocalStore::afterCommit, this);
    const auto hasTable = [this](const char* name) {
        Statement table(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        if (!table.handle)
            return true;
        table.bind(1, std::string(name));
        return sqlite3_step(table.handle) == SQLITE_ROW;
    };
    m_hasQueue = hasTable("queue");
    m_hasCatalogue = hasTable("catalogue_counts");
    m_hasOlderCatalogue = hasTable("catalogue");
    m_hasJournal = hasTable("journal");
}

SqliteLocalStore::~SqliteLocalStore() {
    sqlite3_close_v2(m_db);
}

int SqliteLocalStore::afterCommit(void* self, sqlite3* db, const char* schema, int logPages) {
    if (logPages >= BigLogPages)
        static_cast<SqliteLocalStore*>(self)->emptyBigLog();
    else if (logPages >= AutoCheckpointPages)
        // What SQLite's own automatic checkpoint does; this hook takes its place.
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void SqliteLocalStore::emptyBigLog() {
    // Never waits for a reader (the background check, another process): a checkpoint it holds
    // off does what it can now, and the next commit or the end of the check tries again.
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

void SqliteLocalStore::checkpointBigLog() {
    std::filesystem::path log = m_file;
    log += "-wal";
    std::error_code ec;
    const auto size = std::filesystem::file_size(log, ec);
    if (!ec && size >= static_cast<std::uintmax_t>(BigLogPages) * LogPageBytes)
        emptyBigLog();
}

// Missing and Failed are kept apart so that a caller does not take an unreadable value for an
// absent one and write a fresh value over it.
StoredRead SqliteLocalStore::readChecked(const std::string& key) const {
    Statement statement(m_db, "SELECT value FROM kv WHERE key = ?1");
    if (!statement.handle)
        return {StoredRead::Status::Failed, {}};
    statement.bind(1, key);
    switch (sqlite3_step(statement.handle)) {
    case SQLITE_ROW:
        return {StoredRead::Status::Value, statement.column(0)};
    case SQLITE_DONE:
        return {StoredRead::Status::Missing, {}};
    default:
        return {StoredRead::Status::Failed, {}};
    }
}

std::optional<std::vector<std::string>> SqliteLocalStore::keysWithPrefix(const std::string& prefix) const {
    // substr instead of LIKE: keys may hold % and _.
    Statement statement(m_db, "SELECT key FROM kv WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key");
    if (!statement.handle)
        return std::nullopt;
    statement.bind(1, prefix);
    std::vector<std::string> keys;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement.handle)) == SQLITE_ROW)
        keys.push_back(statement.column(0));
    // A loop that ended in an error has seen part of the keys; that part is not handed out as if
    // it were the full list.
    if (code != SQLITE_DONE)
        return std::nullopt;
    return keys;
}

bool SqliteLocalStore::write(const std::string& key, const std::string& value) {
    return execute(
        "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        key, &value);
}

// Removing a key that is not there succeeds too: the DELETE completes without touching a row.
bool SqliteLocalStore::remove(const std::string& key) {
    return execute("DELETE FROM kv WHERE key = ?1", key, nullptr);
}

// Needs a transaction already begun by the caller and ends it on every path, so the caller must
// not commit or roll back afterwards. A change with a value writes its key, one without removes
// it. They run in the order given, so for a key named twice the last change counts.
bool SqliteLocalStore::applyInTransaction(const std::vector<Change>& changes) {
    for (const auto& [key, value] : changes)
        if (!(value ? write(key, *value) : remove(key))) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    return commit();
}

// A COMMIT that fails, on a full disk or a lock for instance, can leave the transaction open.
// Without the ROLLBACK the next BEGIN on this connection would fail, and with it every later
// transaction.
bool SqliteLocalStore::commit() {
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool SqliteLocalStore::writeAll(const std::vector<Change>& changes) {
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    return applyInTransaction(changes);
}

// `change` gets the value as read under the lock and returns the changes to make, for this key or
// others. No result cancels the update and gives false, as a failed write does; an empty list
// commits nothing and gives true. It must not call a method that begins a transaction of its own,
// as SQLite does not nest them.
bool SqliteLocalStore::update(const std::string& key, const Updater& change) {
    // IMMEDIATE takes the write lock before the read: no other process writes in between.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    const auto changes = change(readChecked(key));
    if (!changes) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return applyInTransaction(*changes);
}

// As update(), with a journal edit in the same commit, so a crash cannot leave the stored value
// changed and the journal without its sale, or the reverse. With an empty key the updater is not
// called and the journal edit stands alone.
bool SqliteLocalStore::updateWithJournal(const std::string& key, const Updater& change,
                                         const JournalEdit& edit) {
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    std::optional<std::vector<Change>> changes = std::vector<Change>{};
    if (!key.empty())
        changes = change(readChecked(key));
    if (!changes || !journalApply(edit)) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return applyInTransaction(*changes);
}

// Runs inside the caller's transaction and leaves ending it to the caller. Without a journal table
// only an edit that asks for nothing succeeds, so a sale that could not be recorded is reported.
bool SqliteLocalStore::journalApply(const JournalEdit& edit) {
    if (!m_hasJournal)
        return !edit.add && edit.removeTransactionId.empty();
    if (edit.add) {
        // The first record of a sale stays: a sale journalled again after a crash is the same sale.
        Statement insert(m_db,
                         "INSERT INTO journal(transaction_id, receipt, at_ms, total_cents, value, refund_of)"
                         " VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(transaction_id) DO NOTHING");
        if (!insert.handle)
            return false;
        insert.bind(1, edit.add->transactionId);
        insert.bind(2, edit.add->receiptNumber);
        insert.bind(3, edit.add->atMs);
        insert.bind(4, edit.add->totalCents);
        insert.bind(5, edit.add->value);
        insert.bind(6, edit.add->refundOf);
        if (sqlite3_step(insert.handle) != SQLITE_DONE)
            return false;
    }
    // The removal comes after the insert, so an edit may add one sale and drop another. An id that
    // is not in the journal counts as removed.
    return edit.removeTransactionId.empty() ||
           execute("DELETE FROM journal WHERE transaction_id = ?1", edit.removeTransactionId, nullptr);
}

std::optional<std::vector<JournalRecord>> SqliteLocalStore::journalSelect(const JournalQuery& query,
                                                                          bool newestFirst) const {
    // Prefixes are matched as ranges of the indexed columns: [prefix, prefix + U+10FFFF's bytes).
    // Unordered, the time is no index's ("+at_ms"): the identifiers' indexes find the rows.
    const std::string time = newestFirst ? "at_ms" : "+at_ms";
    // Only fixed fragments are joined into the SQL; the values are bound. The numbered parameters
    // keep their places whichever conditions are present, so the bindings below do not shift. The
    // time range is half open: a sale at exactly toMs is left out, and adjoining ranges do not
    // share a sale.
    std::string sql =
        "SELECT transaction_id, receipt, at_ms, total_cents, value, refund_of FROM journal WHERE " + time +
        " >= ?1 AND " + time + " < ?2";
    if (!query.refundOf.empty())
        sql += " AND refund_of = ?10";
    if (query.totalCents)
        sql += " AND total_cents = ?3";
    if (!query.receiptPrefix.empty() && !query.transactionPrefix.empty())
        sql += " AND ((receipt >= ?4 AND receipt < ?5) OR (transaction_id >= ?6 AND transaction_id < ?7))";
    else if (!query.receiptPrefix.empty())
        sql += " AND receipt >= ?4 AND receipt < ?5";
    else if (!query.transactionPrefix.empty())
        sql += " AND transaction_id >= ?6 AND transaction_id < ?7";
    if (newestFirst)
        sql += " ORDER BY at_ms DESC, receipt DESC";
    sql += " LIMIT ?8 OFFSET ?9";
    Statement statement(m_db, sql.c_str());
    if (!statement.handle)
        return std::nullopt;
    // These are the bytes of the highest code point, so for UTF-8 text the range holds all that
    // begins with the prefix: "12" gives from "12" up to "12" plus these bytes, which takes in
    // "123" and "12-7" but not "13".
    const std::string past = "\xF4\x8F\xBF\xBF";
    statement.bind(1, query.fromMs);
    statement.bind(2, query.toMs);
    if (query.totalCents)
        statement.bind(3, *query.totalCents);
    if (!query.receiptPrefix.empty()) {
        statement.bind(4, query.receiptPrefix);
        statement.bind(5, query.receiptPrefix + past);
    }
    if (!query.transactionPrefix.empty()) {
        statement.bind(6, query.transactionPrefix);
        statement.bind(7, query.transactionPrefix + past);
    }
    statement.bind(8, query.limit);
    statement.bind(9, query.offset);
    if (!query.refundOf.empty())
        statement.bind(10, query.refundOf);
    std::vector<JournalRecord> records;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement.handle)) == SQLITE_ROW)
        records.push_back(
            {statement.column(0), statement.column(1), sqlite3_column_int64(statement.handle, 2),
             sqlite3_column_int64(statement.handle, 3), statement.column(4), statement.column(5)});
    if (code != SQLITE_DONE)
        return std::nullopt;
    return records;
}

std::optional<std::vector<JournalRecord>> SqliteLocalStore::journalFind(const JournalQuery& query) const {
    if (!m_hasJournal)
        return std::vector<JournalRecord>{};
    if (query.receiptPrefix.empty() && query.transactionPrefix.empty())
        return journalSelect(query, true);
    // A number or a transaction names few sales: they are read by their index and sorted here.
    // A prefix that names more than the page (the lane's own prefix) is read newest first
    // instead, which finds the page at once because such sales are everywhere.
    JournalQuery few = query;
    few.offset = 0;
    few.limit = query.offset + query.limit + 1;
    auto found = journalSelect(few, false);
    if (!found || static_cast<std::int64_t>(found->size()) == few.limit)
        return found ? journalSelect(query, true) : std::nullopt;
    std::sort(found->begin(), found->end(), newerInJournal);
    const auto skipped = std::min(found->size(), static_cast<std::size_t>(query.offset));
    found->erase(found->begin(), found->begin() + static_cast<std::ptrdiff_t>(skipped));
    if (found->size() > static_cast<std::size_t>(query.limit))
        found->resize(static_cast<std::size_t>(query.limit));
    return found;
}

std::optional<std::int64_t> SqliteLocalStore::journalPrune(std::int64_t beforeMs) {
    if (!m_hasJournal)
        return 0;
    // A sale whose id is still in the queue keeps its journal row however old it is. The queue is
    // named in the SQL only when it exists, since the statement would not prepare otherwise.
    Statement statement(m_db, m_hasQueue ? "DELETE FROM journal WHERE at_ms < ?1 AND transaction_id NOT IN"
                                           " (SELECT id FROM queue)"
                                         : "DELETE FROM journal WHERE at_ms < ?1");
    if (!statement.handle)
        return std::nullopt;
    statement.bind(1, beforeMs);
    if (sqlite3_step(statement.handle) != SQLITE_DONE)
        return std::nullopt;
    // The number of rows this DELETE took, 0 when nothing was old enough.
    return sqlite3_changes(m_db);
}

std::optional<std::int64_t> SqliteLocalStore::queueSize() const {
    if (!m_hasQueue)
        return 0;
    Statement statement(m_db, "SELECT count(*) FROM queue");
    if (!statement.handle || sqlite3_step(statement.handle) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(statement.handle, 0);
}

namespace {

// Every row of a statement that selects position, id, value and note from the queue.
std::optional<std::vector<QueuedRecord>> queueRecordsOf(Statement& statement) {
    std::vector<QueuedRecord> records;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement.handle)) == SQLITE_ROW)
        records.push_back({statement.column(1), statement.column(2), statement.column(3),
                           sqlite3_column_int64(statement.handle, 0)});
    if (code != SQLITE_DONE)
        return std::nullopt;
    return records;
}

} // namespace

std::optional<std::vector<QueuedRecord>> SqliteLocalStore::queueRows(const char* sql, std::int64_t first,
                                                                     std::int64_t second) const {
    if (!m_hasQueue)
        return std::vector<QueuedRecord>{};
    Statement statement(m_db, sql);
    if (!statement.handle)
        return std::nullopt;
    statement.bind(1, first);
    statement.bind(2, second);
    return queueRecordsOf(statement);
}

// Counts rows, not positions: offset 20 and limit 10 give the 21st to the 30th record, whatever
// gaps removals have left in the positions.
std::optional<std::vector<QueuedRecord>> SqliteLocalStore::queueAt(std::int64_t offset,
                                                                   std::int64_t limit) const {
    return queueRows("SELECT position, id, value, note FROM queue ORDER BY position LIMIT ?2 OFFSET ?1",
                     offset, limit);
}

// Goes by position, so a walk that passes on the last position it saw neither repeats nor skips a
// record when earlier ones are removed in between. The cost does not grow with how far the walk
// has come, as it does with an offset.
std::optional<std::vector<QueuedRecord>> SqliteLocalStore::queueAfter(std::int64_t position,
                                                                      std::int64_t limit) const {
    return queueRows(
        "SELECT position, id, value, note FROM queue WHERE position > ?1 ORDER BY position LIMIT ?2",
        position, limit);
}

std::optional<std::vector<QueuedRecord>> SqliteLocalStore::queueHolding(const std::string& text) const {
    if (!m_hasQueue)
        return std::vector<QueuedRecord>{};
    // The indexed text is written into the statement as the index's own condition, for SQLite
    // uses a partial index only for a condition the same as its own.
    const std::string sql =
        text == IndexedQueueText
            ? "SELECT position, id, value, note FROM queue WHERE " + markedCondition() + " ORDER BY position"
            : "SELECT position, id, value, note FROM queue WHERE instr(value, ?1) > 0 ORDER BY position";
    Statement statement(m_db, sql.c_str());
    if (!statement.handle)
        return std::nullopt;
    if (text != IndexedQueueText)
        statement.bind(1, text);
    return queueRecordsOf(statement);
}

// The record comes back with its position. As in readChecked(), an id not in the queue and a query
// that failed are different answers.
QueuedRead SqliteLocalStore::queueRead(const std::string& id) const {
    if (!m_hasQueue)
        return {StoredRead::Status::Missing, {}};
    Statement statement(m_db, "SELECT position, value, note FROM queue WHERE id = ?1");
    if (!statement.handle)
        return {StoredRead::Status::Failed, {}};
    statement.bind(1, id);
    switch (sqlite3_step(statement.handle)) {
    case SQLITE_ROW:
        return {StoredRead::Status::Value,
                {id, statement.column(1), statement.column(2), sqlite3_column_int64(statement.handle, 0)}};
    case SQLITE_DONE:
        return {StoredRead::Status::Missing, {}};
    default:
        return {StoredRead::Status::Failed, {}};
    }
}

// Stores under `id`; the id and position inside `record` are not used. It begins no transaction,
// so that callers can join it with other writes.
bool SqliteLocalStore::queuePut(const std::string& id, const QueuedRecord& record) {
    // An update keeps the record's place in the queue; only a new id is appended.
    Statement statement(m_db, "INSERT INTO queue(id, value, note) VALUES(?1, ?2, ?3) ON CONFLICT(id) DO "
                              "UPDATE SET value = excluded.value, note = excluded.note");
    if (!statement.handle)
        return false;
    statement.bind(1, id);
    statement.bind(2, record.value);
    statement.bind(3, record.note);
    return sqlite3_step(statement.handle) == SQLITE_DONE;
}

// `change` sees the record under the write lock and has three answers: no edit rolls back and
// gives false, an edit with a record stores it, and an edit without one deletes the id. Deleting
// an id that is not queued succeeds.
bool SqliteLocalStore::queueUpdate(const std::string& id, const QueueUpdater& change) {
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    const auto edit = change(queueRead(id));
    bool written = edit.has_value();
    if (written && edit->record)
        written = queuePut(id, *edit->record);
    else if (written)
        written = execute("DELETE FROM queue WHERE id = ?1", id, nullptr);
    if (!written) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return commit();
}

// Records and key changes land in one commit, so sales cannot be moved into the queue while the
// keys that held them stay behind, or be lost in between. Records are appended in the order given;
// an id already queued is updated in its place.
bool SqliteLocalStore::queueImport(const std::vector<QueuedRecord>& records,
                                   const std::vector<Change>& changes) {
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (const QueuedRecord& record : records)
        if (!queuePut(record.id, record)) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    return applyInTransaction(changes);
}

// data_version changes when another connection commits to the file, not on this connection's own
// commits. Two stamps are worth comparing only when both came from this same store.
std::optional<std::int64_t> SqliteLocalStore::changeStamp() const {
    Statement version(m_db, "PRAGMA data_version");
    if (!version.handle || sqlite3_step(version.handle) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(version.handle, 0);
}

// An absent table is given to the reader as an empty catalogue, and the read succeeds. If it
// returns false, the reader has not been called.
bool SqliteLocalStore::readCatalogue(const CatalogueReader& reader) const {
    if (!m_hasCatalogue) {
        reader({});
        return true;
    }
    // One read transaction: the image and the counts as of one moment, whatever another process
    // commits in between.
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // The statements belong to the inner method and are finalized when it returns, before the
    // COMMIT. One still open would keep the read transaction, and with it the old snapshot, alive.
    const bool read = readCatalogueInTransaction(reader);
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    return read;
}

bool SqliteLocalStore::readCatalogueInTransaction(const CatalogueReader& reader) const {
    Statement image(m_db, "SELECT image FROM catalogue_image WHERE id = 1");
    // The image and the counts are stored apart, so the number of rows is handed over with the
    // image: a reader can compare it with the products it decodes and notice lost rows. Beyond
    // that, only rows with sold_here set are read.
    Statement rows(m_db, "SELECT count(*) FROM catalogue_counts");
    Statement sold(m_db, "SELECT position, id, available_stock, sold, sold_here FROM catalogue_counts"
                         " WHERE sold_here ORDER BY position");
    if (!image.handle || !rows.handle || !sold.handle)
        return false;
    CatalogueImage stored;
    int code = sqlite3_step(image.handle);
    if (code == SQLITE_ROW)
        stored.image = image.blobView(0); // lent until the statement goes
    else if (code != SQLITE_DONE)
        return false;
    if (sqlite3_step(rows.handle) != SQLITE_ROW)
        return false;
    stored.rows = sqlite3_column_int64(rows.handle, 0);
    while ((code = sqlite3_step(sold.handle)) == SQLITE_ROW)
        stored.sold.push_back(countsOf(sold));
    if (code != SQLITE_DONE)
        return false;
    // Called while the image statement is still open, because stored.image points into SQLite's
    // memory. The reader must copy whatever it wants to keep.
    reader(stored);
    return true;
}

// Swaps the image, all the counts and the given keys in one commit, so no reader sees new products
// beside old stock. If anything fails, the former catalogue stays as it was.
bool SqliteLocalStore::replaceCatalogue(std::string_view image, const std::vector<StoredCounts>& counts,
                                        const std::vector<Change>& changes) {
    if (!m_hasCatalogue || sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    bool written = sqlite3_exec(m_db, "DELETE FROM catalogue_counts", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The older table is emptied in the same transaction, so its products cannot be read as
    // current again later.
    if (written && m_hasOlderCatalogue)
        written = sqlite3_exec(m_db, "DELETE FROM catalogue", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (written) {
        Statement insert(m_db, "INSERT INTO catalogue_counts(position, id, available_stock, sold, sold_here)"
                               " VALUES(?1, ?2, ?3, ?4, ?5)");
        written = insert.handle != nullptr;
        for (std::size_t i = 0; written && i < counts.size(); ++i) {
            // One statement serves all the rows. SQLite refuses to bind to a statement that has
            // been stepped and not reset; on the first pass the reset does nothing.
            sqlite3_reset(insert.handle);
            insert.bind(1, counts[i].position);
            insert.bind(2, counts[i].id);
            insert.bind(3, counts[i].availableStock);
            insert.bind(4, counts[i].sold);
            // Spelled as int64_t because a plain int would convert equally well to the integer and
            // the double overload, and the call would be ambiguous.
            insert.bind(5, std::int64_t{counts[i].soldHere ? 1 : 0});
            written = sqlite3_step(insert.handle) == SQLITE_DONE;
        }
    }
    // An empty image is kept as no row at all; the next read then finds nothing and lends an empty
    // view.
    if (written && image.empty()) {
        written = sqlite3_exec(m_db, "DELETE FROM catalogue_image", nullptr, nullptr, nullptr) == SQLITE_OK;
    } else if (written) {
        // The fixed id 1 makes REPLACE swap out the one row there can be. SQLITE_STATIC spares a
        // copy of the image, which the caller's view keeps alive until the step is done.
        Statement put(m_db, "INSERT OR REPLACE INTO catalogue_image(id, image) VALUES(1, ?1)");
        written =
            put.handle &&
            sqlite3_bind_blob64(put.handle, 1, image.data(), image.size(), SQLITE_STATIC) == SQLITE_OK &&
            sqlite3_step(put.handle) == SQLITE_DONE;
    }
    if (!written) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return applyInTransaction(changes);
}

// Hands the rows over one at a time in their stored order. The texts in each are valid only during
// the call, and false can come after some rows have been visited, so a visitor must not treat what
// it has as complete until this returns true.
bool SqliteLocalStore::readOlderCatalogueRows(const CatalogueVisitor& row) const {
    if (!m_hasOlderCatalogue)
        return true;
    const std::string sql =
        std::string("SELECT ") + OlderCatalogueColumns + " FROM catalogue ORDER BY position";
    Statement rows(m_db, sql.c_str());
    if (!rows.handle)
        return false;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(rows.handle)) == SQLITE_ROW)
        row(olderCatalogueRow(rows));
    return code == SQLITE_DONE;
}

// Books the lines in one transaction and returns the new counts of the rows touched. An id without
// a row changes nothing and is no error; it is just not among the results. A product on two lines
// is booked twice and appears twice, the later entry holding the final figures.
std::optional<std::vector<StoredCounts>> SqliteLocalStore::takeStock(const std::vector<StockTaken>& lines) {
    if (!m_hasCatalogue || sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::vector<StoredCounts> changed;
    bool written = true;
    {
        // Stock stops at 0 while sold takes the full quantity: 3 in stock and 5 taken gives 0
        // available and 5 more sold. An unknown sold starts from 0, since adding to NULL would
        // leave NULL. When several rows share an id, the one with the lowest position is changed,
        // so a sale is not taken off twice.
        Statement update(m_db, "UPDATE catalogue_counts SET available_stock = max(0, available_stock - ?2),"
                               " sold = coalesce(sold, 0) + ?2, sold_here = 1"
                               " WHERE position = (SELECT min(position) FROM catalogue_counts WHERE id = ?1)"
                               " RETURNING position, id, available_stock, sold, sold_here");
        written = update.handle != nullptr;
        for (const StockTaken& line : lines) {
            if (!written)
                break;
            sqlite3_reset(update.handle);
            update.bind(1, line.id);
            update.bind(2, line.quantity);
            int code = SQLITE_ROW;
            // RETURNING makes the UPDATE yield its rows like a query, so it is stepped to
            // SQLITE_DONE; an error on the way ends the loop with another code.
            while ((code = sqlite3_step(update.handle)) == SQLITE_ROW)
                changed.push_back(countsOf(update));
            written = code == SQLITE_DONE;
        }
    }
    // After a failed commit() the transaction is already rolled back, and this second ROLLBACK
    // then fails without effect. It is needed when a line failed and commit() was not reached.
    if (!written || !commit()) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return std::nullopt;
    }
    return changed;
}

// Opens a connection of its own, so it can run on another thread than the store's. False means
// that damage was found; a file that does not open, or is locked, gives true, because the answer
// leads to the store being set aside.
bool SqliteLocalStore::checkWhole(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    bool whole = true;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Statement check(db, "PRAGMA quick_check");
        int code = check.handle ? sqlite3_step(check.handle) : sqlite3_errcode(db);
        if (code == SQLITE_ROW)
            whole = check.column(0) == "ok";
        else
            // Busy or locked is no verdict; only damage is.
            whole = !isDamage(code) && !isDamage(sqlite3_errcode(db));
    }
    sqlite3_close_v2(db);
    return whole;
}

// Changes nothing for the running store: the flag is found by damageWasFound() at the next
// opening, which sets the file aside and carries its readable rows over.
bool SqliteLocalStore::markDamaged() {
    return write(DamageFoundKey, "1");
}

// Tries a real write, which finds a full disk or read-only media that opening alone need not
// reveal. The key is removed again, and a failure to remove it counts as being unable to write.
bool SqliteLocalStore::canWrite() {
    return write("store_write_check", "1") && remove("store_write_check");
}

// Binds `key` as ?1 and, when `value` is given, that as ?2. True means the statement ran to its
// end, not that a row was changed. Outside a transaction it commits by itself; inside one it waits
// for the caller's commit.
bool SqliteLocalStore::execute(const char* sql, const std::string& key, const std::string* value) {
    Statement statement(m_db, sql);
    if (!statement.handle)
        return false;
    statement.bind(1, key);
    if (value)
        statement.bind(2, *value);
    return sqlite3_step(statement.handle) == SQLITE_DONE;
}

} // namespace tillora
