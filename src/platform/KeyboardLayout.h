#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brimla {

// The keyboard as the user has it set up now. Key codes are positions (see KeyEvents.h), so the
// same code is "Y" on one layout and "Z" on another. Main thread only.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // The text (UTF-8) the current layout and group produce for the key pressed with no modifiers;
    // a dead key gives its accent. None when there is no layout, the key is not on the keyboard
    // or it produces nothing.
    virtual std::optional<std::string> characterForKey(int keyCode) const = 0;
    // The positional key code of a key the window system reported by its own number (an X key
    // code); none when the key has no such code.
    virtual std::optional<int> keyCodeForNativeKey(std::uint32_t nativeKeyCode) const = 0;
};

} // namespace brimla
