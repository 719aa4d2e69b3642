#pragma once

#include "platform/LocalStore.h"

#include <set>

namespace tillora::testing {

// Passes everything to another store, but fails its N-th operation (1-based), or every one from
// then on, as a full disk or a locked file would. Writes, removals and updates always count;
// reads count too once `countReads` is set, and a failed read says so (it is never "missing").
class FailingLocalStore final : public LocalStore {
public:
    explicit FailingLocalStore(LocalStore& inner)
        : m_inner(inner) {}

    void failFrom(int operation, bool andAfter = false) {
        m_failAt = operation;
        m_failAfter = andAfter;
    }
    void countReads(bool counted) { m_countReads = counted; }
    // Every read of `key` fails, inside an update too, as a damaged page under one row would.
    void failReadsOf(std::string key) { m_unreadable.insert(std::move(key)); }
    // Every write of `key` fails, alone, in a transaction or as a read-and-change, while it still
    // reads: a row whose page cannot be rewritten.
    void failWritesOf(std::string key) { m_unwritable.insert(std::move(key)); }
    // The same for the queue: every read of it fails, or every write while it still reads.
    void failQueueReads() { m_queueUnreadable = true; }
    void failQueueWrites(bool failing = true) { m_queueUnwritable = failing; }
    [[nodiscard]] int operations() const { return m_count; }

    [[nodiscard]] StoredRead readChecked(const std::string& key) const override {
        if ((m_countReads && shouldFail()) || m_unreadable.contains(key))
            return {StoredRead::Status::Failed, {}};
        return m_inner.readChecked(key);
    }
    [[nodiscard]] bool write(const std::string& key, const std::string& value) override {
        return !shouldFail() && !m_unwritable.contains(key) && m_inner.write(key, value);
    }
    [[nodiscard]] bool remove(const std::string& key) override {
        return !shouldFail() && !m_unwritable.contains(key) && m_inner.remove(key);
    }
    // One operation: it lands whole or not at all.
    [[nodiscard]] bool writeAll(const std::vector<Change>& changes) override {
        return !shouldFail() && writable(changes) && m_inner.writeAll(changes);
    }
    [[nodiscard]] bool update(const std::string& key, const Updater& change) override {
        return !shouldFail() &&
               m_inner.update(key, [&](const StoredRead& stored) -> std::optional<std::vector<Change>> {
                   auto changes = change(
                       m_unreadable.contains(key) ? StoredRead{StoredRead::Status::Failed, {}} : stored);
                   return changes && writable(*changes) ? changes : std::nullopt;
               });
    }
    [[nodiscard]] std::optional<std::vector<std::string>>
    keysWithPrefix(const std::string& prefix) const override {
        if (m_countReads && shouldFail())
            return std::nullopt;
        return m_inner.keysWithPrefix(prefix);
    }

    // Every change of the journal fails, alone or with the change it goes with.
    void failJournalWrites() { m_journalUnwritable = true; }
    [[nodiscard]] bool updateWithJournal(const std::string& key, const Updater& change,
                                         const JournalEdit& edit) override {
        const bool journalChanges = edit.add || !edit.removeTransactionId.empty();
        return !shouldFail() && !(m_journalUnwritable && journalChanges) &&
               m_inner.updateWithJournal(
                   key,
                   [&](const StoredRead& stored) -> std::optional<std::vector<Change>> {
                       auto changes = change(
                           m_unreadable.contains(key) ? StoredRead{StoredRead::Status::Failed, {}} : stored);
                       return changes && writable(*changes) ? changes : std::nullopt;
                   },
                   edit);
    }
    [[nodiscard]] std::optional<std::vector<JournalRecord>>
    journalFind(const JournalQuery& query) const override {
        if (m_countReads && shouldFail())
            return std::nullopt;
        return m_inner.journalFind(query);
    }
    [[nodiscard]] std::optional<std::int64_t> journalPrune(std::int64_t beforeMs) override {
        if (shouldFail() || m_journalUnwritable)
            return std::nullopt;
        return m_inner.journalPrune(beforeMs);
    }
    [[nodiscard]] QueuedRead queueRead(const std::string& id) const override {
        if (queueReadFails())
            return {StoredRead::Status::Failed, {}};
        return m_inner.queueRead(id);
    }

