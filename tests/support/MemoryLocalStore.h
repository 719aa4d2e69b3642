#pragma once

#include "CatalogueRow.h"

#include "platform/LocalStore.h"

#include <algorithm>
#include <map>

namespace tillora::testing {

class MemoryLocalStore final : public LocalStore {
public:
    [[nodiscard]] StoredRead readChecked(const std::string& key) const override {
        const auto it = values.find(key);
        // An absent key is Missing, while a stored empty text is a Value.
        if (it == values.end())
            return {StoredRead::Status::Missing, {}};
        return {StoredRead::Status::Value, it->second};
    }
    [[nodiscard]] bool write(const std::string& key, const std::string& value) override {
        values[key] = value;
        return true;
    }
    [[nodiscard]] bool remove(const std::string& key) override {
        // Removing a key that is not there also succeeds.
        values.erase(key);
        return true;
    }
    [[nodiscard]] std::optional<std::vector<std::string>>
    keysWithPrefix(const std::string& prefix) const override {
        std::vector<std::string> keys;
        // Sorted keys put those sharing a prefix side by side, so the walk starts at the first
        // candidate and stops at the first mismatch. An empty prefix lists every key.
        for (auto it = values.lower_bound(prefix); it != values.end() && it->first.rfind(prefix, 0) == 0;
             ++it)
            keys.push_back(it->first);
        return keys;
    }

    [[nodiscard]] bool updateWithJournal(const std::string& key, const Updater& change,
                                         const JournalEdit& edit) override {
        // With an empty key the updater is not called and the empty list stands, so only the
        // journal changes.
        std::optional<std::vector<Change>> changes = std::vector<Change>{};
        if (!key.empty())
            changes = change(readChecked(key));
        // Leaves before the journal is touched, so a declined change adds and removes no record.
        if (!changes)
            return false;
        // A record already kept under this transaction id wins: adding it again does not overwrite
        // it.
        if (edit.add && !journal.contains(edit.add->transactionId))
            journal.emplace(edit.add->transactionId, *edit.add);
        journal.erase(edit.removeTransactionId);
        return writeAll(*changes);
    }
    [[nodiscard]] std::optional<std::vector<JournalRecord>>
    journalFind(const JournalQuery& query) const override {
        std::vector<JournalRecord> found;
        for (const auto& [id, record] : journal) {
            const bool receipt =
                !query.receiptPrefix.empty() && record.receiptNumber.starts_with(query.receiptPrefix);
            const bool transaction =
                !query.transactionPrefix.empty() && record.transactionId.starts_with(query.transactionPrefix);
            const bool anyPrefix = query.receiptPrefix.empty() && query.transactionPrefix.empty();
            if (!query.refundOf.empty() && record.refundOf != query.refundOf)
                continue;
            if (record.atMs >= query.fromMs && record.atMs < query.toMs &&
                (!query.totalCents || record.totalCents == *query.totalCents) &&
                (anyPrefix || receipt || transaction))
                found.push_back(record);
        }
        std::sort(found.begin(), found.end(), newerInJournal);
        const auto first = std::min<std::size_t>(found.size(), static_cast<std::size_t>(query.offset));
        found.erase(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(first));
        if (found.size() > static_cast<std::size_t>(query.limit))
            found.resize(static_cast<std::size_t>(query.limit));
        return found;
    }
    [[nodiscard]] std::optional<std::int64_t> journalPrune(std::int64_t beforeMs) override {
        return static_cast<std::int64_t>(std::erase_if(journal, [&](const auto& entry) {
            return entry.second.atMs < beforeMs && !queueRead(entry.first).hasValue();
        }));
    }
    [[nodiscard]] QueuedRead queueRead(const std::string& id) const override {
        const auto found = std::find_if(queue.begin(), queue.end(),
                                        [&id](const auto& entry) { return entry.second.id == id; });
        return found == queue.end() ? QueuedRead{} : QueuedRead{StoredRead::Status::Value, found->second};
    }

