#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace tillora {

// Tells a coroutine or a timer callback whether the object that started it still exists. An
// owner keeps one as its last member, so it ends first when the owner is destroyed; work that
// resumes later checks its watch before it touches the owner.
class Lifetime {
public:
    class Watch {
    public:
        [[nodiscard]] bool alive() const { return !m_token.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const int> token)
            : m_token(std::move(token)) {}
        std::weak_ptr<const int> m_token;
    };

    Lifetime() = default;
    // One per owner: a copy would share the owner's token and outlive it.
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    [[nodiscard]] Watch watch() const { return Watch(m_token); }

    // `callback`, run only while the owner lives: for timers that may fire after it is gone.
    template <typename Callback> [[nodiscard]] auto guard(Callback callback) const {
        return [watch = watch(), callback = std::move(callback)]() mutable {
            if (watch.alive())
                callback();
        };
    }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

// Raises a busy flag for a scope and lowers it on every way out, unless its owner is gone by then.
class ScopedFlag {
public:
    ScopedFlag(Lifetime::Watch owner, std::function<void(bool)> set)
        : m_owner(std::move(owner))
        , m_set(std::move(set)) {
        m_set(true);
    }
    // For a plain member flag.
    ScopedFlag(Lifetime::Watch owner, bool& flag)
        : ScopedFlag(std::move(owner), [&flag](bool value) { flag = value; }) {}
    ~ScopedFlag() {
        if (m_owner.alive())
            m_set(false);
    }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    Lifetime::Watch m_owner;
    std::function<void(bool)> m_set;
};

} // namespace tillora
