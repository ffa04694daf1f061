#pragma once

#include "platform/KeyboardLayout.h"

#include <map>

namespace brimla {

// A keyboard layout set up by the test: what each key produces, and native key numbers.
class FakeKeyboardLayout final : public KeyboardLayout {
public:
    std::optional<std::string> characterForKey(int keyCode) const override
    {
        const auto found = produced.find(keyCode);
        return found == produced.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::optional<int> keyCodeForNativeKey(std::uint32_t nativeKeyCode) const override
    {
        const auto found = nativeKeys.find(nativeKeyCode);
        return found == nativeKeys.end() ? std::nullopt : std::optional<int>(found->second);
    }

    std::map<int, std::string> produced;
    std::map<std::uint32_t, int> nativeKeys;
};

} // namespace brimla
