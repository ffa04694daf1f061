#pragma once

#include "adapters/linux/files/PosixFiles.h"
#include "platform/UserSettings.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>

namespace brimla {

// Settings in a JSON file shared by the application and the command-line tool. Writes are atomic
// (a temporary file renamed over the old one) and serialised between processes by a lock file;
// reads notice a change made by another process. Data values are kept as base64 strings with a
// type marker, so that the file stays plain JSON.
class JSONFileSettings final : public UserSettings {
public:
    explicit JSONFileSettings(std::filesystem::path file);

    std::optional<SettingValue> value(std::string_view key) const override;
    Status setValue(std::string_view key, const SettingValue& value) override;
    Status removeValue(std::string_view key) override;
    void registerDefaults(const std::map<std::string, SettingValue>& defaults) override;

    const std::filesystem::path& file() const { return m_file; }

private:
    // One version of the file. Writers rename a new file over the old one, so a new inode is the
    // usual sign of a change; size and modification time catch an editor that rewrites in place.
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    using Values = std::map<std::string, SettingValue, std::less<>>;

    // Brings m_values up to date with the file; m_mutex must be held.
    void refreshLocked() const;
    // Sets (or, with no value, removes) one key in the file under the inter-process lock.
    Status writeChange(std::string_view key, const std::optional<SettingValue>& value);

    std::filesystem::path m_file;
    std::filesystem::path m_lockFile;

    mutable std::mutex m_mutex;
    Values m_defaults;
    mutable Values m_values;
    // None while the file has not been looked at or did not exist.
    mutable std::optional<FileStamp> m_stamp;
    // The file the cache was read from, kept open so that its inode cannot be freed and handed to
    // a later version of the file, which would then look unchanged.
    mutable FileDescriptor m_cachedFile;
};

} // namespace brimla
