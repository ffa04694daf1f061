#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <cstdint>

namespace brimla {

// The application's colours: each a pair for dark and light appearance, resolved when drawn, so a
// palette change recolours whatever is drawn next.
class Palette final {
public:
    Palette() = delete;

    enum class Tint { format, ai, danger, richTag, link, surface, rowHighlight, warning };
    enum class State { rest, hover };

    struct Dynamic {
        std::uint32_t dark = 0;
        std::uint32_t light = 0;
        double alpha = 1.0;
        QColor resolve(bool isDark) const;
        // In the appearance of the given palette.
        QColor resolve(const QPalette& palette) const { return resolve(isDark(palette)); }
    };

    static Dynamic dyn(std::uint32_t dark, std::uint32_t light, double alpha) { return {dark, light, alpha}; }
    static Dynamic fill(Tint tint, State state);
    // Dark appearance: the palette's window colour is dark (Qt 6.4 has no colour-scheme query).
    static bool isDark(const QPalette& palette);

    // The picker's colours.
    static Dynamic border() { return dyn(0x42574F, 0xD5CFC3, 1.0); }
    static Dynamic detailText() { return dyn(0xC1BBAE, 0x4B6358, 1.0); }
    static Dynamic rowHighlight() { return fill(Tint::rowHighlight, State::rest); }
    static Dynamic badge() { return fill(Tint::surface, State::rest); }
    static Dynamic badgeHighlighted() { return dyn(0x3ECC98, 0x077351, 1.0); }
    static Dynamic badgeTextHighlighted() { return dyn(0x0F1F19, 0xFDFCF6, 1.0); }
    static Dynamic tagBackground() { return fill(Tint::richTag, State::rest); }
    static Dynamic tagText() { return dyn(0x9EE5CB, 0x135340, 1.0); }
    static Dynamic keycap(bool aiGroup, bool hovered);
    static Dynamic destructiveText() { return dyn(0xFF7A70, 0xC0362C, 1.0); }
    static Dynamic disabledChip() { return dyn(0x3A4A44, 0xD8DFDB, 0.28); }
};

// Gives a label (or any widget drawing text) this text colour through its palette.
void setTextColour(QWidget& widget, const QColor& colour);
// Fills the widget with this colour through its palette. A style sheet would do the same, but it
// brings Qt's style-sheet style and CSS parser into the process for one coloured line.
void setFillColour(QWidget& widget, const QColor& colour);

} // namespace brimla