    [[nodiscard]] std::optional<std::int64_t> queueSize() const override {
        return static_cast<std::int64_t>(queue.size());
    }
    [[nodiscard]] std::optional<std::vector<QueuedRecord>> queueAt(std::int64_t offset,
                                                                   std::int64_t limit) const override {
        std::vector<QueuedRecord> records;
        for (const auto& [position, record] : queue)
            if (offset-- <= 0 && static_cast<std::int64_t>(records.size()) < limit)
                records.push_back(record);
        return records;
    }
    [[nodiscard]] std::optional<std::vector<QueuedRecord>> queueAfter(std::int64_t after,
                                                                      std::int64_t limit) const override {
        std::vector<QueuedRecord> records;
        // Starts behind the given position, so a caller passes the last position it has seen. This
        // works even if that record has since been removed.
        for (auto it = queue.upper_bound(after);
             it != queue.end() && static_cast<std::int64_t>(records.size()) < limit; ++it)
            records.push_back(it->second);
        return records;
    }
    [[nodiscard]] bool queueUpdate(const std::string& id, const QueueUpdater& change) override {
        // Looked up before the updater runs and used after it, so the updater must not remove this
        // record itself.
        const auto found = findQueued(id);
        const auto edit = change(found == queue.end() ? QueuedRead{}
                                                      : QueuedRead{StoredRead::Status::Value, found->second});
        if (!edit)
            return false;
        // An edit without a record means removal, which also succeeds when the id was not queued.
        if (edit->record)
            put(id, *edit->record);
        else if (found != queue.end())
            queue.erase(found);
        return true;
    }
    [[nodiscard]] bool queueImport(const std::vector<QueuedRecord>& records,
                                   const std::vector<Change>& changes) override {
        // Ids already queued are replaced where they stand and new ones join the end in the order
        // given; the positions the records bring along are not used.
        for (const QueuedRecord& record : records)
            put(record.id, record);
        return writeAll(changes);
    }

    [[nodiscard]] bool readCatalogue(const CatalogueReader& read) const override {
        CatalogueImage stored{catalogueImage, static_cast<std::int64_t>(catalogueCounts.size()), {}};
        // The total covers all the counts, but only rows marked by takeStock() or by the test as
        // sold here are listed.
        for (const StoredCounts& counts : catalogueCounts)
            if (counts.soldHere)
                stored.sold.push_back(counts);
        read(stored);
        return true;
    }
    [[nodiscard]] bool replaceCatalogue(std::string_view image, const std::vector<StoredCounts>& counts,
                                        const std::vector<Change>& changes) override {
        catalogueImage = image;
        // Replaces the counts whole, so earlier soldHere marks last only if the caller passes them
        // in again. The older rows are dropped along with them.
        catalogueCounts = counts;
        olderCatalogue.clear();
        return writeAll(changes);
    }
    [[nodiscard]] bool readOlderCatalogueRows(const CatalogueVisitor& row) const override {
        for (const CatalogueRow& stored : olderCatalogue)
            row(stored.view());
        return true;
    }
    [[nodiscard]] std::optional<std::vector<StoredCounts>>
    takeStock(const std::vector<StockTaken>& lines) override {
        std::vector<StoredCounts> changed;
        for (const StockTaken& line : lines) {
            const auto row = std::find_if(catalogueCounts.begin(), catalogueCounts.end(),
                                          [&line](const StoredCounts& r) { return r.id == line.id; });
            // A product without counts is passed over and does not appear in the result.
            if (row == catalogueCounts.end())
                continue;
            // Stock stops at zero while the sold count takes the full quantity: 2 in stock and 3
            // taken leave 0, with sold up by 3. An absent sold count starts from 0.
            row->availableStock = std::max(0.0, row->availableStock - line.quantity);
            row->sold = row->sold.value_or(0) + line.quantity;
            row->soldHere = true;
            // Copied after the change, so a product on two lines is returned twice: from 10,
            // taking 2 and then 3 reports 8 and then 5.
            changed.push_back(*row);
        }
        return changed;
    }

    // The queue's records in order, for tests that look at what was kept.
    [[nodiscard]] std::vector<QueuedRecord> queued() const {
        std::vector<QueuedRecord> records;
        for (const auto& entry : queue)
            records.push_back(entry.second);
        return records;
    }

    std::map<std::string, std::string> values;
    std::map<std::int64_t, QueuedRecord> queue;
    std::map<std::string, JournalRecord> journal; // by transaction id
    std::string catalogueImage;
    std::vector<StoredCounts> catalogueCounts;
    std::vector<CatalogueRow> olderCatalogue; // the older form, one typed row per product

private:
    std::map<std::int64_t, QueuedRecord>::iterator findQueued(const std::string& id) {
        return std::find_if(queue.begin(), queue.end(),
                            [&id](const auto& entry) { return entry.second.id == id; });
    }
    // Replaces or appends. A queued id keeps its position and so its turn, while a new one gets
    // the next number; the id passed in overrides the one inside the record.
    void put(const std::string& id, QueuedRecord record) {
        record.id = id;
        if (const auto found = findQueued(id); found != queue.end()) {
            record.position = found->first;
            found->second = std::move(record);
            return;
        }
        record.position = ++m_lastPosition;
        queue.emplace(record.position, std::move(record));
    }

    // Only ever grows, so the position of a removed record is not given out again: after 1, 2, 3
    // and the removal of 3, the next is 4. A reader that continues with queueAfter(3) therefore
    // still meets the new record.
    std::int64_t m_lastPosition = 0;
};

} // namespace tillora::testing
