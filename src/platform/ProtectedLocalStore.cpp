#include "ProtectedLocalStore.h"

#include <algorithm>

namespace tillora {

bool ProtectedLocalStore::isCredential(const std::string& key) {
    return std::find(CredentialKeys.begin(), CredentialKeys.end(), key) != CredentialKeys.end();
}

std::optional<std::string> ProtectedLocalStore::read(const std::string& key) const {
    auto stored = m_inner.read(key);
    if (!stored || !isCredential(key) || stored->empty())
        return stored;
    return m_vault.unprotect(*stored);
}

bool ProtectedLocalStore::write(const std::string& key, const std::string& value) {
    if (!isCredential(key) || value.empty())
        return m_inner.write(key, value);
    const auto sealed = m_vault.protect(value);
    // Never fall back to the clear form.
    return sealed && m_inner.write(key, *sealed);
}

bool ProtectedLocalStore::writeAll(const std::vector<Change>& changes) {
    std::vector<Change> sealed;
    sealed.reserve(changes.size());
    for (const auto& [key, value] : changes) {
        if (value && isCredential(key) && !value->empty()) {
            auto protectedValue = m_vault.protect(*value);
            if (!protectedValue)
                return false;
            sealed.emplace_back(key, std::move(protectedValue));
        } else {
            sealed.emplace_back(key, value);
        }
    }
    return m_inner.writeAll(sealed);
}

} // namespace tillora
