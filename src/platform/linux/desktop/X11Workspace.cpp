#include "platform/linux/desktop/X11Workspace.h"

#include "base/Log.h"
#include "platform/linux/desktop/X11Connection.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <unistd.h>

namespace brimla {
namespace {

const Logger& workspaceLog()
{
    static const Logger logger("Workspace");
    return logger;
}

// Whether the process still runs. One that has exited but was not yet reaped by its parent (a
// zombie) has no windows any more and never comes back: it counts as gone.
bool processRuns(int pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // /proc/PID/stat: "PID (command) STATE ...", where the command may itself hold spaces or ')'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true; // no procfs: trust kill()
    const auto commandEnd = line.rfind(')');
    return commandEnd == std::string::npos || commandEnd + 2 >= line.size() || line[commandEnd + 2] != 'Z';
}

// A window seen as an application. The window is what activate() brings to the front.
class X11RunningApplication final : public RunningApplication {
public:
    struct Details {
        std::optional<std::string> identifier;
        std::optional<std::string> name;
        int pid = 0;
        ActivationPolicy policy = ActivationPolicy::regular;
    };

    X11RunningApplication(std::shared_ptr<X11Connection> x11, xcb_window_t window, Details details)
        : m_x11(std::move(x11)), m_window(window), m_details(std::move(details))
    {
    }

    std::optional<std::string> bundleIdentifier() const override { return m_details.identifier; }
    std::optional<std::string> localizedName() const override { return m_details.name; }
    int processIdentifier() const override { return m_details.pid; }
    std::uint64_t windowIdentifier() const override { return m_window; }
    ActivationPolicy activationPolicy() const override { return m_details.policy; }

    bool isTerminated() const override
    {
        if (m_details.pid > 0 && !processRuns(m_details.pid))
            return true;
        if (!m_x11->windowExists(m_window))
            return true;
        // The server hands a departed client's window ids to the next client: the id may now
        // name another process's window.
        return m_details.pid > 0 && m_x11->cardinalProperty(m_window, "_NET_WM_PID").value_or(0) !=
                                        static_cast<std::uint32_t>(m_details.pid);
    }

    void activate() override
    {
        // A request in the name of a pager (source 2): window managers honour those without the
        // focus-stealing checks they apply to applications.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_window;
        event.type = m_x11->atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_x11->connection(), 0, m_x11->rootWindow(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        m_x11->flush();
    }

private:
    std::shared_ptr<X11Connection> m_x11;
    xcb_window_t m_window;
    Details m_details;
};

} // namespace

X11Workspace::X11Workspace(MainQueue& queue, std::string ownIdentifier)
    : m_queue(queue), m_ownIdentifier(std::move(ownIdentifier)), m_x11(std::make_shared<X11Connection>()),
      m_desktopEntries(DesktopEntries::fromEnvironment())
{
    if (!m_x11->isValid()) {
        workspaceLog().error("Cannot connect to the X display; the application in front is unknown");
        return;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_x11->connection(), m_x11->rootWindow(), XCB_CW_EVENT_MASK, &mask);
    m_x11->flush();
    m_x11->setEventHandler([this](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == m_x11->rootWindow() && notify.atom == m_x11->atom("_NET_ACTIVE_WINDOW"))
            activeWindowChanged();
    });
    m_lastActiveWindow = m_x11->windowProperty(m_x11->rootWindow(), "_NET_ACTIVE_WINDOW").value_or(XCB_NONE);
}

X11Workspace::~X11Workspace() = default;

bool X11Workspace::isConnected() const
{
    return m_x11->isValid();
}

std::shared_ptr<RunningApplication> X11Workspace::frontmostApplication()
{
    if (!m_x11->isValid())
        return nullptr;
    const auto window = m_x11->windowProperty(m_x11->rootWindow(), "_NET_ACTIVE_WINDOW");
    if (!window || *window == XCB_NONE)
        return nullptr;
    return applicationForWindow(*window);
}

std::shared_ptr<RunningApplication> X11Workspace::applicationForWindow(std::uint32_t window)
{
    if (!m_x11->isValid() || !m_x11->windowExists(window))
        return nullptr;
    X11RunningApplication::Details details;
    details.pid = static_cast<int>(m_x11->cardinalProperty(window, "_NET_WM_PID").value_or(0));

    // WM_CLASS is "instance\0class\0".
    std::string instance, windowClass;
    if (const auto wmClass = m_x11->stringProperty(window, "WM_CLASS")) {
        instance = wmClass->substr(0, wmClass->find('\0'));
        if (instance.size() < wmClass->size()) {
            windowClass = wmClass->substr(instance.size() + 1);
            windowClass = windowClass.substr(0, windowClass.find('\0'));
        }
    }
    if (details.pid == getpid()) {
        details.identifier = m_ownIdentifier;
    } else if (auto applicationID = m_x11->stringProperty(window, "_GTK_APPLICATION_ID");
               applicationID && !applicationID->empty()) {
        details.identifier = *applicationID;
    }
    const auto entry = details.identifier ? m_desktopEntries.forID(*details.identifier)
                                          : m_desktopEntries.forWindowClass(windowClass, instance);
    if (!details.identifier) {
        if (entry)
            details.identifier = entry->id;
        else if (!windowClass.empty())
            details.identifier = windowClass;
    }
    if (entry)
        details.name = entry->name;
    else if (!windowClass.empty())
        details.name = windowClass;

    // Docks, panels, desktops, notifications and menus are never where the user works.
    const auto types = m_x11->atomListProperty(window, "_NET_WM_WINDOW_TYPE");
    if (!types.empty() && types.front() != m_x11->atom("_NET_WM_WINDOW_TYPE_NORMAL") &&
        types.front() != m_x11->atom("_NET_WM_WINDOW_TYPE_DIALOG"))
        details.policy = ActivationPolicy::accessory;
    return std::make_shared<X11RunningApplication>(m_x11, window, std::move(details));
}

Workspace::ObserverID X11Workspace::addActivationObserver(ActivationObserver observer)
{
    const ObserverID id = m_nextObserverID++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void X11Workspace::removeActivationObserver(ObserverID id)
{
    m_observers.erase(id);
}

void X11Workspace::activeWindowChanged()
{
    const auto window = m_x11->windowProperty(m_x11->rootWindow(), "_NET_ACTIVE_WINDOW");
    // Window managers set None for a moment between two windows: that is no activation.
    if (!window || *window == XCB_NONE)
        return;
    auto application = applicationForWindow(*window);
    if (!application)
        return;
    // The same window again is no new activation, unless its id now names another process's
    // window: the server reuses the ids of a client that has gone.
    const int pid = application->processIdentifier();
    if (*window == m_lastActiveWindow && pid == m_lastActivePID)
        return;
    m_lastActiveWindow = *window;
    m_lastActivePID = pid;
    auto guard = m_lifetime.guard();
    m_queue.post([this, guard, application] {
        if (guard.expired())
            return;
        auto observers = m_observers; // an observer may remove itself
        for (auto& [id, observer] : observers) {
            if (m_observers.count(id))
                observer(application);
        }
    });
}

} // namespace brimla
