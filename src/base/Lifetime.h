#pragma once

#include <memory>

namespace brimla {

// The one guard for a callback that may run after its owner is gone (a task posted on the main
// queue, an animation's completion): the owner holds a Lifetime as a member, the callback captures
// `guard()` beside `this` and returns at once when `guard.expired()`. Copies do not share the
// guard: a copied owner is another owner.
class Lifetime final {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    std::weak_ptr<void> guard() const { return m_token; }

private:
    std::shared_ptr<int> m_token = std::make_shared<int>();
};

} // namespace brimla
