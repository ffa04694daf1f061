#pragma once

// The two passes of MarkdownToHTML, writing into one output string so that nested blocks, lists
// and spans are never copied into their parents.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brimla::markdown {

// The block pass over lines: appends the blocks to `out` joined with LF, and, when `blockEnds` is
// given, the offset in `out` at which each block ends.
void appendBlocks(const std::vector<std::string_view>& lines, std::string& out,
                  std::vector<std::size_t>* blockEnds = nullptr);

// The inline pass over one line of text.
void appendInline(std::string& out, std::string_view text);

} // namespace brimla::markdown
