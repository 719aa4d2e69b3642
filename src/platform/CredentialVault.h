#pragma once

#include <optional>
#include <string>

namespace tillora {

// Protects credential values so that only this user on this machine can read them back.
class CredentialVault {
public:
    virtual ~CredentialVault() = default;

    // The protected form, or nothing when protection is not possible.
    [[nodiscard]] virtual std::optional<std::string> protect(const std::string& plain) = 0;
    // The plain value. A value that is not in protected form is returned as it is; a protected
    // value that cannot be opened (other key, damaged) gives nothing.
    [[nodiscard]] virtual std::optional<std::string> unprotect(const std::string& stored) = 0;
    // Without its key a vault neither protects nor opens anything.
    [[nodiscard]] virtual bool hasKey() const = 0;
    // Whether `stored` is in protected form (whether or not this vault can open it).
    [[nodiscard]] virtual bool isProtected(const std::string& stored) const = 0;
};

} // namespace tillora
