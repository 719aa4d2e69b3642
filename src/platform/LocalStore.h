#pragma once

#include <optional>
#include <string>

namespace tillora {

// The terminal's persistent map of text keys to text values. Every operation is durable when it
// returns true; a failure (disk full, read-only folder) returns false and changes nothing.
class LocalStore {
public:
    virtual ~LocalStore() = default;

    [[nodiscard]] virtual std::optional<std::string> read(const std::string& key) const = 0;
    [[nodiscard]] virtual bool write(const std::string& key, const std::string& value) = 0;
    [[nodiscard]] virtual bool remove(const std::string& key) = 0;
};

} // namespace tillora
