#include "VaultKeySource.h"

#include "SecretStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace tillora {
namespace {

using Key = SodiumCredentialVault::Key;

std::string bytesOf(const Key& key) {
    return {reinterpret_cast<const char*>(key.data()), key.size()};
}

bool isThere(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

VaultKeyOutcome fromKeyFile(const std::filesystem::path& keyFile, std::string why) {
    VaultKeyOutcome outcome;
    VaultKey found;
    const auto key = SodiumCredentialVault::keyFromFile(keyFile, outcome.error, &found.setAside);
    if (!key)
        return outcome;
    found.key = *key;
    found.place = VaultKey::Place::KeyFile;
    found.why = std::move(why);
    outcome.key = found;
    return outcome;
}

VaultKeyOutcome waitFor(std::string why) {
    VaultKeyOutcome outcome;
    outcome.waitForSecretStore = true;
    outcome.error = std::move(why);
    return outcome;
}

bool writeMarker(const std::filesystem::path& marker) {
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The key the secret store gave back is the one values were sealed with since the marker was
// written; the key file holding the same key goes once a second start has seen it there.
VaultKeyOutcome fromSecretStore(const VaultKeyRequest& request, const Key& key) {
    const auto marker = secretStoreMarker(request.keyFile);
    const bool seenAtAnEarlierStart = isThere(marker);
    if (!seenAtAnEarlierStart)
        (void)writeMarker(marker);
    const auto inFile = SodiumCredentialVault::existingKey(request.keyFile);
    if (seenAtAnEarlierStart && inFile && *inFile == key) {
        std::error_code ec;
        std::filesystem::remove(request.keyFile, ec);
    }
    VaultKeyOutcome outcome;
    outcome.key = VaultKey{key, VaultKey::Place::SecretStore, {}, {}};
    return outcome;
}

// Whether the key must come from the secret store: a new key would strand what was sealed. A key
// file that is there but damaged, for a key that was never anywhere else, is lost either way and
// is replaced as before.
bool mustNotMakeAKey(const VaultKeyRequest& request) {
    if (SodiumCredentialVault::existingKey(request.keyFile))
        return false;
    const bool keptInTheSecretStore = isThere(secretStoreMarker(request.keyFile));
    return keptInTheSecretStore || (request.sealedValuesExist && !isThere(request.keyFile));
}

VaultKeyOutcome keyFileOrWait(const VaultKeyRequest& request, std::string why) {
    if (mustNotMakeAKey(request))
        return waitFor(why);
    return fromKeyFile(request.keyFile, std::move(why));
}

VaultKeyOutcome moveKeyFileIn(const VaultKeyRequest& request) {
    auto moving = fromKeyFile(request.keyFile, {});
    if (!moving.key)
        return moving;
    const Key key = moving.key->key;
    if (const std::string refused = request.secrets->write(request.name, bytesOf(key)); !refused.empty()) {
        moving.key->why = "the secret store refused the key: " + refused;
        return moving;
    }
    const SecretStore::Read check = request.secrets->read(request.name);
    if (check.status != SecretStore::Status::Found || check.bytes != bytesOf(key)) {
        moving.key->why = "the secret store did not give the key back";
        return moving;
    }
    // Written and read back once: the file stays until a later start finds the key there too.
    (void)writeMarker(secretStoreMarker(request.keyFile));
    moving.key->place = VaultKey::Place::SecretStore;
    return moving;
}

} // namespace

std::filesystem::path secretStoreMarker(const std::filesystem::path& keyFile) {
    auto marker = keyFile;
    marker += ".in-secret-store";
    return marker;
}

VaultKeyOutcome obtainVaultKey(const VaultKeyRequest& request) {
    if (!request.secrets)
        return keyFileOrWait(request, "no secret store on this system");
    const SecretStore::Read stored = request.secrets->read(request.name);
    switch (stored.status) {
    case SecretStore::Status::Unavailable:
        return keyFileOrWait(request, "no secret store answered: " + stored.error);
    case SecretStore::Status::Found: {
        Key key{};
        if (stored.bytes.size() != key.size())
            return keyFileOrWait(request, "the secret store holds a damaged key");
        std::copy(stored.bytes.begin(), stored.bytes.end(), reinterpret_cast<char*>(key.data()));
        return fromSecretStore(request, key);
    }
    case SecretStore::Status::NotFound:
        break;
    }
    if (mustNotMakeAKey(request))
        return waitFor("the secret store does not hold this terminal's key");
    return moveKeyFileIn(request);
}

} // namespace tillora
