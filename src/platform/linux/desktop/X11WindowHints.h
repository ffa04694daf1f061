#pragma once

#include <cstdint>

namespace brimla {

// Asks the window manager to keep one of this process's windows out of the taskbar and the pager
// and on every desktop, as the accessory windows of this application are. Takes the window's X id
// (QWidget::winId()); works on a mapped window as on one about to be mapped.
void keepOnAllDesktopsOutOfTaskbar(std::uintptr_t window);

// Asks the window manager to give one of this process's windows the focus, in the name of the
// user's latest input (lastUserInputTime()): as a pager's request, which window managers grant
// without the focus-stealing checks they apply to an application that has not been used since.
void requestActivation(std::uintptr_t window);

} // namespace brimla
