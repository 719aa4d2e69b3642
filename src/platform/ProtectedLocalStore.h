#pragma once

#include "CredentialVault.h"
#include "LocalStore.h"

#include <array>
#include <string_view>

namespace tillora {

// The LocalStore the terminal uses: the credential keys pass through the vault on every write
// and read; every other key goes to the underlying store unchanged.
class ProtectedLocalStore final : public LocalStore {
public:
    static constexpr std::array<std::string_view, 5> CredentialKeys = {
        "pos_auth_token", "terminal_token", "pos_auth_verifier", "pos_staff_verifiers", "pos_is_locked"};
    // Keys that were sealed from their first write: a value in the clear here was planted, and
    // reads as a failure rather than as a value. The tokens may still be in the clear from before
    // they were sealed, and are taken as they are.
    static constexpr std::array<std::string_view, 3> SealedOnlyKeys = {
        "pos_auth_verifier", "pos_staff_verifiers", "pos_is_locked"};

    ProtectedLocalStore(LocalStore& inner, CredentialVault& vault)
        : m_inner(inner)
        , m_vault(vault) {}

    [[nodiscard]] StoredRead readChecked(const std::string& key) const override;
    [[nodiscard]] bool write(const std::string& key, const std::string& value) override;
    // While the vault has no key, no credential changes: what was sealed waits for its key.
    [[nodiscard]] bool remove(const std::string& key) override {
        return !(isCredential(key) && !m_vault.hasKey()) && m_inner.remove(key);
    }
    [[nodiscard]] bool writeAll(const std::vector<Change>& changes) override;
    [[nodiscard]] bool update(const std::string& key, const Updater& change) override;
    [[nodiscard]] std::optional<std::vector<std::string>>
    keysWithPrefix(const std::string& prefix) const override {
        return m_inner.keysWithPrefix(prefix);
    }
    [[nodiscard]] bool updateWithJournal(const std::string& key, const Updater& change,
                                         const JournalEdit& edit) override;
    // The journal, the queue and the catalogue hold no credentials: they go to the underlying
    // store as they are.
    [[nodiscard]] std::optional<std::vector<JournalRecord>>
    journalFind(const JournalQuery& query) const override {
        return m_inner.journalFind(query);
    }
    [[nodiscard]] std::optional<std::int64_t> journalPrune(std::int64_t beforeMs) override {
        return m_inner.journalPrune(beforeMs);
    }
    [[nodiscard]] QueuedRead queueRead(const std::string& id) const override { return m_inner.queueRead(id); }
    [[nodiscard]] std::optional<std::vector<QueuedRecord>>
    queueHolding(const std::string& text) const override {
        return m_inner.queueHolding(text);
    }
    [[nodiscard]] std::optional<std::int64_t> queueSize() const override { return m_inner.queueSize(); }
    [[nodiscard]] std::optional<std::vector<QueuedRecord>> queueAt(std::int64_t offset,
                                                                   std::int64_t limit) const override {
        return m_inner.queueAt(offset, limit);
    }
    [[nodiscard]] std::optional<std::vector<QueuedRecord>> queueAfter(std::int64_t position,
                                                                      std::int64_t limit) const override {
        return m_inner.queueAfter(position, limit);
    }
    [[nodiscard]] bool queueUpdate(const std::string& id, const QueueUpdater& change) override {
        return m_inner.queueUpdate(id, change);
    }
    [[nodiscard]] bool queueImport(const std::vector<QueuedRecord>& records,
                                   const std::vector<Change>& changes) override {
        const auto sealed = seal(changes);
        return sealed && m_inner.queueImport(records, *sealed);
    }

    [[nodiscard]] std::optional<std::int64_t> changeStamp() const override { return m_inner.changeStamp(); }
    [[nodiscard]] bool readCatalogue(const CatalogueReader& read) const override {
        return m_inner.readCatalogue(read);
    }
    [[nodiscard]] bool replaceCatalogue(std::string_view image, const std::vector<StoredCounts>& counts,
                                        const std::vector<Change>& changes) override {
        const auto sealed = seal(changes);
        return sealed && m_inner.replaceCatalogue(image, counts, *sealed);
    }
    [[nodiscard]] bool readOlderCatalogueRows(const CatalogueVisitor& row) const override {
        return m_inner.readOlderCatalogueRows(row);
    }
    [[nodiscard]] std::optional<std::vector<StoredCounts>>
    takeStock(const std::vector<StockTaken>& lines) override {
        return m_inner.takeStock(lines);
    }

    // Whether any credential is stored sealed (or cannot be read to tell): a new key would strand it.
    [[nodiscard]] bool holdsSealedValues() const;

    [[nodiscard]] static bool isCredential(const std::string& key);
    [[nodiscard]] static bool isSealedOnly(const std::string& key);

private:
    [[nodiscard]] StoredRead unseal(const std::string& key, StoredRead stored) const;
    [[nodiscard]] std::optional<std::vector<Change>> seal(const std::vector<Change>& changes) const;
    // `change` given the key's value unsealed, and what it writes sealed.
    [[nodiscard]] Updater sealing(const std::string& key, const Updater& change) const;

    LocalStore& m_inner;
    CredentialVault& m_vault;
};

} // namespace tillora
