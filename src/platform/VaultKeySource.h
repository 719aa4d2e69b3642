#pragma once

#include "SodiumCredentialVault.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tillora {

class SecretStore;

// Where the credential key lives. In the desktop's secret store when one answers, so that a
// copied data folder carries no key; a key file left by an earlier run moves there and the file
// goes. Where no secret store answers, the 0600 key file beside the database.
struct VaultKey {
    enum class Place { SecretStore, KeyFile };
    SodiumCredentialVault::Key key{};
    Place place = Place::KeyFile;
    std::filesystem::path setAside; // a damaged key file, kept under this name
    std::string why;                // why the key file, when it is the key file
};

// Nothing (and `error`) only when neither place can give a key.
[[nodiscard]] std::optional<VaultKey> obtainVaultKey(SecretStore* secrets, const std::string& name,
                                                     const std::filesystem::path& keyFile,
                                                     std::string& error);

} // namespace tillora
