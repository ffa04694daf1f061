#include "adapters/linux/files/JSONFileSettings.h"

#include "adapters/linux/files/PosixFiles.h"
#include "base/Base64.h"
#include "base/Log.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace brimla {

namespace {

using JSON = nlohmann::json;

const Logger& settingsLog()
{
    static const Logger logger("Settings");
    return logger;
}

// A write that failed, logged and given back with its reason.
Status failed(std::string reason)
{
    settingsLog().error("Setting not stored: %s", reason.c_str());
    return Error{std::move(reason)};
}

// Marks an object that stands for a data value, so that the file stays plain JSON.
constexpr const char* typeMember = "$type";
constexpr const char* dataType = "data";
constexpr const char* base64Member = "base64";

// A template only because the stamp type is private to the class.
template <class Stamp> Stamp stampOf(const struct stat& status)
{
    return Stamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                 static_cast<std::int64_t>(status.st_size),
                 static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::optional<SettingValue> settingFromJSON(const JSON& json)
{
    switch (json.type()) {
    case JSON::value_t::boolean:
        return json.get<bool>();
    case JSON::value_t::number_integer:
        return json.get<std::int64_t>();
    case JSON::value_t::number_unsigned: {
        // The parser reads every non-negative integer as unsigned; only the largest do not fit.
        auto number = json.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(number);
        return static_cast<double>(number);
    }
    case JSON::value_t::number_float:
        return json.get<double>();
    case JSON::value_t::string:
        return json.get<std::string>();
    case JSON::value_t::object: {
        auto type = json.find(typeMember);
        auto encoded = json.find(base64Member);
        if (type == json.end() || *type != dataType || encoded == json.end() || !encoded->is_string())
            return std::nullopt;
        if (std::optional<Bytes> bytes = base64::decode(encoded->get_ref<const std::string&>()))
            return SettingValue(std::move(*bytes));
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<JSON> jsonFromSetting(const SettingValue& value)
{
    if (const auto* number = std::get_if<double>(&value); number && !std::isfinite(*number))
        return std::nullopt; // JSON has no infinity or NaN
    return std::visit(
        [](const auto& v) -> JSON {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Bytes>)
                return JSON{{typeMember, dataType}, {base64Member, base64::encode(v)}};
            else
                return JSON(v);
        },
        value);
}

enum class LoadResult { loaded, missing, corrupt, unreadable };

struct LoadedFile {
    LoadResult result = LoadResult::missing;
    JSON document = JSON::object();
    FileDescriptor file;
    struct stat status = {};
};

// Reads the file as it is now.
LoadedFile loadFile(const std::filesystem::path& file)
{
    LoadedFile loaded;
    loaded.file = openForReading(file);
    if (!loaded.file.isValid()) {
        loaded.result = errno == ENOENT ? LoadResult::missing : LoadResult::unreadable;
        if (loaded.result == LoadResult::unreadable)
            settingsLog().error("Cannot open %s: %s", file.c_str(), std::strerror(errno));
        return loaded;
    }
    std::string text;
    if (!readWhole(loaded.file, text, loaded.status)) {
        settingsLog().error("Cannot read %s: %s", file.c_str(), std::strerror(errno));
        loaded.result = LoadResult::unreadable;
        return loaded;
    }
    JSON document = JSON::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) {
        settingsLog().error("%s is not a JSON object; reading it as empty", file.c_str());
        loaded.result = LoadResult::corrupt;
        return loaded;
    }
    loaded.document = std::move(document);
    loaded.result = LoadResult::loaded;
    return loaded;
}

// Keeps the file as it is under a name of its own beside it ("settings.json.broken-<UTC time>"), so
// that replacing it loses nothing a person may want back; the name, or none when it could not be
// kept.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::filesystem::path aside = file.string() + ".broken-" + stamp;
        if (attempt > 1)
            aside += "-" + std::to_string(attempt);
        // A second name for the same file: the settings file itself stays until it is replaced.
        if (link(file.c_str(), aside.c_str()) == 0)
            return aside;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::map<std::string, SettingValue, std::less<>> valuesFrom(const JSON& document)
{
    std::map<std::string, SettingValue, std::less<>> values;
    for (const auto& [key, json] : document.items()) {
        if (std::optional<SettingValue> value = settingFromJSON(json))
            values.emplace(key, std::move(*value));
    }
    return values;
}

} // namespace

JSONFileSettings::JSONFileSettings(std::filesystem::path file)
    : m_file(std::move(file)), m_lockFile(m_file.string() + ".lock")
{
}

std::optional<SettingValue> JSONFileSettings::value(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    refreshLocked();
    if (auto it = m_values.find(key); it != m_values.end())
        return it->second;
    if (auto it = m_defaults.find(key); it != m_defaults.end())
        return it->second;
    return std::nullopt;
}

Status JSONFileSettings::setValue(std::string_view key, const SettingValue& value)
{
    return writeChange(key, value);
}

Status JSONFileSettings::removeValue(std::string_view key)
{
    return writeChange(key, std::nullopt);
}

void JSONFileSettings::registerDefaults(const std::map<std::string, SettingValue>& defaults)
{
    std::lock_guard lock(m_mutex);
    for (const auto& [key, value] : defaults)
        m_defaults.insert_or_assign(key, value);
}

void JSONFileSettings::refreshLocked() const
{
    struct stat status = {};
    if (stat(m_file.c_str(), &status) != 0) {
        m_values.clear();
        m_stamp.reset();
        m_cachedFile = FileDescriptor();
        return;
    }
    const FileStamp current = stampOf<FileStamp>(status);
    if (m_stamp == current)
        return;

    LoadedFile loaded = loadFile(m_file);
    // A corrupt or unreadable version reads as empty and is not parsed again until it changes.
    m_values = valuesFrom(loaded.document);
    if (loaded.result == LoadResult::missing) {
        m_stamp.reset();
        m_cachedFile = FileDescriptor();
        return;
    }
    // Without an open file (it could not be opened) the stamp from stat() keeps it from being
    // retried, and logged, on every read until it changes.
    m_stamp = loaded.file.isValid() ? stampOf<FileStamp>(loaded.status) : current;
    m_cachedFile = std::move(loaded.file);
}

Status JSONFileSettings::writeChange(std::string_view key, const std::optional<SettingValue>& value)
{
    std::lock_guard lock(m_mutex);
    const std::string keyText(key);

    std::optional<JSON> json;
    if (value) {
        json = jsonFromSetting(*value);
        if (!json) {
            return failed("cannot store \"" + keyText + "\": JSON has no infinite or NaN numbers");
        }
    }

    const std::filesystem::path folder = m_file.parent_path();
    if (!makePrivateFolders(folder)) {
        return failed("cannot create " + folder.string() + ": " + std::strerror(errno));
    }

    // The lock file, not the settings file, carries the lock: the settings file is replaced on
    // every write, and a lock on a replaced file would protect nothing.
    const FileDescriptor processLock = lockExclusively(m_lockFile);
    if (!processLock.isValid()) {
        return failed("cannot lock " + m_lockFile.string() + ": " + std::strerror(errno));
    }

    // Another process may have written since this one last looked, so apply the change to the
    // file as it is now. Entries this version cannot read are kept as they are.
    LoadedFile current = loadFile(m_file);
    // Overwriting a file that could not be read would lose its settings.
    if (current.result == LoadResult::unreadable)
        return failed("cannot read " + m_file.string() + ", so it is not overwritten");
    JSON document = std::move(current.document);
    if (json) {
        document[keyText] = std::move(*json);
    } else if (document.erase(keyText) == 0) {
        return Status::success(); // nothing stored under the key: leave the file (even a corrupt one) alone
    }

    std::string text;
    try {
        text = document.dump(4) + "\n";
    } catch (const JSON::exception& error) {
        // A string that is not UTF-8 cannot be written as JSON.
        return failed("cannot store \"" + keyText + "\": " + error.what());
    }

    if (current.result == LoadResult::corrupt) {
        const std::optional<std::filesystem::path> aside = setAside(m_file);
        if (!aside) {
            return failed("cannot keep a copy of " + m_file.string() + " (" + std::strerror(errno) +
                          "), so it is not overwritten");
        }
        settingsLog().error("%s is replaced by a new file; what it held is kept in %s", m_file.c_str(),
                            aside->c_str());
    }

    ReplacedFile written = replaceWhole(m_file, text);
    if (!written.file.isValid()) {
        return failed("cannot write " + m_file.string() + ": " + std::strerror(errno));
    }
    // The file now holds exactly this document; no need to read it back.
    m_values = valuesFrom(document);
    m_stamp = stampOf<FileStamp>(written.status);
    m_cachedFile = std::move(written.file);
    return Status::success();
}

} // namespace brimla
