#pragma once

#include "convert/table/ParsedTable.h"

#include <string>
#include <string_view>

namespace brimla {

// A table as a JSON array with one object per row, members named by the table's keys in column
// order; every value is a string. Stateless.
class JSONRenderer final {
public:
    // "[]" for no rows; otherwise "[", one "  {...}" line per row (comma-separated), "]", with no
    // final line break.
    static std::string render(const ParsedTable& table);
    // A JSON string literal. Only the quote, the backslash and control characters are escaped;
    // ill-formed UTF-8 is written as U+FFFD.
    static std::string quote(std::string_view text);
};

} // namespace brimla
