// Stored-shortcut decoding: the bytes of a settings data value read as a shortcut, and the name
// the settings window and the history window show for it.

#include "FuzzSupport.h"
#include "adapters/fake/FakeKeyboardLayout.h"
#include "adapters/fake/MemoryUserSettings.h"
#include "shortcuts/ShortcutStore.h"

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemoryUserSettings settings;
    if (!settings.setValue(setting::pickerShortcut.key, fuzz::bytes(data, size)))
        return 0;
    const StoredShortcut shortcut = ShortcutStore::load(settings, setting::pickerShortcut);

    FakeKeyboardLayout layout;
    layout.produced = {{0, "a"}, {9, "v"}, {33, "\xCC\x81"}, {49, " "}};
    displayString(shortcut, layout);
    return 0;
}
