/*
 * Keeps the server time of the last seen user input for later activation requests.
 */
#include "adapters/x11/X11UserTime.h"

namespace brimla {
namespace {

std::uint32_t latest = 0;

} // namespace

void noteUserInputTime(std::uint32_t time)
{
    latest = time;
}

std::uint32_t lastUserInputTime()
{
    return latest;
}

} // namespace brimla
