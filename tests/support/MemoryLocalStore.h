#pragma once

#include "platform/LocalStore.h"

#include <map>

namespace tillora::testing {

class MemoryLocalStore final : public LocalStore {
public:
    [[nodiscard]] std::optional<std::string> read(const std::string& key) const override {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    [[nodiscard]] bool write(const std::string& key, const std::string& value) override {
        values[key] = value;
        return true;
    }
    [[nodiscard]] bool remove(const std::string& key) override {
        values.erase(key);
        return true;
    }

    std::map<std::string, std::string> values;
};

} // namespace tillora::testing
