/*
 * Records each chord, then lets the test's handler react to it; posting always succeeds.
 */
#include "adapters/fake/FakeKeyEventPoster.h"

namespace brimla {

Status FakeKeyEventPoster::postChord(const KeyChord& chord)
{
    m_posted.push_back(chord);
    if (m_onChord)
        m_onChord(chord);
    return Status::success();
}

} // namespace brimla
