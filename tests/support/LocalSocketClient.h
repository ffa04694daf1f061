#pragma once

// A client of a Unix-domain stream socket, for tests of the instance socket.

#include <string>

namespace brimla::test {

// A client socket connected to the socket at the path (close it with close()), or -1.
int connectTo(const std::string& path);

} // namespace brimla::test
