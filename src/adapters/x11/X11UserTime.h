#pragma once

#include <cstdint>

namespace brimla {

// The X server time of the latest user input this program saw on a connection of its own (a
// global shortcut's key press), which Qt's connection never sees. Window managers give the focus
// to a new window only for a request at least as recent as the user's last action in the window
// that has it; 0 (the server's "current time") until a press was seen. Main thread only.
void noteUserInputTime(std::uint32_t time);
std::uint32_t lastUserInputTime();

} // namespace brimla
