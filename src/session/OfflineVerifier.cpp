#include "OfflineVerifier.h"

#include <sodium.h>

namespace tillora {
namespace {

// The e-mail is part of the hashed text, so a verifier cannot be moved to another account.
std::string boundSecret(const std::string& email, const std::string& password) {
    return email + std::string(1, '\0') + password;
}

} // namespace

OfflineVerifier::Cost OfflineVerifier::unlockCost() {
    return {3, std::size_t{128} << 20};
}

std::optional<Json> OfflineVerifier::make(const std::string& email, const std::string& password, Cost cost) {
    if (sodium_init() < 0)
        return std::nullopt;
    char hash[crypto_pwhash_STRBYTES];
    const std::string secret = boundSecret(email, password);
    if (crypto_pwhash_str_alg(hash, secret.data(), secret.size(), cost.opsLimit, cost.memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    Json verifier = Json::object();
    verifier["email"] = email;
    verifier["hash"] = std::string(hash);
    return verifier;
}

bool OfflineVerifier::matches(const Json& stored, const std::string& email, const std::string& password) {
    if (!stored.is_object() || sodium_init() < 0)
        return false;
    const auto storedEmail = stored.find("email");
    const auto hash = stored.find("hash");
    if (storedEmail == stored.end() || hash == stored.end() || !storedEmail->is_string() ||
        !hash->is_string() || storedEmail->get<std::string>() != email)
        return false;
    const std::string hashText = hash->get<std::string>();
    const std::string secret = boundSecret(email, password);
    return crypto_pwhash_str_verify(hashText.c_str(), secret.data(), secret.size()) == 0;
}

} // namespace tillora
