/*
 * A HUD that shows nothing and keeps each message with its error and auto-hide flags, in order,
 * for tests to read back through messages().
 */
#pragma once

#include "overlay/HUD.h"

#include <vector>

namespace brimla {

// Records every message it is asked to show.
class FakeHUD final : public HUD {
public:
    struct Message {
        std::string text;
        bool isError = false;
        bool autoHide = false;
        // Defaulted equality lets a test compare a whole recorded list with an expected one.
        friend bool operator==(const Message&, const Message&) = default;
    };

    void show(const std::string& message, HUDStyle style) override
    {
        m_messages.push_back({message, style.isError, style.autoHide});
    }
    const std::vector<Message>& messages() const { return m_messages; }

private:
    std::vector<Message> m_messages;
};

} // namespace brimla
