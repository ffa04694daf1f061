#pragma once

#include "platform/KeyEvents.h"

#include <functional>
#include <vector>

namespace brimla {

// Records the chords it is asked to post; a test may react to them as the front application would.
class FakeKeyEventPoster final : public KeyEventPoster {
public:
    Status postChord(const KeyChord& chord) override;

    void setOnChord(std::function<void(const KeyChord&)> handler) { m_onChord = std::move(handler); }
    const std::vector<KeyChord>& postedChords() const { return m_posted; }

private:
    std::vector<KeyChord> m_posted;
    std::function<void(const KeyChord&)> m_onChord;
};

} // namespace brimla
