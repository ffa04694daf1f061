#pragma once

#include "base/Log.h"

namespace brimla {

// The log category of text capture: the recognisers, the capture flow and the overlay.
const Logger& ocrLog();

} // namespace brimla
