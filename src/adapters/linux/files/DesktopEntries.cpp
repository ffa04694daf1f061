/*
 * Finds a desktop entry's id and display name, given a window class or an id, by reading the
 * .desktop files in each data folder's applications subfolder. fromEnvironment builds the folder
 * list and the language from environment variables. Each lookup first calls load, which reads all
 * folders once and fills two maps: one keyed by lowercased id and one by lowercased
 * StartupWMClass. When an id appears in several folders, the earlier folder wins. The name is
 * replaced by a localized one when a Name[...] key matches the user's language.
 */
#include "adapters/linux/files/DesktopEntries.h"

#include "adapters/linux/files/XDGPaths.h"
#include "base/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace brimla {
namespace {

// Splits a colon-separated list, using the fallback when the list is null or empty, and drops
// empty and relative entries; for example "a:/usr/share::/opt" gives /usr/share and /opt.
std::vector<std::filesystem::path> splitFolders(const char* list, const char* fallback)
{
    std::vector<std::filesystem::path> folders;
    std::stringstream stream(list && *list ? list : fallback);
    std::string folder;
    while (std::getline(stream, folder, ':')) {
        if (!folder.empty() && folder.front() == '/')
            folders.emplace_back(folder);
    }
    return folders;
}

// "nb_NO.UTF-8@euro" -> the keys to try: "nb_NO@euro", "nb_NO", "nb@euro", "nb".
std::vector<std::string> localeKeys(const std::string& language)
{
    std::string lang = language, country, modifier;
    // The modifier is cut off before the encoding, because erasing from the dot first would also
    // drop "@euro" in ".UTF-8@euro".
    if (auto at = lang.find('@'); at != std::string::npos) {
        modifier = lang.substr(at);
        lang.erase(at);
    }
    if (auto dot = lang.find('.'); dot != std::string::npos)
        lang.erase(dot);
    if (auto underscore = lang.find('_'); underscore != std::string::npos) {
        country = lang.substr(underscore);
        lang.erase(underscore);
    }
    std::vector<std::string> keys;
    // No language, C or POSIX asks for no localization, so the plain Name stays.
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return keys;
    if (!country.empty() && !modifier.empty())
        keys.push_back(lang + country + modifier);
    if (!country.empty())
        keys.push_back(lang + country);
    if (!modifier.empty())
        keys.push_back(lang + modifier);
    keys.push_back(lang);
    return keys;
}

} // namespace

DesktopEntries::DesktopEntries(std::vector<std::filesystem::path> dataFolders, std::string language)
    : m_dataFolders(std::move(dataFolders)), m_language(std::move(language))
{
}

DesktopEntries DesktopEntries::fromEnvironment()
{
    std::vector<std::filesystem::path> folders{xdg::dataHome()};
    for (auto& folder : splitFolders(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        folders.push_back(std::move(folder));
    std::string language;
    // The first of these variables that is set and not empty wins, so LC_ALL overrides LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            language = value;
            break;
        }
    }
    return DesktopEntries(std::move(folders), std::move(language));
}

void DesktopEntries::load() const
{
    if (m_loaded)
        return;
    // The flag is set before reading, so a folder that cannot be listed is not tried again on
    // later lookups.
    m_loaded = true;
    const auto keys = localeKeys(m_language);
    for (const auto& folder : m_dataFolders) {
        std::error_code error;
        // A missing or unreadable folder sets the error code instead of throwing, and the loop
        // then has nothing to visit.
        for (const auto& file : std::filesystem::directory_iterator(folder / "applications", error)) {
            if (file.path().extension() != ".desktop")
                continue;
            const std::string id = file.path().stem().string();
            if (m_byLowerID.count(text::asciiLowercased(id)))
                continue; // an entry in a more important folder wins
            std::ifstream in(file.path());
            std::string line, name, windowClass;
            std::map<std::string, std::string> localizedNames;
            bool inMainGroup = false;
            while (std::getline(in, line)) {
                if (!line.empty() && line.front() == '[') {
                    // Only keys in the [Desktop Entry] group count; any other group header turns
                    // reading off until the next header.
                    inMainGroup = line.rfind("[Desktop Entry]", 0) == 0;
                    continue;
                }
                const auto equals = line.find('=');
                if (!inMainGroup || equals == std::string::npos)
                    continue;
                std::string key = line.substr(0, equals);
                // Spaces before the equals sign and after it are trimmed, so "Name = Foo" gives
                // Name and "Foo".
                while (!key.empty() && key.back() == ' ')
                    key.pop_back();
                std::string value = line.substr(equals + 1);
                while (!value.empty() && value.front() == ' ')
                    value.erase(0, 1);
                if (key == "Name")
                    name = value;
                else if (key == "StartupWMClass")
                    windowClass = value;
                else if (key.rfind("Name[", 0) == 0 && key.back() == ']')
                    localizedNames[key.substr(5, key.size() - 6)] = value;
            }
            // The keys run from most to least specific, so for "nb_NO.UTF-8" a Name[nb_NO] beats a
            // Name[nb].
            for (const auto& key : keys) {
                if (auto it = localizedNames.find(key); it != localizedNames.end()) {
                    name = it->second;
                    break;
                }
            }
            // An entry without a Name is named by its id.
            Entry entry{id, name.empty() ? id : name};
            m_byLowerID.emplace(text::asciiLowercased(id), entry);
            if (!windowClass.empty())
                m_byWindowClass.emplace(text::asciiLowercased(windowClass), entry);
        }
    }
}

std::optional<DesktopEntries::Entry> DesktopEntries::forID(const std::string& id) const
{
    load();
    if (auto it = m_byLowerID.find(text::asciiLowercased(id)); it != m_byLowerID.end())
        return it->second;
    return std::nullopt;
}

std::optional<DesktopEntries::Entry> DesktopEntries::forWindowClass(const std::string& windowClass,
                                                                    const std::string& instance) const
{
    load();
    // The class names the application; the instance only stands in when there is no class
    // (`xterm -class KeePassXC` keeps the instance "xterm" and is not the terminal).
    for (const std::string& name : {windowClass.empty() ? instance : windowClass}) {
        if (name.empty())
            continue;
        if (auto it = m_byWindowClass.find(text::asciiLowercased(name)); it != m_byWindowClass.end())
            return it->second;
        if (auto entry = forID(name))
            return entry;
        // Reverse-domain ids: class "KeePassXC" is "org.keepassxc.KeePassXC".
        const std::string suffix = "." + text::asciiLowercased(name);
        // The map is walked in id order, so when several ids end in the suffix, the alphabetically
        // first lowercased id is returned.
        for (const auto& [lowerID, entry] : m_byLowerID) {
            if (lowerID.size() > suffix.size() &&
                lowerID.compare(lowerID.size() - suffix.size(), suffix.size(), suffix) == 0)
                return entry;
        }
    }
    return std::nullopt;
}

} // namespace brimla
