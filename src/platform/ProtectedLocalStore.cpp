#include "ProtectedLocalStore.h"

#include <algorithm>

namespace tillora {

bool ProtectedLocalStore::isCredential(const std::string& key) {
    return std::find(CredentialKeys.begin(), CredentialKeys.end(), key) != CredentialKeys.end();
}

bool ProtectedLocalStore::isSealedOnly(const std::string& key) {
    return std::find(SealedOnlyKeys.begin(), SealedOnlyKeys.end(), key) != SealedOnlyKeys.end();
}

bool ProtectedLocalStore::holdsSealedValues() const {
    return std::any_of(CredentialKeys.begin(), CredentialKeys.end(), [this](std::string_view key) {
        const StoredRead stored = m_inner.readChecked(std::string(key));
        // One failed read is enough for true, so false means that each credential key was read and
        // none held a sealed value.
        return stored.failed() || (stored.hasValue() && m_vault.isProtected(stored.value));
    });
}

StoredRead ProtectedLocalStore::unseal(const std::string& key, StoredRead stored) const {
    if (!stored.hasValue() || !isCredential(key))
        return stored;
    // This comes before the check for an empty value: an unsealed empty value under a sealed-only
    // key is a failure too, while an empty token is returned as it is.
    if (isSealedOnly(key) && !m_vault.isProtected(stored.value))
        return {StoredRead::Status::Failed, {}};
    if (stored.value.empty())
        return stored;
    auto plain = m_vault.unprotect(stored.value);
    if (!plain)
        // A token the vault cannot open reads as absent: the terminal then asks to pair again.
        // A sealed-only value that does not open was not sealed here: a failure, never a value.
        return {isSealedOnly(key) ? StoredRead::Status::Failed : StoredRead::Status::Missing, {}};
    return {StoredRead::Status::Value, std::move(*plain)};
}

std::optional<std::vector<LocalStore::Change>>
ProtectedLocalStore::seal(const std::vector<Change>& changes) const {
    std::vector<Change> sealed;
    sealed.reserve(changes.size());
    for (const auto& [key, value] : changes) {
        // Checked before looking at the value, so a removal or an empty token is refused as well,
        // and one such change gives up the whole list.
        if (isCredential(key) && !m_vault.hasKey())
            return std::nullopt;
        // An empty token is stored as it is, and unseal() returns it the same way. An empty
        // sealed-only value must still be sealed, or unseal() would report it as a failure.
        if (value && isCredential(key) && (!value->empty() || isSealedOnly(key))) {
            auto protectedValue = m_vault.protect(*value);
            // Never fall back to the clear form.
            if (!protectedValue)
                return std::nullopt;
            sealed.emplace_back(key, std::move(protectedValue));
        } else {
            sealed.emplace_back(key, value);
        }
    }
    return sealed;
}

StoredRead ProtectedLocalStore::readChecked(const std::string& key) const {
    return unseal(key, m_inner.readChecked(key));
}

bool ProtectedLocalStore::write(const std::string& key, const std::string& value) {
    // The same order of checks as in seal(): without a key even an empty token is refused, so the
    // two ways of writing must be changed together.
    if (isCredential(key) && !m_vault.hasKey())
        return false;
    if (!isCredential(key) || (value.empty() && !isSealedOnly(key)))
        return m_inner.write(key, value);
    const auto sealed = m_vault.protect(value);
    return sealed && m_inner.write(key, *sealed);
}

bool ProtectedLocalStore::writeAll(const std::vector<Change>& changes) {
    const auto sealed = seal(changes);
    return sealed && m_inner.writeAll(*sealed);
}

LocalStore::Updater ProtectedLocalStore::sealing(const std::string& key, const Updater& change) const {
    // Used only within the call it is made for: the references it holds outlive it.
    return [this, &key, &change](const StoredRead& stored) -> std::optional<std::vector<Change>> {
        const auto changes = change(unseal(key, stored));
        return changes ? seal(*changes) : std::nullopt;
    };
}

bool ProtectedLocalStore::update(const std::string& key, const Updater& change) {
    return m_inner.update(key, sealing(key, change));
}

bool ProtectedLocalStore::updateWithJournal(const std::string& key, const Updater& change,
                                            const JournalEdit& edit) {
    return m_inner.updateWithJournal(key, sealing(key, change), edit);
}

} // namespace tillora
