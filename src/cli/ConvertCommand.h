#pragma once

#include "cli/CommandLine.h"

namespace brimla::cli {

// `brimla convert [--to markdown|json|html|rtf|kind] [--text F] [--html F] [--rtf F] [--image F] [FILE]`:
// one clipboard content from files (or standard input for "-"), one per flavour, converted as the
// picker would paste it. A lone FILE is the text flavour; with no input at all, text is read from
// standard input.
int runConvertCommand(Invocation& invocation);

} // namespace brimla::cli
