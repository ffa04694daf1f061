#pragma once

#include "base/Bytes.h"
#include "base/Result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace brimla {

using SettingValue = std::variant<bool, std::int64_t, double, std::string, Bytes>;

// The user's settings: typed values by key, falling back to defaults registered at start-up.
// A value set by another process is seen on the next read.
class UserSettings {
public:
    virtual ~UserSettings() = default;

    // The stored value, else the registered default, else none.
    virtual std::optional<SettingValue> value(std::string_view key) const = 0;
    // Stores a value.
    virtual Status setValue(std::string_view key, const SettingValue& value) = 0;
    // Forgets the stored value, so the registered default applies again.
    virtual Status removeValue(std::string_view key) = 0;
    // Defaults that apply to keys without a stored value; they are never written.
    virtual void registerDefaults(const std::map<std::string, SettingValue>& defaults) = 0;

    // Typed reads, converting where that is meaningful (like the platforms' user defaults):
    // a missing or unconvertible value gives 0, false, or none.
    std::int64_t integer(std::string_view key) const;
    double real(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<Bytes> data(std::string_view key) const;
};

} // namespace brimla
