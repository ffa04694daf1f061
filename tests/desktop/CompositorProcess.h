#pragma once

// A compositing manager on the session's display for the length of a test: xcompmgr with its soft
// shadows, as a desktop with translucent windows has. The session itself runs none.

#include "adapters/x11/X11Compositor.h"
#include "support/DesktopSupport.h"

#include <memory>

namespace brimla::test {

class CompositorProcess final {
public:
    CompositorProcess() : m_process(std::make_unique<ChildProcess>("xcompmgr", QStringList{"-c"}))
    {
        m_running = waitUntil([] { return compositorRunning(); });
    }

    // Stopped, and its selection let go, before the next test looks.
    ~CompositorProcess()
    {
        m_process.reset();
        waitUntil([] { return !compositorRunning(); });
    }

    CompositorProcess(const CompositorProcess&) = delete;
    CompositorProcess& operator=(const CompositorProcess&) = delete;

    // It owns the compositing manager's selection.
    bool isRunning() const { return m_running; }
    std::string standardError() { return m_process->standardError(); }

private:
    std::unique_ptr<ChildProcess> m_process;
    bool m_running = false;
};

} // namespace brimla::test
