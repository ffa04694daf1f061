/*
 * Builds the table model. The constructor pads every row to the widest of the header row and the
 * rows, then derives unique keys. Source converts to and from raw names by its index into one
 * array.
 */
#include "convert/table/ParsedTable.h"

#include "base/Text.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace brimla {

namespace {

// Raw values in declaration order; the enumeration's value is the index.
constexpr std::array<std::string_view, 8> rawValues = {"html", "rtf",        "markdown", "tsv",
                                                       "csv",  "fixedWidth", "keyValue", "ai"};

// For example, 3 headers and rows of 2 and 5 cells give a width of 5.
std::size_t widthOf(const std::optional<std::vector<std::string>>& headers,
                    const std::vector<ParsedTable::Row>& rows)
{
    std::size_t width = headers ? headers->size() : 0;
    for (const ParsedTable::Row& row : rows)
        width = std::max(width, row.size());
    return width;
}

std::string keyCandidate(const std::optional<std::vector<std::string>>& headers, std::size_t column)
{
    // An empty result, for a missing header, makes makeKeys fall back to column_<n>.
    if (!headers || column >= headers->size())
        return {};
    std::string header = (*headers)[column];
    std::replace(header.begin(), header.end(), '\n', ' ');
    return std::string(text::trimSpacesAndNewlines(header));
}

} // namespace

ParsedTable::ParsedTable(std::optional<std::vector<std::string>> headers, std::vector<Row> rows,
                         Source source)
    : m_headers(std::move(headers)), m_rows(std::move(rows)), m_source(source)
{
    const std::size_t width = widthOf(m_headers, m_rows);
    // resize pads with empty strings; no row is longer than width, so nothing is cut.
    for (Row& row : m_rows)
        row.resize(width);
    m_keys = makeKeys(m_headers, width);
}

std::string ParsedTable::summary() const
{
    // A key-value record counts its keys, which are its fields; other tables give rows × keys.
    if (m_source == Source::keyValue)
        return std::to_string(m_keys.size()) + " fields";
    return std::to_string(m_rows.size()) + " \u00D7 " + std::to_string(m_keys.size());
}

std::vector<std::string> ParsedTable::makeKeys(const std::optional<std::vector<std::string>>& headers,
                                               std::size_t width)
{
    std::vector<std::string> keys;
    keys.reserve(width);
    std::unordered_set<std::string> taken;
    // Per candidate, the suffix to try next: every smaller one is already taken, so counting from 2
    // again each time would make a header repeated n times cost n² look-ups.
    std::unordered_map<std::string, std::size_t> nextSuffix;
    // Headers "a", "a", "a" give "a", "a_2", "a_3". Headers "a", "a_2", "a" also end with "a_3",
    // because "a_2" is taken. An empty header in column 2 becomes "column_2", which can itself
    // collide and become "column_2_2".
    for (std::size_t i = 0; i < width; ++i) {
        std::string candidate = keyCandidate(headers, i);
        if (candidate.empty())
            candidate = "column_" + std::to_string(i + 1);
        std::string key = candidate;
        if (taken.contains(key)) {
            // try_emplace starts at 2 only the first time a candidate repeats; later repeats
            // continue from where the last search stopped.
            std::size_t& suffix = nextSuffix.try_emplace(candidate, 2).first->second;
            do
                key = candidate + "_" + std::to_string(suffix++);
            while (taken.contains(key));
        }
        taken.insert(key);
        keys.push_back(std::move(key));
    }
    return keys;
}

std::string_view rawValue(ParsedTable::Source source)
{
    // Indexes rawValues by the enumeration's value.
    return rawValues[static_cast<std::size_t>(source)];
}

std::optional<ParsedTable::Source> parsedTableSourceFromRaw(std::string_view raw)
{
    // The match is exact and case-sensitive, and the index found converts back to the enumeration.
    const auto found = std::find(rawValues.begin(), rawValues.end(), raw);
    if (found == rawValues.end())
        return std::nullopt;
    return static_cast<ParsedTable::Source>(found - rawValues.begin());
}

} // namespace brimla
