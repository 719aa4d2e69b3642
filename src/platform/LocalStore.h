#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tillora {

// One read of one key. A read that failed (locked file, I/O error) is never a missing key: a
// caller that would write over the key must not do so on `Failed`.
struct StoredRead {
    enum class Status { Value, Missing, Failed };
    Status status = Status::Missing;
    std::string value;

    [[nodiscard]] bool hasValue() const { return status == Status::Value; }
    [[nodiscard]] bool failed() const { return status == Status::Failed; }
    [[nodiscard]] std::optional<std::string> optional() const {
        return hasValue() ? std::optional<std::string>(value) : std::nullopt;
    }
};

// The terminal's persistent map of text keys to text values. Every operation is durable when it
// returns true; a failure (disk full, read-only folder) returns false and changes nothing.
class LocalStore {
public:
    virtual ~LocalStore() = default;

    [[nodiscard]] virtual StoredRead readChecked(const std::string& key) const = 0;
    [[nodiscard]] virtual bool write(const std::string& key, const std::string& value) = 0;
    [[nodiscard]] virtual bool remove(const std::string& key) = 0;

    // For readers to whom a failed read and a missing key mean the same: both fall back.
    [[nodiscard]] std::optional<std::string> read(const std::string& key) const {
        return readChecked(key).optional();
    }

    // Several writes (a value) and removals (nothing) that land together or not at all.
    using Change = std::pair<std::string, std::optional<std::string>>;
    [[nodiscard]] virtual bool writeAll(const std::vector<Change>& changes) {
        for (const auto& [key, value] : changes)
            if (!(value ? write(key, *value) : remove(key)))
                return false;
        return true;
    }

    // Reads `key`, asks `change` what to write given what was read, and writes it, all under one
    // lock of the store so that another process's change in between is never lost. `change`
    // returns nothing to give up (nothing is written, the result is false); an empty list writes
    // nothing and succeeds.
    using Updater = std::function<std::optional<std::vector<Change>>(const StoredRead&)>;
    [[nodiscard]] virtual bool update(const std::string& key, const Updater& change) {
        const auto changes = change(readChecked(key));
        return changes && (changes->empty() || writeAll(*changes));
    }

    // Keys that begin with `prefix`, for clearing families of keys; nothing when the store cannot
    // be listed.
    [[nodiscard]] virtual std::optional<std::vector<std::string>>
    keysWithPrefix(const std::string& prefix) const = 0;
};

} // namespace tillora
