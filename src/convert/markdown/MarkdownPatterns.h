#pragma once

// The regular expressions of the Markdown converter (ICU syntax, matched against the string given,
// no multi-line mode) and the matchers that apply them.
//
// An ICU call costs a few hundred nanoseconds, as much as converting a short line, so text whose
// examined part is ASCII is matched by hand, by code that tests check against the patterns on
// every short string over the characters that matter; other text goes to the compiled pattern.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brimla::markdown {

inline constexpr std::string_view horizontalRulePattern = R"(^(-{3,}|\*{3,}|_{3,})$)";
inline constexpr std::string_view autolinkSchemePattern = R"(^[a-zA-Z][a-zA-Z0-9+.-]*:)";
inline constexpr std::string_view autolinkEmailPattern = R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)";
inline constexpr std::string_view tableSeparatorPattern = R"(^\|[\s:|-]+\|$)";
inline constexpr std::string_view bulletMarkerPattern = R"(^[-*+][ \t])";
inline constexpr std::string_view numberMarkerPattern = R"(^\d+[.)][ \t])";
inline constexpr std::string_view closingHeadingHashesPattern = R"(\s+#+$)";

bool matchesHorizontalRule(std::string_view text);
bool matchesAutolinkScheme(std::string_view text);
// For text without white space, which is all an autolink's content can hold.
bool matchesAutolinkEmail(std::string_view text);
bool matchesTableSeparator(std::string_view text);
// The length in bytes of the marker's match at the start of the text, or none.
std::optional<std::size_t> bulletMarkerLength(std::string_view text);
std::optional<std::size_t> numberMarkerLength(std::string_view text);
// The text with every match of the closing-heading-hashes pattern replaced by nothing.
std::string withoutClosingHashes(std::string_view text);

} // namespace brimla::markdown
