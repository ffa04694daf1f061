#pragma once

#include "platform/Accessibility.h"

#include <memory>

namespace brimla {

class Workspace;
class X11Connection;
class X11SelectionReader;

// X11 has no permission gate for reading other windows' selections or posting keys, so this
// process is always trusted. The selected text is the PRIMARY selection, but only while its owner
// belongs to the application in front: PRIMARY stays with whichever window selected last, which
// may be another application's (or one whose selection is long gone from the screen). The owner
// window's process comes from the X-Resource extension; without it, or for a client of another
// machine, the owner must be the front window's own X client. The text is read in the background
// and waited for at most a second, so a silent owner cannot hold the caller. Main thread only.
class QtAccessibility final : public Accessibility {
public:
    explicit QtAccessibility(Workspace& workspace);
    ~QtAccessibility() override;

    bool isTrusted() const override { return true; }
    std::optional<std::string> selectedText() const override;

    // Whether the PRIMARY selection's owner belongs to the application in front.
    bool primaryBelongsToFrontApplication() const;

private:
    X11Connection& connection() const;

    Workspace& m_workspace;
    // Made on first use: most sessions never ask for the selection.
    mutable std::unique_ptr<X11Connection> m_x11;
    mutable std::unique_ptr<X11SelectionReader> m_primaryReader;
};

} // namespace brimla
