#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The data-driven example files in tests/data share one shape: headings, and blocks fenced by 32
// backquotes whose opening fence says "example" and maybe more words, holding sections split by
// lines of a single ".". Each file's introduction says what its words and sections mean.
namespace brimla::test {

// Where an example stands. A test's own example type derives from it, so that failure messages
// and test names say where to look instead of dumping the example's bytes.
struct ExamplePlace {
    std::string file;    // the file's name, such as "examples.md"
    int line = 0;        // of the opening fence
    std::string heading; // the last heading above it
};

// "examples.md line 12"; the test name and a trace give the heading.
std::ostream& operator<<(std::ostream& out, const ExamplePlace& place);

// An example as its file gives it, for the test to make sense of.
struct RawExample {
    ExamplePlace place;
    std::vector<std::string> words;    // after "example" on the opening fence
    std::vector<std::string> sections; // each one's lines joined with LF; there is always one
    bool closed = false;               // false when the file ends before the closing fence
};

// The examples a test made of a file, and what was wrong with the ones it could not.
template <typename Example> struct Examples {
    std::vector<Example> examples;
    std::vector<std::string> errors;
};

// Every example of the file, in order. A file that cannot be read adds an error.
std::vector<RawExample> readExamples(const std::filesystem::path& file, std::vector<std::string>& errors);

// The markers that stand for characters which would not show; a file says which of them it uses.
struct Markers {
    bool visibleSpace = false; // "␣" for a space
    bool tab = false;          // "→" for a TAB
    bool scalar = false;       // "{U+XXXX}" for that character, with one to six hex digits
};

// The text with the given markers replaced by what they stand for; anything else stays as it is.
std::string decodeMarkers(std::string_view encoded, Markers markers);

// The name of an example's test, from its line and heading: "line12_The_heading".
std::string exampleTestName(const ExamplePlace& place);

template <typename Example> std::string exampleTestName(const testing::TestParamInfo<Example>& info)
{
    return exampleTestName(static_cast<const ExamplePlace&>(info.param));
}

} // namespace brimla::test
