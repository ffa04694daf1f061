/*
 * Asks through one static connection, opened at the first call and kept, whether the
 * compositing-manager selection for the connection's screen has an owner.
 */
#include "adapters/x11/X11Compositor.h"

#include "adapters/x11/X11Connection.h"

#include <cstdlib>
#include <string>

namespace brimla {

bool compositorRunning()
{
    static X11Connection x11;
    // A failed connection answers false on every call.
    if (!x11.isValid())
        return false;
    const xcb_atom_t selection = x11.atom("_NET_WM_CM_S" + std::to_string(x11.screenNumber()));
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        x11.connection(), xcb_get_selection_owner(x11.connection(), selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace brimla
