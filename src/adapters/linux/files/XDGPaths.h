#pragma once

#include <filesystem>

namespace brimla::xdg {

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();

// The folder of the history store: <data home>/Brimla Clipboard.
std::filesystem::path storeFolder();
// The settings file: <config home>/Brimla Clipboard/settings.json.
std::filesystem::path settingsFile();

} // namespace brimla::xdg
