#pragma once

#include "platform/UserSettings.h"

#include <map>

namespace brimla {

// Settings held in memory, for tests.
class MemoryUserSettings final : public UserSettings {
public:
    std::optional<SettingValue> value(std::string_view key) const override;
    Status setValue(std::string_view key, const SettingValue& value) override;
    Status removeValue(std::string_view key) override;
    void registerDefaults(const std::map<std::string, SettingValue>& defaults) override;

    // Control surface: from now on writes fail and change nothing, as with a settings file that
    // cannot be replaced.
    void setRefusesWrites(bool refuses) { m_refusesWrites = refuses; }

private:
    bool m_refusesWrites = false;
    std::map<std::string, SettingValue, std::less<>> m_values;
    std::map<std::string, SettingValue, std::less<>> m_defaults;
};

} // namespace brimla
