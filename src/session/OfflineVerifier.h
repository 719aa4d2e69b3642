#pragma once

#include "backoffice/Json.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tillora {

// The proof of the last online sign-in that lets the same user sign in without network:
// Argon2id over the e-mail and password (the salt is inside the hash string). Stored as JSON.
class OfflineVerifier {
public:
    struct Cost {
        unsigned long long opsLimit;
        std::size_t memLimit;
    };
    // libsodium's interactive limits: about a tenth of a second per check here.
    [[nodiscard]] static Cost interactiveCost();

    [[nodiscard]] static std::optional<Json> make(const std::string& email, const std::string& password,
                                                  Cost cost);
    // True when `stored` belongs to `email` and was made from `password`.
    [[nodiscard]] static bool matches(const Json& stored, const std::string& email,
                                      const std::string& password);
};

} // namespace tillora
