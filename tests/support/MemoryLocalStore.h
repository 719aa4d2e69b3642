#pragma once

#include "platform/LocalStore.h"

#include <map>

namespace tillora::testing {

class MemoryLocalStore final : public LocalStore {
public:
    [[nodiscard]] StoredRead readChecked(const std::string& key) const override {
        const auto it = values.find(key);
        if (it == values.end())
            return {StoredRead::Status::Missing, {}};
        return {StoredRead::Status::Value, it->second};
    }
    [[nodiscard]] bool write(const std::string& key, const std::string& value) override {
        values[key] = value;
        return true;
    }
    [[nodiscard]] bool remove(const std::string& key) override {
        values.erase(key);
        return true;
    }
    [[nodiscard]] std::optional<std::vector<std::string>>
    keysWithPrefix(const std::string& prefix) const override {
        std::vector<std::string> keys;
        for (auto it = values.lower_bound(prefix); it != values.end() && it->first.rfind(prefix, 0) == 0;
             ++it)
            keys.push_back(it->first);
        return keys;
    }

    std::map<std::string, std::string> values;
};

} // namespace tillora::testing
