#pragma once

#include "CatalogueRow.h"
#include "JournalRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tillora {

// One read of one key. A read that failed (locked file, I/O error) is never a missing key: a
// caller that would write over the key must not do so on `Failed`.
struct StoredRead {
    enum class Status { Value, Missing, Failed };
    Status status = Status::Missing;
    std::string value;

    [[nodiscard]] bool hasValue() const { return status == Status::Value; }
    [[nodiscard]] bool failed() const { return status == Status::Failed; }
    [[nodiscard]] std::optional<std::string> optional() const {
        return hasValue() ? std::optional<std::string>(value) : std::nullopt;
    }
};

// One record of the store's queue: kept in arrival order under an id no other record of the
// queue has. `note` travels beside the value and is never part of it.
struct QueuedRecord {
    std::string id;
    std::string value;
    std::string note;
    std::int64_t position = 0; // given by the store; grows with each record appended
};

// One read of one queued record; as with StoredRead, a failed read is never a missing record.
struct QueuedRead {
    StoredRead::Status status = StoredRead::Status::Missing;
    QueuedRecord record;

    [[nodiscard]] bool hasValue() const { return status == StoredRead::Status::Value; }
    [[nodiscard]] bool failed() const { return status == StoredRead::Status::Failed; }
};

// The terminal's persistent map of text keys to text values. Every operation is durable when it
// returns true; a failure (disk full, read-only folder) returns false and changes nothing.
class LocalStore {
public:
    virtual ~LocalStore() = default;

    [[nodiscard]] virtual StoredRead readChecked(const std::string& key) const = 0;
    [[nodiscard]] virtual bool write(const std::string& key, const std::string& value) = 0;
    [[nodiscard]] virtual bool remove(const std::string& key) = 0;

    // For readers to whom a failed read and a missing key mean the same: both fall back.
    [[nodiscard]] std::optional<std::string> read(const std::string& key) const {
        return readChecked(key).optional();
    }

    // Several writes (a value) and removals (nothing) that land together or not at all.
    using Change = std::pair<std::string, std::optional<std::string>>;
    [[nodiscard]] virtual bool writeAll(const std::vector<Change>& changes) {
        for (const auto& [key, value] : changes)
            if (!(value ? write(key, *value) : remove(key)))
                return false;
        return true;
    }

    // Reads `key`, asks `change` what to write given what was read, and writes it, all under one
    // lock of the store so that another process's change in between is never lost. `change`
    // returns nothing to give up (nothing is written, the result is false); an empty list writes
    // nothing and succeeds.
    using Updater = std::function<std::optional<std::vector<Change>>(const StoredRead&)>;
    [[nodiscard]] virtual bool update(const std::string& key, const Updater& change) {
        const auto changes = change(readChecked(key));
        return changes && (changes->empty() || writeAll(*changes));
    }

    // What update(key, change) does, with `edit` made to the journal in the same transaction: a
    // sale and its journal record land together or not at all. An empty `key` changes the journal
    // alone.
    [[nodiscard]] virtual bool updateWithJournal(const std::string& key, const Updater& change,
                                                 const JournalEdit& edit) = 0;
    // The journal's records that `query` asks for, newest first; nothing when it cannot be read.
    [[nodiscard]] virtual std::optional<std::vector<JournalRecord>>
    journalFind(const JournalQuery& query) const = 0;
    // Removes the records older than `beforeMs` whose sale is no longer queued (a queued record's
    // id is its sale's transaction id); how many went, or nothing when the store could not be changed.
    [[nodiscard]] virtual std::optional<std::int64_t> journalPrune(std::int64_t beforeMs) = 0;

    // Keys that begin with `prefix`, for clearing families of keys; nothing when the store cannot
    // be listed.
    [[nodiscard]] virtual std::optional<std::vector<std::string>>
    keysWithPrefix(const std::string& prefix) const = 0;

