#include "adapters/x11/QtAccessibility.h"

#include "adapters/x11/SelectionTargets.h"
#include "adapters/x11/X11Connection.h"
#include "adapters/x11/X11SelectionReader.h"
#include "platform/Workspace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdlib>

namespace brimla {
namespace {

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The longest the selected text may keep the caller waiting, and its owner each answer.
constexpr std::chrono::milliseconds primaryReadLimit{1000};

// Waits for a reply and frees its error, if any, which would otherwise go to the connection's event
// queue.
template <class T, class Cookie, class Read>
Reply<T> replyTo(xcb_connection_t* connection, Cookie cookie, Read read)
{
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(read(connection, cookie, &error), &std::free);
    std::free(error);
    return reply;
}

} // namespace

QtAccessibility::QtAccessibility(Workspace& workspace) : m_workspace(workspace) {}

QtAccessibility::~QtAccessibility() = default;

X11Connection& QtAccessibility::connection() const
{
    if (!m_x11)
        m_x11 = std::make_unique<X11Connection>();
    return *m_x11;
}

bool QtAccessibility::primaryBelongsToFrontApplication() const
{
    const std::shared_ptr<RunningApplication> front = m_workspace.frontmostApplication();
    X11Connection& x11 = connection();
    if (!front || !x11.isValid())
        return false;
    xcb_connection_t* c = x11.connection();
    const auto owned = replyTo<xcb_get_selection_owner_reply_t>(
        c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), xcb_get_selection_owner_reply);
    if (!owned || owned->owner == XCB_NONE)
        return false;
    const auto frontWindow = static_cast<unsigned>(front->windowIdentifier());
    if (owned->owner == frontWindow)
        return true;
    // Toolkits own selections through a hidden window of their own, so the owner is compared by
    // the process (several connections of one program) or else by the X client.
    const X11Client owner = x11.clientOf(owned->owner);
    const X11Client frontClient = x11.clientOf(frontWindow);
    if (owner.processID != 0 &&
        (owner.processID == frontClient.processID || owner.processID == front->processIdentifier()))
        return true;
    return owner.clientID != 0 && owner.clientID == frontClient.clientID;
}

std::optional<std::string> QtAccessibility::selectedText() const
{
    if (!primaryBelongsToFrontApplication())
        return std::nullopt;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->ownsSelection()) {
        // Our own selection is served by this thread's event loop: ask Qt, not the server.
        const QMimeData* mime = clipboard->mimeData(QClipboard::Selection);
        if (!mime || !mime->hasText() || mime->text().isEmpty())
            return std::nullopt;
        return mime->text().toStdString();
    }
    if (!m_primaryReader)
        m_primaryReader = std::make_unique<X11SelectionReader>("PRIMARY", primaryReadLimit);
    const auto chooseText = [](const std::vector<std::string>& offered) {
        auto target = selection_targets::textTarget(offered);
        return target ? std::vector<std::string>{*target} : std::vector<std::string>{};
    };
    const auto content = m_primaryReader->read(chooseText, primaryReadLimit);
    if (!content || content->data.empty())
        return std::nullopt;
    const auto& [target, bytes] = content->data.front();
    std::string text = selection_targets::decodeText(target, bytes);
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace brimla
