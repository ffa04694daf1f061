#pragma once

#include "platform/UserSettings.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace brimla {

// Settings in a JSON file shared by the application and the command-line tool. Writes are atomic
// (a temporary file renamed over the old one) and serialised between processes by a lock file;
// reads notice a change made by another process. Data values are kept as base64 strings with a
// type marker, so that the file stays plain JSON.
class JsonFileSettings final : public UserSettings {
public:
    explicit JsonFileSettings(std::filesystem::path file);

    std::optional<SettingValue> value(std::string_view key) const override;
    bool setValue(std::string_view key, const SettingValue& value) override;
    bool removeValue(std::string_view key) override;
    void registerDefaults(const std::map<std::string, SettingValue>& defaults) override;

    const std::filesystem::path& file() const { return m_file; }

private:
    // implementation detail chosen by the implementer
};

} // namespace brimla
