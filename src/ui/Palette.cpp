/*
 * Turns Palette's dark-and-light colour pairs into QColor values for the current appearance, and
 * applies colours to widgets by editing their QPalette. Fills take their alpha from the hover
 * state, and keycaps choose a pair by group and hover.
 */
#include "ui/Palette.h"

namespace brimla {

QColor Palette::Dynamic::resolve(bool dark) const
{
    const std::uint32_t rgb = dark ? this->dark : light;
    // Unpacks a 0xRRGGBB value: for example, 0x102030 gives red 0x10, green 0x20 and blue 0x30.
    QColor color = QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

Palette::Dynamic Palette::fill(Tint tint, State state)
{
    // Hovering raises only the alpha, from 0.55 to 0.75; the colour pair stays the same.
    const double alpha = state == State::hover ? 0.75 : 0.55;
    switch (tint) {
    case Tint::format:
        return dyn(0x27493D, 0xC8E4DB, alpha);
    case Tint::ai:
        return dyn(0x463663, 0xE2D9F2, alpha);
    case Tint::danger:
        return dyn(0x6C373B, 0xF6DADC, alpha);
    case Tint::richTag:
        return dyn(0x244239, 0xD7EFED, alpha);
    case Tint::link:
        return dyn(0x334A5C, 0xD6E5F0, alpha);
    case Tint::surface:
        return dyn(0x3A4A44, 0xD8DFDB, alpha);
    case Tint::rowHighlight:
        return dyn(0x2C5948, 0xBAE3D6, alpha);
    case Tint::warning:
        return dyn(0x5D4928, 0xF4E2C2, alpha);
    }
    // Reached only for a Tint value outside the listed cases, since every case returns.
    return dyn(0, 0xFFFFFF, alpha);
}

bool Palette::isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so anything below the midpoint counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

Palette::Dynamic Palette::keycap(bool aiGroup, bool hovered)
{
    if (aiGroup)
        return hovered ? dyn(0xE0D0FB, 0x5021A1, 1.0) : dyn(0xCDB4F9, 0x5C26BA, 1.0);
    return hovered ? dyn(0xA4EAD0, 0x04442F, 1.0) : dyn(0x7BE0BB, 0x055C40, 1.0);
}

void setTextColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

void setFillColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Without auto-fill, the widget does not paint its Window role colour behind itself.
    widget.setAutoFillBackground(true);
}

} // namespace brimla
