/*
 * Tests DesktopEntries, which is built from desktop entry files under a list of directories and a
 * locale and looks entries up by X11 window class and instance or by id. The fixture writes
 * entries into a user and a system directory, with the user's listed first, including a system
 * entry that shares its id with a user one. Each lookup must return the entry's id and the Name
 * localized for the locale.
 */
#include "adapters/linux/files/DesktopEntries.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

class DesktopEntriesTest : public ::testing::Test {
protected:
    DesktopEntriesTest()
    {
        // KeePassXC's id ends in its class name and has a Norwegian name; the text editor's class
        // matches only its StartupWMClass, and its entry is followed by an action section with a
        // Name of its own.
        test::writeFile(user / "applications/org.keepassxc.KeePassXC.desktop",
                        "[Desktop Entry]\nName=KeePassXC\nName[nb]=KeePassXC (norsk)\nExec=keepassxc\n");
        test::writeFile(system / "applications/org.gnome.TextEditor.desktop",
                        "[Desktop Entry]\nName=Text Editor\nName[nb]=Tekstredigering\n"
                        "StartupWMClass=gnome-text-editor\n[Desktop Action new]\nName=New Window\n");
        // Spaces surround the equals sign, yet the lookup still yields the name "Chromium".
        test::writeFile(system / "applications/chromium.desktop", "[Desktop Entry]\nName = Chromium\n");
        // The user's own entry wins over the system's one of the same id.
        test::writeFile(system / "applications/org.keepassxc.KeePassXC.desktop",
                        "[Desktop Entry]\nName=Old\n");
    }

    test::TempDir dir;
    std::filesystem::path user = dir / "user";
    std::filesystem::path system = dir / "system";
};

TEST_F(DesktopEntriesTest, FindsEntriesByWindowClass)
{
    // nb_NO.UTF-8 selects the Name[nb] values where an entry has them.
    const DesktopEntries entries({user, system}, "nb_NO.UTF-8");
    const struct {
        const char* windowClass;
        const char* instance;
        const char* id;
        const char* name;
    } cases[] = {
        {"KeePassXC", "keepassxc", "org.keepassxc.KeePassXC", "KeePassXC (norsk)"},
        {"Gnome-text-editor", "gnome-text-editor", "org.gnome.TextEditor", "Tekstredigering"},
        {"Chromium", "chromium", "chromium", "Chromium"},
    };
    for (const auto& c : cases) {
        const auto entry = entries.forWindowClass(c.windowClass, c.instance);
        ASSERT_TRUE(entry) << c.windowClass;
        EXPECT_EQ(entry->id, c.id);
        EXPECT_EQ(entry->name, c.name);
    }
    // No entry matches xterm, so the lookup is empty.
    EXPECT_FALSE(entries.forWindowClass("XTerm", "xterm"));
    // The class names the application, even when the instance has an entry of its own.
    EXPECT_EQ(entries.forWindowClass("KeePassXC", "chromium")->id, "org.keepassxc.KeePassXC");
    EXPECT_FALSE(entries.forWindowClass("Unknown", "chromium"));
    // An empty class falls back to the instance, while a class that matches nothing does not.
    EXPECT_EQ(entries.forWindowClass("", "chromium")->id, "chromium");
    // The C locale gives the plain Name, and the action section's Name does not replace it.
    EXPECT_EQ(DesktopEntries({user, system}, "C").forID("org.gnome.TextEditor")->name, "Text Editor");
}

} // namespace
} // namespace brimla
