#pragma once

namespace brimla::test {

// True inside scripts/desktop-session.sh, whose private runtime folder sits beside the marker it
// writes before it runs the command. Anywhere else the keyring could be the user's own.
bool insideTestSession();

} // namespace brimla::test
