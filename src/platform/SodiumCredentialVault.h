#pragma once

#include "CredentialVault.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

namespace tillora {

// libsodium secretbox under a random per-user key, kept in the desktop's secret store or, where
// none answers, in a 0600 file beside the database (see VaultKeySource).
class SodiumCredentialVault final : public CredentialVault {
public:
    static constexpr const char* Prefix = "tv1:";
    using Key = std::array<unsigned char, 32>;

    // Reads the key file, or creates it. A damaged key file is set aside (under a name no earlier
    // damage used, given in `setAside`) and a new key made; values protected with the old key then
    // read as missing.
    [[nodiscard]] static std::unique_ptr<SodiumCredentialVault>
    open(const std::filesystem::path& keyFile, std::string& error, std::filesystem::path* setAside = nullptr);

    // The key of `keyFile`, made and written there when the file is missing.
    [[nodiscard]] static std::optional<Key> keyFromFile(const std::filesystem::path& keyFile,
                                                        std::string& error,
                                                        std::filesystem::path* setAside = nullptr);
    // The key of `keyFile` when it holds one; never makes one.
    [[nodiscard]] static std::optional<Key> existingKey(const std::filesystem::path& keyFile);
    [[nodiscard]] static std::unique_ptr<SodiumCredentialVault> withKey(const Key& key);
    // A vault that neither seals nor opens anything until it is given its key: what was sealed
    // stays untouched while the key cannot be had.
    [[nodiscard]] static std::unique_ptr<SodiumCredentialVault> withoutKey();
    ~SodiumCredentialVault() override;
    SodiumCredentialVault(const SodiumCredentialVault&) = delete;
    SodiumCredentialVault& operator=(const SodiumCredentialVault&) = delete;
    void giveKey(const Key& key);
    [[nodiscard]] bool hasKey() const override { return m_hasKey; }

    [[nodiscard]] std::optional<std::string> protect(const std::string& plain) override;
    [[nodiscard]] std::optional<std::string> unprotect(const std::string& stored) override;
    [[nodiscard]] bool isProtected(const std::string& stored) const override {
        return stored.rfind(Prefix, 0) == 0;
    }

private:
    SodiumCredentialVault() = default;
    Key m_key{};
    bool m_hasKey = false;
};

} // namespace tillora
