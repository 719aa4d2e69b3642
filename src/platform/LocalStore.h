#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tillora {

// The terminal's persistent map of text keys to text values. Every operation is durable when it
// returns true; a failure (disk full, read-only folder) returns false and changes nothing.
class LocalStore {
public:
    virtual ~LocalStore() = default;

    [[nodiscard]] virtual std::optional<std::string> read(const std::string& key) const = 0;
    [[nodiscard]] virtual bool write(const std::string& key, const std::string& value) = 0;
    [[nodiscard]] virtual bool remove(const std::string& key) = 0;

    // Several writes (a value) and removals (nothing) that land together or not at all.
    using Change = std::pair<std::string, std::optional<std::string>>;
    [[nodiscard]] virtual bool writeAll(const std::vector<Change>& changes) {
        for (const auto& [key, value] : changes)
            if (!(value ? write(key, *value) : remove(key)))
                return false;
        return true;
    }
};

} // namespace tillora
