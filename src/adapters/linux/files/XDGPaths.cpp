#include "adapters/linux/files/XDGPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace brimla::xdg {

namespace {

constexpr const char* applicationFolder = "Brimla Clipboard";

std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // A session started without HOME (some service managers) still has a home in the user database.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// The base directory specification says to ignore a relative path in these variables.
std::filesystem::path baseFolder(const char* variable, const char* fallbackUnderHome)
{
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        if (path.is_absolute())
            return path;
    }
    return homeFolder() / fallbackUnderHome;
}

} // namespace

std::filesystem::path dataHome()
{
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path configHome()
{
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path storeFolder()
{
    return dataHome() / applicationFolder;
}

std::filesystem::path settingsFile()
{
    return configHome() / applicationFolder / "settings.json";
}

} // namespace brimla::xdg
