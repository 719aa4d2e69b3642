#include "VaultKeySource.h"

#include "SecretStore.h"

#include <algorithm>

namespace tillora {
namespace {

std::string bytesOf(const SodiumCredentialVault::Key& key) {
    return {reinterpret_cast<const char*>(key.data()), key.size()};
}

std::optional<VaultKey> fromKeyFile(const std::filesystem::path& keyFile, std::string why,
                                    std::string& error) {
    VaultKey found;
    const auto key = SodiumCredentialVault::keyFromFile(keyFile, error, &found.setAside);
    if (!key)
        return std::nullopt;
    found.key = *key;
    found.place = VaultKey::Place::KeyFile;
    found.why = std::move(why);
    return found;
}

// The file goes only once the secret store is known to hold the same key.
void forgetKeyFile(const std::filesystem::path& keyFile, const SodiumCredentialVault::Key& kept) {
    std::string ignored;
    std::error_code ec;
    if (!std::filesystem::exists(keyFile, ec))
        return;
    const auto inFile = SodiumCredentialVault::keyFromFile(keyFile, ignored);
    if (inFile && *inFile == kept)
        std::filesystem::remove(keyFile, ec);
}

} // namespace

std::optional<VaultKey> obtainVaultKey(SecretStore* secrets, const std::string& name,
                                       const std::filesystem::path& keyFile, std::string& error) {
    if (!secrets)
        return fromKeyFile(keyFile, "no secret store on this system", error);
    const SecretStore::Read stored = secrets->read(name);
    if (stored.status == SecretStore::Status::Unavailable)
        return fromKeyFile(keyFile, "no secret store answered: " + stored.error, error);
    if (stored.status == SecretStore::Status::Found) {
        VaultKey found;
        if (stored.bytes.size() != found.key.size())
            return fromKeyFile(keyFile, "the secret store holds a damaged key", error);
        std::copy(stored.bytes.begin(), stored.bytes.end(), reinterpret_cast<char*>(found.key.data()));
        found.place = VaultKey::Place::SecretStore;
        forgetKeyFile(keyFile, found.key);
        return found;
    }
    // Not there yet: the key file's key (made now if there is none) moves to the secret store.
    auto moving = fromKeyFile(keyFile, {}, error);
    if (!moving)
        return std::nullopt;
    if (const std::string refused = secrets->write(name, bytesOf(moving->key)); !refused.empty()) {
        moving->why = "the secret store refused the key: " + refused;
        return moving;
    }
    const SecretStore::Read check = secrets->read(name);
    if (check.status != SecretStore::Status::Found || check.bytes != bytesOf(moving->key)) {
        moving->why = "the secret store did not give the key back";
        return moving;
    }
    moving->place = VaultKey::Place::SecretStore;
    moving->why.clear();
    forgetKeyFile(keyFile, moving->key);
    return moving;
}

} // namespace tillora
