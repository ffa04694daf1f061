#pragma once

// The layering of src/ as docs/architecture.md states it, and the check of every file's includes
// against it. Toolkit-free and dependency-free, so the check builds before anything it checks.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::layers {

// One row of the rules table: a folder of src/, the folders its files may include from, and
// whether its files may include Qt.
struct FolderRule {
    std::string folder;
    std::set<std::string> mayInclude;
    bool qt = false;
};

struct Rules {
    std::vector<FolderRule> folders;

    // The rule of the most specific folder that holds the path ("convert/rich/X.h" is in
    // "convert/rich" when that has a row, else in "convert"), or none.
    const FolderRule* ruleFor(std::string_view path) const;
};

// Reads the rules table that follows the line holding "layer-rules" in the Markdown text: rows
// "| `folder` | `a`, `b` | yes |". Gives the reason when the table is missing or malformed.
struct ParsedRules {
    std::optional<Rules> rules;
    std::string error;
};
ParsedRules parseRules(std::string_view markdown);

struct Violation {
    std::string file; // relative to src/
    int line = 0;
    std::string reason;
};

// The includes of one file (its path relative to src/, and its text) against the rules.
std::vector<Violation> checkFile(const Rules& rules, const std::string& path, std::string_view text);

// Every .h and .cpp file below the folder.
std::vector<Violation> checkTree(const Rules& rules, const std::filesystem::path& sourceRoot);

} // namespace brimla::layers
