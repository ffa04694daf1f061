#pragma once

#include <cstdint>

namespace brimla {

// Asks the window manager to keep one of this process's windows out of the taskbar and the pager
// and on every desktop, as the accessory windows of this application are. Takes the window's X id
// (QWidget::winId()); works on a mapped window as on one about to be mapped.
void keepOnAllDesktopsOutOfTaskbar(std::uintptr_t window);

// Asks the window manager to give one of this process's windows the focus, at the time of the
// user's input that asked for the window (0: now): as a pager's request, which window managers
// grant without the focus-stealing checks they apply to an application's own request. Qt's request
// alone is refused where the window in front was used more recently than Qt last heard of input.
void requestActivation(std::uintptr_t window, std::uint32_t userTime);

} // namespace brimla
