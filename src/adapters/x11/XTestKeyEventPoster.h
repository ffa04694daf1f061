#pragma once

#include "platform/KeyEvents.h"

#include <memory>

namespace brimla {

class Workspace;
class X11Connection;

// Synthetic key chords through the XTEST extension. The command modifier is Ctrl; the paste and
// copy chords become Ctrl+Shift+V and Ctrl+Shift+C when a terminal emulator is in front, as
// terminals reserve Ctrl+V and Ctrl+C. Modifiers the user still holds are released first, since
// the server would otherwise add them to the synthetic keys (Ctrl+Shift+V after a Ctrl+Shift
// shortcut), and so is the chord's own key when it is held (the V of a Ctrl+Alt+V shortcut), whose
// second press the server would take for a repeat. Main thread only.
class XTestKeyEventPoster final : public KeyEventPoster {
public:
    explicit XTestKeyEventPoster(Workspace& workspace);
    ~XTestKeyEventPoster() override;

    Status postChord(const KeyChord& chord) override;

    // Whether the application with this identifier is a terminal emulator.
    static bool isTerminal(const std::string& identifier);

private:
    Workspace& m_workspace;
    std::unique_ptr<X11Connection> m_x11;
    struct KeySymbols;
    std::unique_ptr<KeySymbols> m_symbols;
};

} // namespace brimla
