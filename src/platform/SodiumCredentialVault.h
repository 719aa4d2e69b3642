#pragma once

#include "CredentialVault.h"

#include <array>
#include <filesystem>
#include <memory>

namespace tillora {

// libsodium secretbox under a random per-user key kept in a 0600 file beside the database.
class SodiumCredentialVault final : public CredentialVault {
public:
    static constexpr const char* Prefix = "tv1:";

    // Reads the key file, or creates it. A damaged key file is set aside (under a name no earlier
    // damage used, given in `setAside`) and a new key made; values protected with the old key then
    // read as missing.
    [[nodiscard]] static std::unique_ptr<SodiumCredentialVault>
    open(const std::filesystem::path& keyFile, std::string& error, std::filesystem::path* setAside = nullptr);

    [[nodiscard]] std::optional<std::string> protect(const std::string& plain) override;
    [[nodiscard]] std::optional<std::string> unprotect(const std::string& stored) override;
    [[nodiscard]] bool isProtected(const std::string& stored) const override {
        return stored.rfind(Prefix, 0) == 0;
    }

private:
    explicit SodiumCredentialVault(const std::array<unsigned char, 32>& key)
        : m_key(key) {}
    std::array<unsigned char, 32> m_key;
};

} // namespace tillora
