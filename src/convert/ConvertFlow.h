#pragma once

#include "convert/Converter.h"
#include "convert/table/ParsedTable.h"
#include "history/ClipboardSnapshot.h"

#include <optional>
#include <string>

namespace brimla {

class Pasteboard;

// The steps shared around a conversion: reading a snapshot and the texts shown after it.
class ConvertFlow final {
public:
    enum class Format { markdown, json };

    struct Rendered {
        std::string output;
        std::string status;
    };

    static ClipboardSnapshot snapshot(const Pasteboard& pasteboard);

    // The one-line description of the picker's target item; `running` while its conversion is
    // still being computed.
    static std::string targetDetail(const std::optional<Conversion>& conversion, bool running);
    static std::string richHUD(const Conversion& conversion);
    static std::string successHUD(const Conversion& conversion, Format format);
    // For a table that AI structuring produced.
    static Rendered render(const ParsedTable& table, Format format);
};

} // namespace brimla
