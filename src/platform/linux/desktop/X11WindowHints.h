#pragma once

#include <cstdint>

namespace brimla {

// Asks the window manager to keep one of this process's windows out of the taskbar and the pager
// and on every desktop, as the accessory windows of this application are. Takes the window's X id
// (QWidget::winId()); works on a mapped window as on one about to be mapped.
void keepOnAllDesktopsOutOfTaskbar(std::uintptr_t window);

} // namespace brimla
