#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimla {

// The one table model: an optional header row, rows padded to one width, the producer, and unique
// column keys that both renderers use. Immutable once made.
class ParsedTable final {
public:
    enum class Source { html, rtf, markdown, tsv, csv, fixedWidth, keyValue, ai };

    using Row = std::vector<std::string>;

    // The one constructor: width = max(header count, longest row); shorter rows are padded with
    // empty cells; keys are made from the headers.
    ParsedTable(std::optional<std::vector<std::string>> headers, std::vector<Row> rows, Source source);

    const std::optional<std::vector<std::string>>& headers() const { return m_headers; }
    const std::vector<Row>& rows() const { return m_rows; }
    Source source() const { return m_source; }
    const std::vector<std::string>& keys() const { return m_keys; }
    std::size_t width() const { return m_keys.size(); }

    // "3 fields" for a key-value record, else "12 × 4" (rows × keys).
    std::string summary() const;

    // Unique column names: the trimmed header (line breaks as spaces), "column_<n>" when empty,
    // "_2", "_3", ... appended to repeats.
    static std::vector<std::string> makeKeys(const std::optional<std::vector<std::string>>& headers,
                                             std::size_t width);

    friend bool operator==(const ParsedTable&, const ParsedTable&) = default;

private:
    std::optional<std::vector<std::string>> m_headers;
    std::vector<Row> m_rows;
    Source m_source;
    std::vector<std::string> m_keys;
};

std::string_view rawValue(ParsedTable::Source source);
// None for an unknown raw value.
std::optional<ParsedTable::Source> parsedTableSourceFromRaw(std::string_view raw);

} // namespace brimla
