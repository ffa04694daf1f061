#pragma once

#include "convert/table/ParsedTable.h"
#include "history/ClipboardSnapshot.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brimla {

// What one clipboard content can be pasted as.
struct Conversion {
    // Declaration order matters: the case names appear in log lines and in `brimla convert --to kind`.
    enum class Kind { empty, image, plainText, richText, table };

    Kind kind = Kind::empty;
    std::optional<ParsedTable> table;
    std::optional<std::string> markdown;
    std::optional<std::string> json; // present exactly when table is

    friend bool operator==(const Conversion&, const Conversion&) = default;
};

std::string_view caseName(Conversion::Kind kind);

class Converter final {
public:
    // Inputs past these sizes are ignored rather than examined.
    static constexpr std::size_t maxTextBytes = 1'000'000;
    static constexpr std::size_t tooLargeHTMLBytes = 1'500'001;

    // Pure and never fails; may take tens of milliseconds on large input, so callers run it off the
    // main thread.
    static Conversion convert(const ClipboardSnapshot& snapshot);
};

} // namespace brimla
