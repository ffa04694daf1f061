#pragma once

#include "cli/CommandLine.h"

namespace brimla::cli {

// `brimla convert --to html|rtf [FILE]`: Markdown from FILE (or standard input for "-" or no FILE)
// as the HTML document or the RTF that writing rich text to the clipboard produces.
int runConvertCommand(Invocation& invocation);

} // namespace brimla::cli
