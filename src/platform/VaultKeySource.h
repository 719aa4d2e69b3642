#pragma once

#include "SodiumCredentialVault.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tillora {

class SecretStore;

// Where the credential key lives. In the desktop's secret store when one answers, so that a
// copied data folder carries no key. A key file left by an earlier run moves there, and the file
// goes only at a later start that finds the same key in the secret store again: one answer is
// not yet a secret store that can be relied on. Where no secret store answers, the 0600 key file
// beside the database.
struct VaultKey {
    enum class Place { SecretStore, KeyFile };
    SodiumCredentialVault::Key key{};
    Place place = Place::KeyFile;
    std::filesystem::path setAside; // a damaged key file, kept under this name
    std::string why;                // why the key file, when it is the key file
};

struct VaultKeyRequest {
    SecretStore* secrets = nullptr;
    std::string name;
    std::filesystem::path keyFile;
    // Values sealed under some key are stored: a new key would strand them.
    bool sealedValuesExist = false;
};

struct VaultKeyOutcome {
    std::optional<VaultKey> key;
    // No key now, and none may be made: the key lives in a secret store that does not give it.
    // Ask again later.
    bool waitForSecretStore = false;
    std::string error; // why there is no key
};

[[nodiscard]] VaultKeyOutcome obtainVaultKey(const VaultKeyRequest& request);

// Beside the key file: the key has been in the secret store since an earlier start.
[[nodiscard]] std::filesystem::path secretStoreMarker(const std::filesystem::path& keyFile);

} // namespace tillora
