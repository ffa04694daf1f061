#pragma once

#include "cli/CommandLine.h"

namespace brimla::cli {

// `brimla history list|show|search|delete|clear`.
int runHistoryCommand(Invocation& invocation);

} // namespace brimla::cli
