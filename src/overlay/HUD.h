#pragma once

#include <string>

namespace brimla {

// How a message shows: in error style or not, and whether it fades out by itself after a while or
// stays until the next message.
struct HUDStyle {
    bool isError = false;
    bool autoHide = true;

    // What was done.
    static constexpr HUDStyle notice() { return {false, true}; }
    // Why something could not be done.
    static constexpr HUDStyle error() { return {true, true}; }
    // Work under way, until its outcome replaces it.
    static constexpr HUDStyle progress() { return {false, false}; }
};

// The application's single transient on-screen message. A new message replaces the one shown.
// Called on the main thread only.
class HUD {
public:
    virtual ~HUD() = default;

    virtual void show(const std::string& message, HUDStyle style) = 0;
};

} // namespace brimla