    [[nodiscard]] std::optional<std::int64_t> queueSize() const override {
        if (queueReadFails())
            return std::nullopt;
        return m_inner.queueSize();
    }
    [[nodiscard]] std::optional<std::vector<QueuedRecord>> queueAt(std::int64_t offset,
                                                                   std::int64_t limit) const override {
        if (queueReadFails())
            return std::nullopt;
        return m_inner.queueAt(offset, limit);
    }
    [[nodiscard]] std::optional<std::vector<QueuedRecord>> queueAfter(std::int64_t position,
                                                                      std::int64_t limit) const override {
        if (queueReadFails())
            return std::nullopt;
        return m_inner.queueAfter(position, limit);
    }
    [[nodiscard]] bool queueUpdate(const std::string& id, const QueueUpdater& change) override {
        return !shouldFail() &&
               m_inner.queueUpdate(id, [&](const QueuedRead& stored) -> std::optional<QueueEdit> {
                   auto edit =
                       change(m_queueUnreadable ? QueuedRead{StoredRead::Status::Failed, {}} : stored);
                   return edit && !m_queueUnwritable ? edit : std::nullopt;
               });
    }
    [[nodiscard]] bool queueImport(const std::vector<QueuedRecord>& records,
                                   const std::vector<Change>& changes) override {
        return !shouldFail() && !m_queueUnwritable && writable(changes) &&
               m_inner.queueImport(records, changes);
    }

    // Every read of the catalogue's rows fails, or every change of them while they still read.
    void failCatalogueReads() { m_catalogueUnreadable = true; }
    void failCatalogueWrites() { m_catalogueUnwritable = true; }

    [[nodiscard]] std::optional<std::int64_t> changeStamp() const override { return m_inner.changeStamp(); }
    [[nodiscard]] bool readCatalogue(const CatalogueReader& read) const override {
        if ((m_countReads && shouldFail()) || m_catalogueUnreadable)
            return false;
        return m_inner.readCatalogue(read);
    }
    [[nodiscard]] bool replaceCatalogue(std::string_view image, const std::vector<StoredCounts>& counts,
                                        const std::vector<Change>& changes) override {
        return !shouldFail() && !m_catalogueUnwritable && writable(changes) &&
               m_inner.replaceCatalogue(image, counts, changes);
    }
    [[nodiscard]] bool readOlderCatalogueRows(const CatalogueVisitor& row) const override {
        if ((m_countReads && shouldFail()) || m_catalogueUnreadable)
            return false;
        return m_inner.readOlderCatalogueRows(row);
    }
    [[nodiscard]] std::optional<std::vector<StoredCounts>>
    takeStock(const std::vector<StockTaken>& lines) override {
        if (shouldFail() || m_catalogueUnwritable)
            return std::nullopt;
        return m_inner.takeStock(lines);
    }

private:
    bool queueReadFails() const { return (m_countReads && shouldFail()) || m_queueUnreadable; }
    bool writable(const std::vector<Change>& changes) const {
        for (const auto& change : changes)
            if (m_unwritable.contains(change.first))
                return false;
        return true;
    }
    bool shouldFail() const {
        ++m_count;
        return m_failAt > 0 && (m_count == m_failAt || (m_failAfter && m_count > m_failAt));
    }

    LocalStore& m_inner;
    int m_failAt = 0;
    bool m_failAfter = false;
    bool m_countReads = false;
    std::set<std::string> m_unreadable;
    std::set<std::string> m_unwritable;
    bool m_queueUnreadable = false;
    bool m_queueUnwritable = false;
    bool m_catalogueUnreadable = false;
    bool m_catalogueUnwritable = false;
    bool m_journalUnwritable = false;
    mutable int m_count = 0;
};

} // namespace tillora::testing
