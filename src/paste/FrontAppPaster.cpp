#include "paste/FrontAppPaster.h"

#include "overlay/HUD.h"
#include "platform/KeyEvents.h"
#include "platform/Workspace.h"

namespace brimla {

FrontAppPaster::FrontAppPaster(Workspace& workspace, KeyEventPoster& keys, MainQueue& queue, HUD& hud)
    : m_workspace(workspace), m_keys(keys), m_queue(queue), m_hud(hud)
{
}

void FrontAppPaster::activateAndPaste(std::shared_ptr<RunningApplication> target, double delay)
{
    auto guard = m_lifetime.guard();
    m_queue.postAfter(delay, [this, guard, target = std::move(target)] {
        if (guard.expired())
            return;
        if (!target) {
            simulatePaste();
            return;
        }
        if (target->isTerminated()) {
            showNotInFront();
            return;
        }
        target->activate();
        pasteWhenFront(target, attempts);
    });
}

void FrontAppPaster::pasteWhenFront(std::shared_ptr<RunningApplication> target, int attemptsLeft)
{
    auto guard = m_lifetime.guard();
    m_queue.postAfter(attemptInterval, [this, guard, target = std::move(target), attemptsLeft] {
        if (guard.expired())
            return;
        const auto front = m_workspace.frontmostApplication();
        // By window or known process: windows without a process id all have 0, and are not one.
        if (front && isSameApplication(*front, *target)) {
            simulatePaste();
        } else if (attemptsLeft < 2) {
            showNotInFront();
        } else {
            pasteWhenFront(target, attemptsLeft - 1);
        }
    });
}

void FrontAppPaster::simulatePaste()
{
    // A chord that cannot be posted is logged by the poster; the user sees nothing pasted and the
    // item stays on the clipboard to paste by hand.
    (void)m_keys.postChord(KeyChord{key_code::v, modifier_flag::command});
}

void FrontAppPaster::showNotInFront()
{
    m_hud.show(std::string(notInFrontMessage), HUDStyle::error());
}

} // namespace brimla
