/*
 * Reads and writes shortcuts as JSON bytes in the user settings. decode checks every member's type
 * and range before narrowing, load falls back on anything missing or malformed, and save writes
 * the two members decode expects.
 */
#include "shortcuts/ShortcutStore.h"

#include "platform/UserSettings.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace brimla {
namespace {

std::optional<StoredShortcut> decode(const Bytes& bytes)
{
    // Parsed without exceptions: invalid bytes give a discarded value, which is not an object and
    // so returns nullopt.
    const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const auto keyCode = document.find("keyCode");
    const auto modifiers = document.find("modifiers");
    // A negative modifiers value is a signed integer, so "modifiers": -1 fails here.
    if (keyCode == document.end() || modifiers == document.end() || !keyCode->is_number_integer() ||
        !modifiers->is_number_unsigned())
        return std::nullopt;
    const auto code = keyCode->get<std::int64_t>();
    const auto bits = modifiers->get<std::uint64_t>();
    // "modifiers": 4294967296 is rejected, but "keyCode": -1 passes, so a stored -1 loads as an
    // unset shortcut, not the fallback.
    if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max() ||
        bits > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return StoredShortcut{static_cast<int>(code), static_cast<std::uint32_t>(bits)};
}

} // namespace

StoredShortcut ShortcutStore::load(const UserSettings& settings, std::string_view key,
                                   StoredShortcut fallback)
{
    const std::optional<Bytes> stored = settings.data(key);
    if (!stored)
        return fallback;
    return decode(*stored).value_or(fallback);
}

StoredShortcut ShortcutStore::load(const UserSettings& settings, const ShortcutSetting& setting)
{
    return load(settings, setting.key, defaultShortcut(setting));
}

Status ShortcutStore::save(UserSettings& settings, const StoredShortcut& shortcut, std::string_view key)
{
    const std::string text =
        nlohmann::json{{"keyCode", shortcut.keyCode}, {"modifiers", shortcut.modifiers}}.dump();
    // The bytes are the UTF-8 text of the JSON, as decode reads them back.
    if (!settings.setValue(key, Bytes(text.begin(), text.end())))
        return Error{"The shortcut could not be stored under " + std::string(key)};
    return Status::success();
}

} // namespace brimla
