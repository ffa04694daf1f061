#pragma once

#include "cli/CommandLine.h"

namespace brimla::cli {

// `brimla settings get KEY` and `brimla settings set KEY VALUE` over the settings file that the
// application reads. Values are typed: integers, true/false, else strings.
int runSettingsCommand(Invocation& invocation);

} // namespace brimla::cli
