// The settings file reader: a JSON file of any content, read as the application and the
// command-line tool read it (typed reads of the keys they use, data values from base64), then
// one change written back over it, which keeps the entries this version cannot read (and keeps a
// file that is not a JSON object beside the new one).

#include "FuzzSupport.h"
#include "adapters/linux/files/JSONFileSettings.h"
#include "platform/SettingKeys.h"
#include "shortcuts/ShortcutStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace brimla;

namespace {

// A private folder for the file every input is written to, removed at exit; on a memory file
// system where there is one, since every input is a file write.
struct ScratchFolder {
    std::filesystem::path folder;
    std::filesystem::path file;

    ScratchFolder()
    {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : P_tmpdir;
        std::string name = std::string(base) + "/brimla-fuzz-settings-XXXXXX";
        if (!mkdtemp(name.data()))
            std::abort();
        folder = name;
        file = folder / "settings.json";
    }
    ~ScratchFolder() { std::filesystem::remove_all(folder); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder scratch;
    const std::filesystem::path& file = scratch.file;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    JSONFileSettings settings(file);
    settings.string(setting::aiProvider.key);
    settings.integer(setting::maxHistoryItems.key);
    settings.real(setting::maxHistoryItems.key);
    settings.boolean(setting::maxHistoryItems.key);
    settings.string(setting::ocrEngine.key);
    settings.data(setting::pickerShortcut.key);
    ShortcutStore::load(settings, setting::ocrShortcut);
    if (settings.setValue(setting::translationTargetLanguage.key, std::string("Norwegian")))
        settings.string(setting::translationTargetLanguage.key);
    // A file that was not a JSON object has been kept beside the new one; keep none of them.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.folder)) {
        if (entry.path().filename().string().starts_with("settings.json.broken-"))
            std::filesystem::remove(entry.path());
    }
    return 0;
}
