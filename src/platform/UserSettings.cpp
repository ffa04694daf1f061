/*
 * Implements the typed reads on top of value(). Each read visits the stored variant and converts
 * it: booleans count as 1 or 0, numbers move between int64 and double, text is parsed only when it
 * is a number as a whole, and bytes convert to nothing except through data(). The helpers parse
 * and format with from_chars and to_chars, which ignore the locale, so a settings file reads the
 * same everywhere.
 */
#include "platform/UserSettings.h"

#include "base/Text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace brimla {

namespace {

// Merges the lambdas into one visitor whose overloads std::visit picks by the stored alternative.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets Overloaded{...} deduce its bases from the lambdas without template arguments.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Casting a double outside the int64 range is undefined, so clamp; NaN has no integer value.
std::int64_t truncatedToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable, whereas INT64_MAX is not.
    constexpr double limit = 9223372036854775808.0;
    // For example 1e19 gives INT64_MAX; -2^63 itself is not below -limit and converts exactly to
    // the minimum.
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    // Truncates toward zero: 2.9 gives 2, -2.7 gives -2.
    return static_cast<std::int64_t>(value);
}

// from_chars takes no '+', though "+5" is a number to a person editing the file.
std::string_view withoutPlusSign(std::string_view text)
{
    // "+5" becomes "5"; "+-5" and a lone "+" keep the plus and so fail to parse.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.remove_prefix(1);
    return text;
}

// Only a string that is a number as a whole counts: "12abc" is not 12.
std::optional<double> parseReal(std::string_view text)
{
    text = withoutPlusSign(text);
    double result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // Rejects trailing text, values out of double range such as "1e400", and "inf" or "nan", which
    // from_chars accepts but isfinite refuses.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(result))
        return std::nullopt;
    return result;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    std::string_view digits = withoutPlusSign(text);
    std::int64_t result = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    if (error == std::errc() && end == digits.data() + digits.size())
        return result;
    // "2.5", "1e3" and integers too large for int64 still have a (truncated) integer value.
    if (std::optional<double> real = parseReal(text))
        return truncatedToInteger(*real);
    return std::nullopt;
}

std::string formatReal(double value)
{
    // The shortest text that reads back as the same double: 2.5 → "2.5", 3.0 → "3".
    char buffer[32];
    // A 32-character buffer holds the shortest form of any double.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return {};
    return std::string(buffer, end);
}

} // namespace

std::int64_t UserSettings::integer(std::string_view key) const
{
    // No stored value and no registered default.
    std::optional<SettingValue> stored = value(key);
    if (!stored)
        return 0;
    return std::visit(Overloaded{
                          [](bool v) -> std::int64_t { return v ? 1 : 0; },
                          [](std::int64_t v) { return v; },
                          [](double v) { return truncatedToInteger(v); },
                          [](const std::string& v) { return parseInteger(v).value_or(0); },
                          [](const Bytes&) -> std::int64_t { return 0; },
                      },
                      *stored);
}

double UserSettings::real(std::string_view key) const
{
    std::optional<SettingValue> stored = value(key);
    if (!stored)
        return 0;
    return std::visit(Overloaded{
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](std::int64_t v) { return static_cast<double>(v); },
                          [](double v) { return v; },
                          [](const std::string& v) { return parseReal(v).value_or(0); },
                          [](const Bytes&) { return 0.0; },
                      },
                      *stored);
}

bool UserSettings::boolean(std::string_view key) const
{
    std::optional<SettingValue> stored = value(key);
    if (!stored)
        return false;
    return std::visit(Overloaded{
                          [](bool v) { return v; },
                          [](std::int64_t v) { return v != 0; },
                          [](double v) { return v != 0.0; },
                          [](const std::string& v) {
                              if (text::equalsIgnoringAsciiCase(v, "yes") ||
                                  text::equalsIgnoringAsciiCase(v, "true"))
                                  return true;
                              // Any case of "yes" or "true" is true; otherwise the text's integer
                              // value decides: "2.5" is true, "0.5" truncates to 0 and is false,
                              // and "no" does not parse and is false.
                              return parseInteger(v).value_or(0) != 0;
                          },
                          [](const Bytes&) { return false; },
                      },
                      *stored);
}

std::optional<std::string> UserSettings::string(std::string_view key) const
{
    // A double is formatted in its shortest form, so 3.0 reads back as "3"; only Bytes have no
    // text.
    std::optional<SettingValue> stored = value(key);
    if (!stored)
        return std::nullopt;
    // A boolean is a number too, as in the platforms' user defaults: "1" or "0".
    return std::visit(Overloaded{
                          [](bool v) -> std::optional<std::string> { return v ? "1" : "0"; },
                          [](std::int64_t v) -> std::optional<std::string> { return std::to_string(v); },
                          [](double v) -> std::optional<std::string> { return formatReal(v); },
                          [](const std::string& v) -> std::optional<std::string> { return v; },
                          [](const Bytes&) -> std::optional<std::string> { return std::nullopt; },
                      },
                      *stored);
}

std::optional<Bytes> UserSettings::data(std::string_view key) const
{
    std::optional<SettingValue> stored = value(key);
    if (!stored)
        return std::nullopt;
    // Only a Bytes value counts: text, even base64 text, is not converted.
    if (const Bytes* bytes = std::get_if<Bytes>(&*stored))
        return *bytes;
    return std::nullopt;
}

} // namespace brimla
