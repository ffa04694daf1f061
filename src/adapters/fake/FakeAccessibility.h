/*
 * An accessibility service a test controls: it reports trust and the selected text exactly as last
 * set, trusted and with no selection until changed.
 */
#pragma once

#include "platform/Accessibility.h"

namespace brimla {

class FakeAccessibility final : public Accessibility {
public:
    bool isTrusted() const override { return m_trusted; }
    std::optional<std::string> selectedText() const override { return m_selectedText; }

    void setTrusted(bool trusted) { m_trusted = trusted; }
    // The text another application has selected.
    void setSelectedText(std::optional<std::string> text) { m_selectedText = std::move(text); }

private:
    // Starts trusted, so tests that ignore permission see it granted.
    bool m_trusted = true;
    std::optional<std::string> m_selectedText;
};

} // namespace brimla
