// The settings file reader: a JSON file of any content, read as the application and the
// command-line tool read it (typed reads of the keys they use, data values from base64), then
// one change written back over it, which keeps the entries this version cannot read.

#include "FuzzSupport.h"

#include "platform/linux/files/JSONFileSettings.h"
#include "shortcuts/ShortcutStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace brimla;

namespace {

std::filesystem::path settingsFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceLog();
    // A private folder on a memory file system where there is one: every input is a file write.
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : P_tmpdir;
    std::string folder = std::string(base) + "/brimla-fuzz-settings-XXXXXX";
    if (!mkdtemp(folder.data()))
        std::abort();
    settingsFile = std::filesystem::path(folder) / "settings.json";
    std::atexit([] { std::filesystem::remove_all(settingsFile.parent_path()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(settingsFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    JSONFileSettings settings(settingsFile);
    settings.string("aiProvider");
    settings.integer("maxHistoryItems");
    settings.real("maxHistoryItems");
    settings.boolean("maxHistoryItems");
    settings.string("ocrEngine");
    settings.data("shortcut_picker");
    ShortcutStore::load(settings, shortcut_key::ocr, default_shortcut::ocr);
    if (settings.setValue("translationTargetLanguage", std::string("Norwegian")))
        settings.string("translationTargetLanguage");
    return 0;
}
