#include "support/TestSession.h"

#include <cstdlib>
#include <filesystem>

namespace brimla::test {

bool insideTestSession()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime)
        return false;
    const std::filesystem::path session = std::filesystem::path(runtime).parent_path();
    return session.filename().string().starts_with("brimla-session.") &&
           std::filesystem::exists(session / "started");
}

} // namespace brimla::test
