#pragma once

#include "base/Lifetime.h"
#include "base/MainQueue.h"

#include <memory>
#include <string_view>

namespace brimla {

class HUD;
class KeyEventPoster;
class RunningApplication;
class Workspace;

// Pastes what is on the clipboard into an application: brings it to the front, waits until it
// really is in front (activation takes effect later), then posts the paste chord. When it does not
// come to the front in time, the content stays on the clipboard and the user is told so.
// Main thread only; each paste is a short chain of queued steps that nothing cancels.
class FrontAppPaster final {
public:
    static constexpr int attempts = 5;
    static constexpr double attemptInterval = 0.08;
    // Delays before acting: the history window first closes itself; the picker and the selection
    // prompt need less.
    static constexpr double windowDelay = 0.08;
    static constexpr double pickerDelay = 0.05;
    static constexpr std::string_view notInFrontMessage =
        "Result is on the clipboard \u2014 press \u2318V to paste";

    FrontAppPaster(Workspace& workspace, KeyEventPoster& keys, MainQueue& queue, HUD& hud);
    ~FrontAppPaster() = default;
    FrontAppPaster(const FrontAppPaster&) = delete;
    FrontAppPaster& operator=(const FrontAppPaster&) = delete;

    // After `delay` seconds: pastes into whatever is in front when there is no target; tells the
    // user when the target has quit; otherwise activates it and pastes once it is in front.
    void activateAndPaste(std::shared_ptr<RunningApplication> target, double delay);
    // One check after the attempt interval: paste when the target is in front, else try again
    // while attempts are left, else tell the user.
    void pasteWhenFront(std::shared_ptr<RunningApplication> target, int attemptsLeft);
    // Posts the paste chord (⌘V) to the application in front.
    void simulatePaste();

private:
    void showNotInFront();

    Workspace& m_workspace;
    KeyEventPoster& m_keys;
    MainQueue& m_queue;
    HUD& m_hud;
    Lifetime m_lifetime; // queued steps check it, so none runs after the paster is gone
};

} // namespace brimla
