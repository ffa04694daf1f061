/*
 * Keeps settings in two in-memory maps, stored values and registered defaults, with a switch that
 * makes every write fail without changing anything.
 */
#include "adapters/fake/MemoryUserSettings.h"

namespace brimla {

std::optional<SettingValue> MemoryUserSettings::value(std::string_view key) const
{
    // A stored value hides the default for the same key, and removing it lets the default show
    // again.
    if (auto it = m_values.find(key); it != m_values.end())
        return it->second;
    if (auto it = m_defaults.find(key); it != m_defaults.end())
        return it->second;
    return std::nullopt;
}

Status MemoryUserSettings::setValue(std::string_view key, const SettingValue& value)
{
    if (m_refusesWrites)
        return Error{"the settings cannot be written"};
    m_values.insert_or_assign(std::string(key), value);
    return Status::success();
}

Status MemoryUserSettings::removeValue(std::string_view key)
{
    if (m_refusesWrites)
        return Error{"the settings cannot be written"};
    // Removing a key that holds nothing still succeeds.
    if (auto it = m_values.find(key); it != m_values.end())
        m_values.erase(it);
    return Status::success();
}

void MemoryUserSettings::registerDefaults(const std::map<std::string, SettingValue>& defaults)
{
    for (const auto& [key, value] : defaults)
        m_defaults.insert_or_assign(key, value);
}

} // namespace brimla
