/*
 * Reads the data-driven example files line by line, counting lines and remembering the last
 * heading, and turns each fenced block into a RawExample whose sections are split by "." lines.
 * decodeMarkers turns visible markers back into the characters they stand for, and exampleTestName
 * derives a test name from an example's place.
 */
#include "support/ExampleFile.h"

#include "base/Text.h"
#include "support/Files.h"

#include <cctype>
#include <optional>
#include <sstream>

namespace brimla::test {
namespace {

std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// The words after "example" when the line opens an example. A longer run of backquotes, or a
// first word such as "examples", is something else.
std::optional<std::vector<std::string>> openingWords(const std::string& line, const std::string& fence)
{
    // The fence must be followed by a space, so a bare fence or a run of 33 backquotes does not
    // open an example, and the first word must be exactly "example".
    if (!line.starts_with(fence + " "))
        return std::nullopt;
    std::vector<std::string> words = wordsOf(line.substr(fence.size()));
    if (words.empty() || words[0] != "example")
        return std::nullopt;
    words.erase(words.begin());
    return words;
}

// One to six hex digits, as a Unicode scalar needs; longer runs are not a marker.
bool isHexDigits(std::string_view digits)
{
    if (digits.empty() || digits.size() > 6)
        return false;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const ExamplePlace& place)
{
    return out << place.file << " line " << place.line;
}

std::vector<RawExample> readExamples(const std::filesystem::path& file, std::vector<std::string>& errors)
{
    const std::string contents = readFile(file);
    // Empty contents count as unreadable, so an empty file also adds an error.
    if (contents.empty()) {
        errors.push_back("cannot read " + file.string());
        return {};
    }
    const std::string fence(32, '`');
    std::vector<RawExample> examples;
    std::istringstream lines(contents);
    std::string line;
    std::string heading;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // "## Tabs" becomes "Tabs". Lines inside an example are consumed by the inner loop, so a
        // "#" there does not change the heading.
        if (line.starts_with("#")) {
            const std::size_t start = line.find_first_not_of("# ");
            heading = start == std::string::npos ? "" : line.substr(start);
        }
        std::optional<std::vector<std::string>> words = openingWords(line, fence);
        if (!words)
            continue;

        RawExample example;
        example.place = {file.filename().string(), number, heading};
        example.words = *words;
        example.sections.emplace_back();
        bool sectionStarted = false;
        // The lines "a", "b", ".", "c" give the sections "a\nb" and "c". At end of file without a
        // fence, closed stays false and the example is still returned.
        while (std::getline(lines, line)) {
            ++number;
            if (line == fence) {
                example.closed = true;
                break;
            }
            if (line == ".") {
                example.sections.emplace_back();
                sectionStarted = false;
                continue;
            }
            if (sectionStarted)
                example.sections.back() += '\n';
            example.sections.back() += line;
            sectionStarted = true;
        }
        examples.push_back(example);
    }
    return examples;
}

// Scans bytes and matches markers as their UTF-8 sequences; "{U+41}" becomes "A", while "{U+" with
// no closing brace or bad digits is copied as it is.
std::string decodeMarkers(std::string_view encoded, Markers markers)
{
    const std::string_view visibleSpace = "\u2423";
    const std::string_view tab = "\u2192";
    std::string out;
    for (std::size_t i = 0; i < encoded.size();) {
        if (markers.visibleSpace && encoded.substr(i).starts_with(visibleSpace)) {
            out += ' ';
            i += visibleSpace.size();
            continue;
        }
        if (markers.tab && encoded.substr(i).starts_with(tab)) {
            out += '\t';
            i += tab.size();
            continue;
        }
        if (markers.scalar && encoded.substr(i).starts_with("{U+")) {
            const std::size_t close = encoded.find('}', i);
            const std::string_view digits =
                close == std::string_view::npos ? "" : encoded.substr(i + 3, close - i - 3);
            if (isHexDigits(digits)) {
                text::appendUTF8(out, static_cast<char32_t>(std::stoul(std::string(digits), nullptr, 16)));
                i = close + 1;
                continue;
            }
        }
        out += encoded[i++];
    }
    return out;
}

std::string exampleTestName(const ExamplePlace& place)
{
    std::string name = "line" + std::to_string(place.line) + "_";
    for (char c : place.heading) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (name.back() != '_')
            name += '_';
    }
    while (name.back() == '_')
        name.pop_back();
    return name;
}

} // namespace brimla::test
