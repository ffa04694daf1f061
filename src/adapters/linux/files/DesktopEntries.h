#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimla {

// What the installed desktop entries say about an application: its desktop-file id and its name,
// found from the window class X11 gives its windows.
class DesktopEntries final {
public:
    struct Entry {
        std::string id;   // file name without ".desktop", e.g. "org.keepassxc.KeePassXC"
        std::string name; // Name, localized for the user's language where the entry has it
    };

    // Reads the "applications" folders of these data folders (most important first) lazily, once.
    explicit DesktopEntries(std::vector<std::filesystem::path> dataFolders, std::string language);
    // $XDG_DATA_HOME then $XDG_DATA_DIRS (default /usr/local/share:/usr/share), language from
    // $LC_ALL, $LC_MESSAGES or $LANG.
    static DesktopEntries fromEnvironment();

    // The entry whose StartupWMClass is the window class, else whose id is the class ignoring case,
    // else whose id ends in "." + the class. The instance is used only when there is no class.
    std::optional<Entry> forWindowClass(const std::string& windowClass, const std::string& instance) const;
    std::optional<Entry> forID(const std::string& id) const;

private:
    void load() const;

    std::vector<std::filesystem::path> m_dataFolders;
    std::string m_language;
    mutable bool m_loaded = false;
    mutable std::map<std::string, Entry> m_byLowerID;
    mutable std::map<std::string, Entry> m_byWindowClass;
};

} // namespace brimla
