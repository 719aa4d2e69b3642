/*
 * Creates and checks the hash behind offline sign-in with libsodium. make hashes the joined e-mail
 * and password, and matches joins them the same way before the library verifies the result. Both
 * go through boundSecret, so a change to its layout would make every stored record fail.
 */
#include "OfflineVerifier.h"

#include <sodium.h>

namespace tillora {
namespace {

// The e-mail is part of the hashed text, so a verifier cannot be moved to another account.
std::string boundSecret(const std::string& email, const std::string& password) {
    // The zero byte marks where the e-mail ends: without it "ab" with "c" and "a" with "bc" would
    // be the same text.
    return email + std::string(1, '\0') + password;
}

} // namespace

OfflineVerifier::Cost OfflineVerifier::unlockCost() {
    return {3, std::size_t{128} << 20};
}

std::optional<OfflineVerifier::Record> OfflineVerifier::make(const std::string& email,
                                                             const std::string& password, Cost cost) {
    // Returns 1 when the library is already initialised, so only a negative result is a failure.
    if (sodium_init() < 0)
        return std::nullopt;
    char hash[crypto_pwhash_STRBYTES];
    const std::string secret = boundSecret(email, password);
    if (crypto_pwhash_str_alg(hash, secret.data(), secret.size(), cost.opsLimit, cost.memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return Record{email, std::string(hash)};
}

bool OfflineVerifier::matches(const Record& stored, const std::string& email, const std::string& password) {
    if (stored.email != email || sodium_init() < 0)
        return false;
    const std::string secret = boundSecret(email, password);
    // Cost and salt are read from the hash string, so records made at another cost still verify.
    return crypto_pwhash_str_verify(stored.hash.c_str(), secret.data(), secret.size()) == 0;
}

} // namespace tillora
