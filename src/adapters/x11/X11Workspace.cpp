#include "adapters/x11/X11Workspace.h"

#include "adapters/x11/X11Connection.h"
#include "base/Log.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <xcb/xfixes.h>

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

// The process's command name (/proc/PID/comm); empty when unknown.
std::string commandName(int pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// How many changes of the clipboard's owner are remembered: the content read is that of one of
// the latest, and a burst of copies is over in a few.
constexpr std::size_t takeoversKept = 8;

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
        const std::uint8_t type = event.response_type & 0x7f;
        if (m_xfixesFirstEvent != 0 && type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            clipboardTaken(reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event).owner);
            return;
        }
        if (type != XCB_PROPERTY_NOTIFY)
            return;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == m_x11->rootWindow() && notify.atom == m_x11->atom("_NET_ACTIVE_WINDOW"))
            activeWindowChanged();
    });
    m_lastActiveWindow = m_x11->windowProperty(m_x11->rootWindow(), "_NET_ACTIVE_WINDOW").value_or(XCB_NONE);
    m_activeWindow = m_lastActiveWindow;
    watchClipboard();
}

void X11Workspace::watchClipboard()
{
    xcb_connection_t* connection = m_x11->connection();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return;
    // The version must be asked before any other request of the extension.
    std::unique_ptr<xcb_xfixes_query_version_reply_t, decltype(&std::free)> version(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 1, 0), nullptr),
        &std::free);
    if (!version)
        return;
    xcb_xfixes_select_selection_input(connection, m_x11->rootWindow(), m_x11->atom("CLIPBOARD"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    m_x11->flush();
    m_xfixesFirstEvent = extension->first_event;
}

void X11Workspace::clipboardTaken(std::uint32_t owner)
{
    Takeover takeover;
    takeover.owner = owner;
    takeover.origin.owner = applicationOwning(owner);
    if (m_activeWindow != XCB_NONE)
        takeover.origin.front = applicationForWindow(m_activeWindow);
    m_takeovers.push_back(std::move(takeover));
    if (m_takeovers.size() > takeoversKept)
        m_takeovers.pop_front();
}

ClipboardOrigin X11Workspace::clipboardOrigin(std::uint64_t ownerIdentifier)
{
    if (!m_x11->isValid())
        return {};
    if (ownerIdentifier != 0 && m_xfixesFirstEvent != 0) {
        // The owner took the clipboard before its content was read; the news of it may still wait
        // on this connection.
        m_x11->catchUp();
        for (auto takeover = m_takeovers.rbegin(); takeover != m_takeovers.rend(); ++takeover) {
            if (takeover->owner == ownerIdentifier)
                return takeover->origin;
        }
    }
    const auto owner = static_cast<std::uint32_t>(ownerIdentifier);
    return {owner != XCB_NONE ? applicationOwning(owner) : nullptr, frontmostApplication()};
}

std::shared_ptr<RunningApplication> X11Workspace::applicationOwning(std::uint32_t window)
{
    if (!m_x11->isValid() || window == XCB_NONE || !m_x11->windowExists(window))
        return nullptr;
    if (m_x11->stringProperty(window, "WM_CLASS"))
        return applicationForWindow(window);
    const std::uint32_t base = m_x11->clientBase(window);
    const int pid = m_x11->clientOf(window).processID;
    const auto clientList = m_x11->windowListProperty(m_x11->rootWindow(), "_NET_CLIENT_LIST");
    for (xcb_window_t candidate : clientList) {
        if (m_x11->clientBase(candidate) == base)
            return applicationForWindow(candidate);
    }
    if (pid > 0) {
        // A program may talk to the server over several connections.
        for (xcb_window_t candidate : clientList) {
            if (m_x11->cardinalProperty(candidate, "_NET_WM_PID") == static_cast<std::uint32_t>(pid))
                return applicationForWindow(candidate);
        }
    }
    // A program living in the tray has top-level windows that are not shown, and so not listed.
    for (xcb_window_t candidate : m_x11->children(m_x11->rootWindow())) {
        if (m_x11->clientBase(candidate) == base && m_x11->stringProperty(candidate, "WM_CLASS"))
            return applicationForWindow(candidate);
    }
    return pid > 0 ? applicationOfProcess(window, pid) : nullptr;
}

std::shared_ptr<RunningApplication> X11Workspace::applicationOfProcess(std::uint32_t window, int pid)
{
    const std::string command = commandName(pid);
    if (command.empty())
        return nullptr;
    X11RunningApplication::Details details;
    details.pid = pid;
    details.policy = ActivationPolicy::accessory;
    const auto entry = m_desktopEntries.forWindowClass(command, command);
    details.identifier = entry ? entry->id : command;
    details.name = entry ? entry->name : command;
    return std::make_shared<X11RunningApplication>(m_x11, window, std::move(details));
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
    m_activeWindow = window.value_or(XCB_NONE);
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
