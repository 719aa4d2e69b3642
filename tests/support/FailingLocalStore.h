#pragma once

#include "platform/LocalStore.h"

namespace tillora::testing {

// Passes everything to another store, but fails its N-th write or remove (1-based), or every
// one from then on, as a full disk would.
class FailingLocalStore final : public LocalStore {
public:
    explicit FailingLocalStore(LocalStore& inner)
        : m_inner(inner) {}

    void failFrom(int operation, bool andAfter = false) {
        m_failAt = operation;
        m_failAfter = andAfter;
    }
    [[nodiscard]] int operations() const { return m_count; }

    [[nodiscard]] std::optional<std::string> read(const std::string& key) const override {
        return m_inner.read(key);
    }
    [[nodiscard]] bool write(const std::string& key, const std::string& value) override {
        return !shouldFail() && m_inner.write(key, value);
    }
    [[nodiscard]] bool remove(const std::string& key) override {
        return !shouldFail() && m_inner.remove(key);
    }
    // One operation: it lands whole or not at all.
    [[nodiscard]] bool writeAll(const std::vector<Change>& changes) override {
        return !shouldFail() && m_inner.writeAll(changes);
    }

private:
    bool shouldFail() {
        ++m_count;
        return m_failAt > 0 && (m_count == m_failAt || (m_failAfter && m_count > m_failAt));
    }

    LocalStore& m_inner;
    int m_failAt = 0;
    bool m_failAfter = false;
    int m_count = 0;
};

} // namespace tillora::testing
