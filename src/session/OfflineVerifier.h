#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tillora {

// The proof of the last online sign-in that lets the same user sign in without network:
// Argon2id over the e-mail and password (the salt is inside the hash string).
class OfflineVerifier {
public:
    struct Record {
        std::string email;
        std::string hash;
    };
    struct Cost {
        unsigned long long opsLimit;
        std::size_t memLimit;
    };
    // As dear as a cashier's unlock allows: about 0.4 s and 128 MiB per check on a 2-core
    // terminal (bench_session), so trying all 10,000 PINs takes about an hour of one core.
    [[nodiscard]] static Cost unlockCost();

    [[nodiscard]] static std::optional<Record> make(const std::string& email, const std::string& password,
                                                    Cost cost);
    // True when `stored` belongs to `email` and was made from `password`.
    [[nodiscard]] static bool matches(const Record& stored, const std::string& email,
                                      const std::string& password);
};

} // namespace tillora
