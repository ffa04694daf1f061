#pragma once

#include <string>

namespace brimla {

// The application's single transient on-screen message. A new message replaces the one shown.
// Called on the main thread only.
class HUD {
public:
    virtual ~HUD() = default;

    // Shows the message (in error style when isError); with autoHide it fades out after a while,
    // otherwise it stays until the next message.
    virtual void show(const std::string& message, bool isError, bool autoHide) = 0;
};

} // namespace brimla
