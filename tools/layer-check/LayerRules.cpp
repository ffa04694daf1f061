/*
 * Checks the include lines of a source tree against a layering table read from Markdown.
 * parseRules turns the table after the marker line into Rules, one FolderRule per row, and
 * Rules::ruleFor maps a path to the row of its deepest matching folder. checkFile scans one file's
 * text for #include lines and reports Qt includes in folders without Qt and quoted includes of
 * folders its own row does not list. checkTree collects every .h and .cpp under a root, sorts them
 * and runs checkFile on each path relative to that root, so the table's folder names must match
 * those relative paths.
 */
#include "LayerRules.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace brimla::layers {

namespace {

// Carriage returns count as space so CRLF files, split only on '\n', lose their trailing '\r'.
std::string_view trimmed(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Keeps empty pieces: "a,,b" gives "a", "", "b", a trailing separator gives an empty last piece,
// and empty text gives one empty piece. The views point into text, so it must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// "`convert/rich`" → "convert/rich".
std::string unquoted(std::string_view cell)
{
    cell = trimmed(cell);
    // Strips the backticks only when both ends have one, so a lone "`" stays as it is.
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
        cell = cell.substr(1, cell.size() - 2);
    return std::string(cell);
}

bool isInFolder(std::string_view path, std::string_view folder)
{
    // The slash right after the prefix keeps "converter/X.h" out of "convert", and the folder name
    // alone is in no folder.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// The folder part of a quoted include ("history/HistoryStore.h" → its rule's folder), or none for
// an include that is not of src/ (a file beside the includer, a generated header).
const FolderRule* includedFolder(const Rules& rules, std::string_view include)
{
    if (include.find('/') == std::string_view::npos)
        return nullptr;
    return rules.ruleFor(include);
}

} // namespace

const FolderRule* Rules::ruleFor(std::string_view path) const
{
    const FolderRule* best = nullptr;
    for (const FolderRule& rule : folders) {
        // Longest folder wins: for "convert/rich/Reader.h" both "convert" (7) and "convert/rich"
        // (12) match, and 12 wins. With two rows of equal length the first is kept because the
        // test is strict.
        if (isInFolder(path, rule.folder) && (!best || rule.folder.size() > best->folder.size()))
            best = &rule;
    }
    return best;
}

ParsedRules parseRules(std::string_view markdown)
{
    std::istringstream lines{std::string(markdown)};
    std::string line;
    bool marked = false;
    // The marker may sit anywhere in a line, such as inside an HTML comment; earlier lines, pipe
    // rows included, are never read as rules.
    while (!marked && std::getline(lines, line))
        marked = line.find("layer-rules") != std::string::npos;
    if (!marked)
        return {std::nullopt, "no line says \"layer-rules\""};

    Rules rules;
    bool inTable = false;
    while (std::getline(lines, line)) {
        const std::string_view row = trimmed(line);
        // Lines before the first row, such as a blank line after the marker, are skipped; the
        // first non-row line after a row stops the reading, so any later table is ignored.
        if (!row.starts_with('|')) {
            if (inTable)
                break; // the table ended
            continue;
        }
        inTable = true;
        // "| `base` | — | no |" without its first pipe splits into "`base`", " — ", " no " and an
        // empty piece, which is dropped to leave three cells.
        std::vector<std::string_view> cells = split(row.substr(1), '|');
        if (!cells.empty() && trimmed(cells.back()).empty())
            cells.pop_back();
        if (cells.size() != 3)
            return {std::nullopt, "a row without three cells: " + std::string(row)};
        const std::string folder = unquoted(cells[0]);
        // Skips the heading row and the "---" separator, so no folder can be named "folder" or
        // start with a dash.
        if (folder == "folder" || folder.starts_with("-"))
            continue; // the heading and its rule
        FolderRule rule{folder, {}, false};
        for (std::string_view allowed : split(cells[1], ',')) {
            // An em dash, or an empty piece, adds no folder.
            if (std::string name = unquoted(allowed); !name.empty() && name != "—")
                rule.mayInclude.insert(std::move(name));
        }
        const std::string qt = unquoted(cells[2]);
        // Only lowercase yes or no, after trimming and backticks, is taken.
        if (qt != "yes" && qt != "no")
            return {std::nullopt, "Qt must be yes or no for " + folder};
        rule.qt = qt == "yes";
        rules.folders.push_back(std::move(rule));
    }
    if (rules.folders.empty())
        return {std::nullopt, "the layer-rules table has no rows"};
    return {std::move(rules), {}};
}

std::vector<Violation> checkFile(const Rules& rules, const std::string& path, std::string_view text)
{
    std::vector<Violation> violations;
    const FolderRule* own = rules.ruleFor(path);
    if (!own)
        return {{path, 0, "its folder has no row in the layer rules"}};
    int number = 0;
    for (std::string_view line : split(text, '\n')) {
        ++number;
        line = trimmed(line);
        if (!line.starts_with('#'))
            continue;
        // Allows spaces around '#', so "  #  include   \"x\"" still counts; comment lines that
        // begin with "//" are skipped above.
        line = trimmed(line.substr(1));
        if (!line.starts_with("include"))
            continue;
        line = trimmed(line.substr(7));
        if (line.size() < 2)
            continue;
        // A close of '\0' means a macro or other include form, which is skipped.
        const char close = line.front() == '"' ? '"' : line.front() == '<' ? '>' : '\0';
        const std::size_t end = close ? line.find(close, 1) : std::string_view::npos;
        if (end == std::string_view::npos)
            continue;
        const std::string_view include = line.substr(1, end - 1);
        // Angle includes are only checked for Qt, so <vector> passes in any folder.
        if (close == '>') {
            // Qt's headers: <QWidget>, <QtGui/QImage>, and its platform headers <qpa/...>.
            const bool isQt = include.starts_with('Q') || include.starts_with("qpa/");
            if (isQt && !own->qt)
                violations.push_back({path, number,
                                      "includes Qt (<" + std::string(include) +
                                          ">) outside the views, "
                                          "programs and desktop adapters"});
            continue;
        }
        const FolderRule* target = includedFolder(rules, include);
        // A quoted include with a slash but no matching row is reported; one without a slash is
        // taken as a neighbour and ignored.
        if (!target) {
            if (include.find('/') != std::string_view::npos)
                violations.push_back(
                    {path, number, "includes \"" + std::string(include) + "\" of no known folder"});
            continue;
        }
        // A folder may always use itself: base/Planted.cpp may include base/Text.h though base
        // lists nothing.
        if (target != own && !own->mayInclude.contains(target->folder))
            violations.push_back({path, number,
                                  "includes \"" + std::string(include) + "\": " + own->folder +
                                      " may not use " + target->folder});
    }
    return violations;
}

std::vector<Violation> checkTree(const Rules& rules, const std::filesystem::path& sourceRoot)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
            files.push_back(entry.path());
    }
    // Sorting makes the report order independent of directory iteration order.
    std::sort(files.begin(), files.end());
    std::vector<Violation> violations;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // generic_string gives forward slashes, so relative paths match the table's folder names
        // on every platform.
        const std::string relative = file.lexically_relative(sourceRoot).generic_string();
        for (Violation& violation : checkFile(rules, relative, text))
            violations.push_back(std::move(violation));
    }
    return violations;
}

} // namespace brimla::layers