    // The queue: records one per row, so that adding, changing or removing one touches that one
    // alone, however long the queue. Reads give nothing when the store cannot be read.
    [[nodiscard]] virtual std::optional<std::int64_t> queueSize() const = 0;
    // Up to `limit` records in queue order, from the `offset`-th on (for lists that show them).
    [[nodiscard]] virtual std::optional<std::vector<QueuedRecord>> queueAt(std::int64_t offset,
                                                                           std::int64_t limit) const = 0;
    // Up to `limit` records in queue order whose position is past `position` (for runs that
    // remove records while they walk the queue).
    [[nodiscard]] virtual std::optional<std::vector<QueuedRecord>> queueAfter(std::int64_t position,
                                                                              std::int64_t limit) const = 0;
    // The records, in queue order, whose value holds `text` somewhere: for the few of a kind,
    // without reading every record out of the store.
    [[nodiscard]] virtual std::optional<std::vector<QueuedRecord>>
    queueHolding(const std::string& text) const {
        std::vector<QueuedRecord> found;
        std::int64_t position = 0;
        while (auto page = queueAfter(position, 500)) {
            if (page->empty())
                return found;
            for (QueuedRecord& record : *page) {
                position = record.position;
                if (record.value.find(text) != std::string::npos)
                    found.push_back(std::move(record));
            }
        }
        return std::nullopt;
    }
    // The queued record `id`.
    [[nodiscard]] virtual QueuedRead queueRead(const std::string& id) const = 0;
    // Reads the record `id` and writes what `change` makes of it, under one lock of the store:
    // a record (its value and note replaced in place, or appended at the end when it was not
    // queued), an edit without a record to take it out, or nothing to give up (the result is then false).
    struct QueueEdit {
        std::optional<QueuedRecord> record; // nothing: remove the record
    };
    using QueueUpdater = std::function<std::optional<QueueEdit>(const QueuedRead&)>;
    [[nodiscard]] virtual bool queueUpdate(const std::string& id, const QueueUpdater& change) = 0;
    // Appends `records` (one already queued under the same id is replaced in place) and applies
    // `changes`, all in one transaction: for carrying a queue over from another form.
    [[nodiscard]] virtual bool queueImport(const std::vector<QueuedRecord>& records,
                                           const std::vector<Change>& changes) = 0;

    // A mark that moves whenever another process commits a change to the store (never for this
    // store's own changes); nothing when the store cannot tell, which callers take as "changed".
    [[nodiscard]] virtual std::optional<std::int64_t> changeStamp() const { return std::nullopt; }

    // The catalogue: one image of the whole catalogue as its owner packed it, read in one call,
    // beside one row of counts per product (id, stock, sold) that a sale changes in place.
    // `read` is given the image (empty when none is stored), the number of rows of counts and the
    // counts of the rows a sale changed since the image was written, in catalogue order, all as
    // of one moment; false when they cannot be read.
    using CatalogueReader = std::function<void(const CatalogueImage& stored)>;
    [[nodiscard]] virtual bool readCatalogue(const CatalogueReader& read) const = 0;
    // Replaces the image and every row of counts (one per product, in catalogue order) and
    // applies `changes`, in one transaction; the older form's rows go with it.
    [[nodiscard]] virtual bool replaceCatalogue(std::string_view image,
                                                const std::vector<StoredCounts>& counts,
                                                const std::vector<Change>& changes) = 0;
    // The older form, one typed row per product, for converting it: `row` is given each row in
    // order; false when the rows cannot be read.
    using CatalogueVisitor = std::function<void(const CatalogueRowView&)>;
    [[nodiscard]] virtual bool readOlderCatalogueRows(const CatalogueVisitor& row) const = 0;
    // For each line, in one transaction, the first row with that id: stock lowered by the units
    // (never below 0) and sold raised by them. The changed rows' counts, or nothing when the
    // store could not be changed (then nothing changed).
    [[nodiscard]] virtual std::optional<std::vector<StoredCounts>>
    takeStock(const std::vector<StockTaken>& lines) = 0;
};

} // namespace tillora
