#pragma once

#include <string>

namespace tillora {

// The desktop's store for small secrets (Secret Service on Linux, the Credential Manager on
// Windows), used to keep the credential key out of the data folder.
class SecretStore {
public:
    enum class Status { Found, NotFound, Unavailable };
    struct Read {
        Status status = Status::Unavailable;
        std::string bytes;
        std::string error; // why, when unavailable
    };

    virtual ~SecretStore() = default;

    [[nodiscard]] virtual Read read(const std::string& name) = 0;
    // Empty when written; otherwise why not.
    [[nodiscard]] virtual std::string write(const std::string& name, const std::string& bytes) = 0;
};

} // namespace tillora
