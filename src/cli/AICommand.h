#pragma once

#include "cli/CommandLine.h"

namespace brimla::cli {

// `brimla ai check|translate|structure|key`: the AI features with the provider, model and key
// chosen in Settings. The API key comes from the Secret Service, or, when none is stored there,
// from ANTHROPIC_API_KEY, OPENAI_API_KEY or GEMINI_API_KEY; it is never printed.
int runAICommand(Invocation& invocation);

} // namespace brimla::cli
