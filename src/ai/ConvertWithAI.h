#pragma once

#include "ai/AIConfig.h"
#include "ai/AIStructurer.h"
#include "convert/ConvertFlow.h"
#include "history/ClipboardSnapshot.h"

#include <functional>

namespace brimla {

class AIClient;
class Keychain;
class MainQueue;
class UserSettings;

// The AI route of a conversion, for content the local parsers find nothing in: text is
// structured into a table and checked against itself; an image is structured into a table
// (JSON) or transcribed (Markdown). It lives beside the AI services rather than in ConvertFlow
// because the conversion layer does not depend on them.
using AIConversionResult = AIStructurerResult<ConvertFlow::Rendered>;

// Blocking, with the provider, models and key already resolved: for the command-line tool and
// for work already on a worker thread.
AIConversionResult convertWithAI(const ClipboardSnapshot& snapshot, ConvertFlow::Format format,
                                 const AIConfig::Selection& selection, AIClient& client);

// Reads the chosen provider now, then its key, prepares the image and asks the model on the
// client's worker threads; `completion` runs on `resultQueue` with the output and its status text.
void convertWithAI(ClipboardSnapshot snapshot, ConvertFlow::Format format, const UserSettings& settings,
                   Keychain& keychain, AIClient& client, MainQueue& resultQueue,
                   std::function<void(AIConversionResult)> completion);

} // namespace brimla
