/*
 * Reads and writes one user setting from the command line. runSettingsCommand accepts no options
 * and opens the user settings. It then either prints one value through displayed or stores text
 * that typedValue has converted.
 */
#include "cli/SettingsCommand.h"

#include "base/Base64.h"
#include "platform/UserSettings.h"

#include <charconv>
#include <cstdio>
#include <ostream>

namespace brimla::cli {
namespace {

SettingValue typedValue(const std::string& text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    // Only a whole-string integer becomes a number: "42" and "-7" do, while "12abc", "1.5" and ""
    // stay strings. "True" stays a string as well, because only lowercase true and false become
    // flags.
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size() && !text.empty())
        return number;
    return text;
}

std::string displayed(const SettingValue& value)
{
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? "true" : "false";
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return std::to_string(*number);
    if (const auto* real = std::get_if<double>(&value)) {
        char buffer[64];
        // %.17g prints enough digits for the double to read back as the same value.
        std::snprintf(buffer, sizeof buffer, "%.17g", *real);
        return buffer;
    }
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    // Any other value is taken as Bytes and shown as Base64.
    return base64::encode(std::get<Bytes>(value));
}

} // namespace

int runSettingsCommand(Invocation& invocation)
{
    const auto parsed = readOptions(invocation, "settings", {}, invocation.arguments);
    if (!parsed)
        return usageError;
    const std::vector<std::string>& arguments = parsed->arguments;
    const std::unique_ptr<UserSettings> settings = openUserSettings();
    // get needs exactly one key, and set needs exactly a key and a value. Any other shape prints
    // the usage line.
    if (arguments.size() == 2 && arguments[0] == "get") {
        const std::optional<SettingValue> value = settings->value(arguments[1]);
        if (!value)
            return reportError(invocation.err, "no setting \"" + arguments[1] + "\"");
        invocation.out << displayed(*value) << "\n";
        return success;
    }
    if (arguments.size() == 3 && arguments[0] == "set") {
        if (const auto written = settings->setValue(arguments[1], typedValue(arguments[2])); !written)
            return reportError(invocation.err, written.error().description);
        return success;
    }
    return reportError(invocation.err, "usage: brimla settings get KEY | settings set KEY VALUE", usageError);
}

} // namespace brimla::cli
