/*
 * Draws the benchmark pictures on an RGB byte canvas and builds the delivery report with its
 * expected JSON answers. A Canvas holds three bytes per pixel. Fills, gradients, frames, shadows
 * and doubled 5 × 7 glyphs compose the windows that screenshotPNG lays out in fractions of the
 * picture size, while photoJPEG sets every pixel from value noise. Each public function starts its
 * own Numbers generator, so its output depends only on its arguments and on the order of the
 * draws; moving a drawing call changes every later word and number. report draws all its records
 * first, then writes the source text, the remarks and both answers from that one list.
 */
#include "AIBenchInputs.h"

#include "BenchNumbers.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>
#include <string_view>
#include <vector>

namespace brimla::bench {

namespace {

// Pictures: a canvas of RGB pixels and what a screenshot is drawn with.

struct Colour {
    // Channels are ints, not bytes, so mixing and scaling may go outside 0–255 until Canvas::set
    // clamps them on storing.
    int r = 0;
    int g = 0;
    int b = 0;
};

// `weight` of 0 gives `from`, 256 gives `to`.
Colour mix(Colour from, Colour to, int weight)
{
    // Integer interpolation that truncates: from 0 to 255 at weight 128 gives 255 * 128 / 256 =
    // 127.
    const auto channel = [weight](int a, int b) { return a + (b - a) * weight / 256; };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
}

// Callback for stb's *_to_func writers: context is the Bytes being filled, and each chunk the
// encoder emits is appended in order.
void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Pixels are stored row by row, R, G and B per pixel with no padding, which is the layout png()
// and jpeg() hand to stb unchanged.
class Canvas final {
public:
    // The vector starts zeroed, so the canvas is black until painted; the size is multiplied as
    // size_t.
    Canvas(int width, int height)
        : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height * 3)
    {
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    // No bounds check here; blend checks the coordinates before calling it.
    Colour at(int x, int y) const
    {
        const std::uint8_t* pixel = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 3];
        return {pixel[0], pixel[1], pixel[2]};
    }

    // Writes outside the canvas are dropped, so shapes may run past the edges, and channels
    // saturate at 0 and 255.
    void set(int x, int y, Colour colour)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        std::uint8_t* pixel = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 3];
        pixel[0] = static_cast<std::uint8_t>(std::clamp(colour.r, 0, 255));
        pixel[1] = static_cast<std::uint8_t>(std::clamp(colour.g, 0, 255));
        pixel[2] = static_cast<std::uint8_t>(std::clamp(colour.b, 0, 255));
    }

    // `weight` of 256 paints `colour` over the pixel.
    void blend(int x, int y, Colour colour, int weight)
    {
        // The check is needed here as well as in set, because at() reads without one.
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            set(x, y, mix(at(x, y), colour, weight));
    }

    void fill(int x, int y, int width, int height, Colour colour)
    {
        // Both loops are clipped to the canvas first; a zero or negative width or height draws
        // nothing.
        for (int row = std::max(y, 0); row < std::min(y + height, m_height); ++row) {
            for (int column = std::max(x, 0); column < std::min(x + width, m_width); ++column)
                set(column, row, colour);
        }
    }

    void verticalGradient(int x, int y, int width, int height, Colour top, Colour bottom)
    {
        // Each row gets its own colour at weight line * 256 / (height − 1), so the first row is
        // exactly `top` and the last exactly `bottom`: a height of 64 gives weights 0, 4, 8, …
        // 256. The max keeps a one-row gradient from dividing by zero.
        for (int line = 0; line < height; ++line)
            fill(x, y + line, width, 1, mix(top, bottom, line * 256 / std::max(1, height - 1)));
    }

    void frame(int x, int y, int width, int height, int thickness, Colour colour)
    {
        // Four strips along the edges; the corners are painted twice, which changes nothing for
        // opaque colours.
        fill(x, y, width, thickness, colour);
        fill(x, y + height - thickness, width, thickness, colour);
        fill(x, y, thickness, height, colour);
        fill(x + width - thickness, y, thickness, height, colour);
    }

    // Darkens a band of `size` pixels around the rectangle, fading outwards, as a window's shadow.
    void shadow(int x, int y, int width, int height, int size)
    {
        // Walks the rectangle grown by `size` on every side; pixels inside the rectangle have
        // distance 0 and are left alone.
        for (int row = y - size; row < y + height + size; ++row) {
            for (int column = x - size; column < x + width + size; ++column) {
                // dx and dy are how far the pixel lies outside the left or right and the top or
                // bottom edge, 0 when within; their maximum gives a band with square corners.
                const int dx = std::max({x - column, column - (x + width - 1), 0});
                const int dy = std::max({y - row, row - (y + height - 1), 0});
                const int distance = std::max(dx, dy);
                // Darkness falls linearly: with size 28 the pixel next to the window gets weight
                // 27 * 100 / 28 = 96 of 256 black, and the outermost ring gets 0.
                if (distance > 0 && distance <= size)
                    blend(column, row, {0, 0, 0}, (size - distance) * 100 / size);
            }
        }
    }

    Bytes png() const
    {
        Bytes out;
        // The stride is width * 3 because rows carry no padding.
        stbi_write_png_to_func(appendBytes, &out, m_width, m_height, 3, m_pixels.data(), m_width * 3);
        return out;
    }

    Bytes jpeg(int quality) const
    {
        Bytes out;
        stbi_write_jpg_to_func(appendBytes, &out, m_width, m_height, 3, m_pixels.data(), quality);
        return out;
    }

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
};

// 5 × 7 bitmaps, one row per byte, the low five bits from right to left: the digits, then sixteen
// lower-case letters.
constexpr std::array<std::array<std::uint8_t, 7>, 26> glyphBits = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}, // a
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}, // e
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}, // o
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}, // n
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}, // r
    {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E}, // s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}, // t
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}, // i
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // l
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}, // d
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}, // h
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}, // c
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}, // u
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}, // m
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}, // k
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}, // v
}};
// Letters are glyphBits entries 10 to 25; drawWord adds a random offset below letterCount to
// firstLetter.
constexpr int firstLetter = 10;
constexpr int letterCount = 16;

// Glyphs drawn at twice their size, as on a high-density screen, and smoothed like anti-aliased
// text: each pixel covers the 2 × 2 pixels of the doubled bitmap up and to the left of it.
constexpr int glyphScale = 2;
// The doubled bitmap is 10 × 14 pixels; the extra column and row hold the right and bottom edges
// of the smoothing, which reaches one pixel past the bitmap.
constexpr int glyphWidth = 5 * glyphScale + 1;
constexpr int glyphHeight = 7 * glyphScale + 1;
// Two blank columns between letters (13 pixels a letter); words are 2 + 8 = 10 pixels apart.
constexpr int glyphAdvance = glyphWidth + 2;
constexpr int spaceAdvance = 8;

// Pixel (x, y) of the doubled bitmap reads bit row y / 2, with x / 2 = 0 taking bit 4 as the
// leftmost column. Everything outside 10 × 14 is blank, so drawGlyph may ask for one pixel beyond
// it.
bool glyphPixel(int glyph, int x, int y)
{
    if (x < 0 || y < 0 || x >= 5 * glyphScale || y >= 7 * glyphScale)
        return false;
    return (glyphBits[glyph][y / glyphScale] >> (4 - x / glyphScale)) & 1;
}

void drawGlyph(Canvas& canvas, int glyph, int x, int y, Colour ink)
{
    for (int row = 0; row < glyphHeight; ++row) {
        for (int column = 0; column < glyphWidth; ++column) {
            // covered counts the set bitmap pixels among four neighbours, 0 to 4; each adds 64 to
            // the weight, so a fully covered pixel gets 256 (pure ink) and an edge pixel 64, 128
            // or 192.
            const int covered = glyphPixel(glyph, column, row) + glyphPixel(glyph, column - 1, row) +
                                glyphPixel(glyph, column, row - 1) + glyphPixel(glyph, column - 1, row - 1);
            if (covered > 0)
                canvas.blend(x + column, y + row, ink, covered * 64);
        }
    }
}

// A word of `letters` random letters; returns where the next word starts.
int drawWord(Canvas& canvas, Numbers& numbers, int x, int y, int letters, Colour ink)
{
    // One random number per letter, so a word's length decides how far the generator advances.
    for (int i = 0; i < letters; ++i, x += glyphAdvance)
        drawGlyph(canvas, firstLetter + static_cast<int>(numbers.next(letterCount)), x, y, ink);
    return x + spaceAdvance;
}

// Words up to `right`.
void drawText(Canvas& canvas, Numbers& numbers, int x, int y, int right, Colour ink)
{
    while (true) {
        // Words have 2 to 9 letters; the length is drawn before the fit test, so a nine-letter
        // word needs 117 pixels, and the first word that would overrun `right` ends the line
        // instead of a shorter one being tried.
        const int letters = 2 + static_cast<int>(numbers.next(8));
        if (x + letters * glyphAdvance > right)
            return;
        x = drawWord(canvas, numbers, x, y, letters, ink);
    }
}

void drawNumber(Canvas& canvas, int x, int y, int value, Colour ink)
{
    // Each character indexes glyphBits as digit − '0', which holds for the non-negative values
    // every caller passes.
    const std::string digits = std::to_string(value);
    for (char digit : digits) {
        drawGlyph(canvas, digit - '0', x, y, ink);
        x += glyphAdvance;
    }
}

constexpr Colour white{255, 255, 255};
constexpr Colour frameGrey{76, 86, 106};
constexpr Colour ink{36, 41, 46};
constexpr Colour mutedInk{130, 138, 150};

// A window with a shadow, a frame and a title bar with a gradient; returns the top of its body.
int drawWindow(Canvas& canvas, Numbers& numbers, int x, int y, int width, int height)
{
    // Title bar height; the body, and the returned top, start right below it.
    constexpr int titleHeight = 64;
    canvas.shadow(x, y, width, height, 28);
    canvas.fill(x, y, width, height, white);
    canvas.verticalGradient(x, y, width, titleHeight, {236, 239, 244}, {208, 214, 224});
    // The title's words are kept within 400 pixels centred on the window.
    drawText(canvas, numbers, x + width / 2 - 200, y + 24, x + width / 2 + 200, ink);
    const std::array<Colour, 3> buttons = {{{237, 106, 94}, {245, 191, 79}, {98, 197, 84}}};
    for (int i = 0; i < 3; ++i)
        canvas.fill(x + 24 + i * 40, y + 22, 24, 24, buttons[i]);
    // The frame comes last because the title gradient would otherwise paint over its top edge.
    canvas.frame(x, y, width, height, 2, frameGrey);
    return y + titleHeight;
}

void drawEditor(Canvas& canvas, Numbers& numbers, int x, int y, int width, int height)
{
    const int body = drawWindow(canvas, numbers, x, y, width, height);
    // Toolbar with buttons.
    canvas.fill(x + 2, body, width - 4, 72, {229, 233, 240});
    for (int i = 0; i < 12; ++i) {
        canvas.fill(x + 24 + i * 72, body + 12, 52, 48, {245, 247, 250});
        canvas.frame(x + 24 + i * 72, body + 12, 52, 48, 2, {200, 206, 216});
    }
    // Gutter with line numbers, code in syntax colours, one highlighted line, a status bar.
    const int top = body + 72;
    // The status bar is 44 high and starts 46 above the window's bottom, leaving the 2-pixel frame
    // visible.
    const int statusTop = y + height - 46;
    const int gutter = 120;
    canvas.fill(x + 2, top, gutter, statusTop - top, {240, 240, 240});
    const std::array<Colour, 5> syntax = {
        {ink, {166, 38, 164}, {80, 161, 79}, {64, 120, 242}, {152, 104, 1}}};
    constexpr int lineHeight = 40;
    int line = 1;
    for (int lineTop = top + 12; lineTop + lineHeight < statusTop; lineTop += lineHeight, ++line) {
        // The highlight is painted before the line's number and words so they stay on top;
        // starting 10 pixels above the text centres the 15-pixel glyphs in the 40-pixel band.
        if (line == 17)
            canvas.fill(x + 2 + gutter, lineTop - 10, width - gutter - 4, lineHeight, {245, 247, 250});
        drawNumber(canvas, x + 30, lineTop, line, mutedInk);
        // About one line in six keeps only its number, like a blank line in code.
        if (numbers.next(6) == 0)
            continue;
        // Indentation of 0 to 4 steps of 48 pixels.
        int cursor = x + gutter + 32 + static_cast<int>(numbers.next(5)) * 48;
        const int tokens = 1 + static_cast<int>(numbers.next(6));
        // One to six tokens, each a word of 2 to 10 letters in one of the five syntax colours,
        // until the cursor comes within 200 pixels of the window's right edge.
        for (int token = 0; token < tokens && cursor < x + width - 200; ++token)
            cursor = drawWord(canvas, numbers, cursor, lineTop, 2 + static_cast<int>(numbers.next(9)),
                              numbers.pick(syntax));
    }
    canvas.fill(x + 2, statusTop, width - 4, 44, {0, 122, 204});
    drawText(canvas, numbers, x + 24, statusTop + 14, x + 700, white);
}

// A file manager: a sidebar of fourteen entries with the fourth selected, a header row, then
// striped rows of four columns whose third holds a random number below 100000.
void drawFileList(Canvas& canvas, Numbers& numbers, int x, int y, int width, int height)
{
    const int body = drawWindow(canvas, numbers, x, y, width, height);
    constexpr int sidebar = 360;
    constexpr int rowHeight = 44;
    // The sidebar reaches from the body down to just inside the 2-pixel bottom frame.
    canvas.fill(x + 2, body, sidebar, y + height - 2 - body, {243, 243, 243});
    for (int item = 0; item < 14; ++item) {
        const int itemTop = body + 24 + item * rowHeight;
        if (item == 3)
            canvas.fill(x + 2, itemTop - 12, sidebar, rowHeight, {204, 228, 247});
        canvas.fill(x + 24, itemTop - 2, 20, 18, {120, 144, 180});
        drawText(canvas, numbers, x + 60, itemTop, x + sidebar - 20, ink);
    }
    const int left = x + 2 + sidebar;
    const int right = x + width - 2;
    canvas.verticalGradient(left, body, right - left, rowHeight, {250, 250, 250}, {232, 234, 238});
    // Integer division; the up to three leftover pixels at the right belong to the last column.
    const int columnWidth = (right - left) / 4;
    int row = 0;
    // Rows stop before one would reach the bottom frame; even rows are white, odd ones a pale
    // grey.
    for (int rowTop = body + rowHeight; rowTop + rowHeight < y + height - 2; rowTop += rowHeight, ++row) {
        canvas.fill(left, rowTop, right - left, rowHeight, row % 2 == 0 ? white : Colour{247, 249, 251});
        for (int column = 0; column < 4; ++column) {
            const int cellLeft = left + column * columnWidth;
            if (column > 0)
                canvas.fill(cellLeft, rowTop, 2, rowHeight, {224, 224, 224});
            if (column == 2)
                drawNumber(canvas, cellLeft + 16, rowTop + 14, static_cast<int>(numbers.next(100000)), ink);
            else
                drawText(canvas, numbers, cellLeft + 16, rowTop + 14, cellLeft + columnWidth - 16, ink);
        }
    }
}

// A dialog with five lines of text and two 200 × 60 buttons at its bottom right, a flat framed one
// and a blue gradient one.
void drawDialog(Canvas& canvas, Numbers& numbers, int x, int y, int width, int height)
{
    const int body = drawWindow(canvas, numbers, x, y, width, height);
    for (int line = 0; line < 5; ++line)
        drawText(canvas, numbers, x + 40, body + 40 + line * 40, x + width - 40, ink);
    const int buttonTop = y + height - 96;
    canvas.fill(x + width - 480, buttonTop, 200, 60, {240, 240, 240});
    canvas.frame(x + width - 480, buttonTop, 200, 60, 2, {190, 190, 190});
    drawText(canvas, numbers, x + width - 450, buttonTop + 22, x + width - 300, ink);
    canvas.verticalGradient(x + width - 250, buttonTop, 200, 60, {66, 150, 250}, {20, 106, 220});
    drawText(canvas, numbers, x + width - 220, buttonTop + 22, x + width - 70, white);
}

// The photo: value noise for clouds, hills and grass.

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    // Mixes the lattice coordinates and seed into 32 bits; uint32_t arithmetic wraps modulo 2^32,
    // so the products are well defined.
    std::uint32_t h = x * 0x8da6b343U ^ y * 0xd8163841U ^ seed * 0xcb1ab31fU;
    h ^= h >> 13;
    h *= 0x5bd1e995U;
    h ^= h >> 15;
    return h;
}

double latticeValue(int x, int y, std::uint32_t seed)
{
    // Dividing by 2^32 maps the hash into [0, 1).
    return static_cast<double>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed)) /
           4294967296.0;
}

// Smoothly interpolated noise in [0, 1) with features about one unit apart.
double valueNoise(double x, double y, std::uint32_t seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    // tx and ty are the fractional parts eased by 3t² − 2t³, which makes the slope zero at lattice
    // points so cell borders do not show: t = 0.25 gives 0.15625.
    const double tx = (x - fx) * (x - fx) * (3 - 2 * (x - fx));
    const double ty = (y - fy) * (y - fy) * (3 - 2 * (y - fy));
    // A bilinear blend of the four corner values, so the result stays within their range.
    const double top = latticeValue(ix, iy, seed) * (1 - tx) + latticeValue(ix + 1, iy, seed) * tx;
    const double bottom = latticeValue(ix, iy + 1, seed) * (1 - tx) + latticeValue(ix + 1, iy + 1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Octaves of value noise, each twice as fine and half as strong, starting at features `scale`
// pixels apart.
double fractalNoise(double x, double y, double scale, int octaves, std::uint32_t seed)
{
    double sum = 0;
    double weight = 0.5;
    double total = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        // Each octave uses seed + octave, so the layers are not copies of one another; the first
        // octave has weight 0.5.
        sum += weight * valueNoise(x / scale, y / scale, seed + static_cast<std::uint32_t>(octave));
        total += weight;
        weight /= 2;
        scale /= 2;
    }
    // Dividing by the summed weights keeps the result in [0, 1) for any octave count: three
    // octaves total 0.875.
    return sum / total;
}

double smoothStep(double from, double to, double value)
{
    // Maps `value` from [from, to] to [0, 1], clamped outside, then eases it; the midpoint gives
    // 0.5.
    const double t = std::clamp((value - from) / (to - from), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Colour scaled(Colour colour, double factor)
{
    // Truncates; factors above 1 may pass 255, which Canvas::set clamps.
    return {static_cast<int>(colour.r * factor), static_cast<int>(colour.g * factor),
            static_cast<int>(colour.b * factor)};
}

// `horizon` is this column's horizon in pixels from the top, as photoJPEG computes it.
Colour photoPixel(int x, int y, int width, int height, double horizon)
{
    Colour colour;
    if (y < horizon) {
        // depth goes from 0 at the top to 256 at the horizon, fading the deep blue to a pale one.
        const int depth = static_cast<int>(256.0 * y / horizon);
        const Colour sky = mix({58, 108, 186}, {178, 204, 232}, depth);
        // Stretching y by 2.5 makes clouds wider than tall; noise below 0.48 is clear sky and from
        // 0.75 it is full cloud.
        const double cloud = smoothStep(0.48, 0.75, fractalNoise(x, y * 2.5, 700, 5, 11));
        const double shade = 0.82 + 0.18 * fractalNoise(x, y, 90, 3, 23);
        colour = mix(sky, scaled({246, 246, 248}, shade), static_cast<int>(cloud * 256));
    } else {
        // Nearer ground is greener, darker and coarser in texture; the distance is hazy.
        const double near = (y - horizon) / (height - horizon);
        // The square root greens the ground quickly below the horizon: near = 0.25 already mixes
        // halfway (weight 128).
        const Colour ground = mix({118, 134, 128}, {58, 86, 34}, static_cast<int>(std::sqrt(near) * 256));
        const double patches = fractalNoise(x, y, 420, 3, 31);
        // Leaves and grass: coarser in front, finer in the distance, and blades a few pixels wide.
        const double texture =
            fractalNoise(x, y, 48, 4, 47) * near + fractalNoise(x, y * 1.5, 12, 3, 53) * (1 - near);
        const double blades = valueNoise(x / 2.5, y / 6.0, 59) - 0.5;
        // Brown patches where the coarse noise passes about 0.55, at most 200 of 256 brown. The
        // brightness factor adds texture (stronger nearby), a lift for the distance and the
        // blades, and can exceed 1.
        colour = scaled(mix(ground, {122, 100, 58}, static_cast<int>(smoothStep(0.55, 0.7, patches) * 200)),
                        0.55 + 0.9 * texture * (0.4 + 0.6 * near) + 0.25 * (1 - near) + 0.35 * blades);
    }
    // Vignette, then sensor noise in brightness and a little in colour.
    const double dx = (x - width / 2.0) / width;
    const double dy = (y - height / 2.0) / height;
    // Darkens by 0.6 times the squared distance from the centre in picture-relative units: a
    // corner, at 0.5 and 0.5, keeps 1 − 0.6 × 0.5 = 0.7 of its brightness.
    colour = scaled(colour, 1 - 0.6 * (dx * dx + dy * dy));
    const std::uint32_t noise = hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 97);
    // grain, from the low four bits, is −8 to 7 on every channel; bits 8–9 and 12–13 add −1 to 2
    // more to red and to blue only. The fixed seed gives every run the same grain.
    const int grain = static_cast<int>(noise & 0x0F) - 8;
    return {colour.r + grain + static_cast<int>((noise >> 8) & 3) - 1, colour.g + grain,
            colour.b + grain + static_cast<int>((noise >> 12) & 3) - 1};
}

// The report and its answer.

// A name as the model writes it (composed) and, for some, decomposed as the source holds it: records
// typed where text is stored decomposed.
struct Spelling {
    std::string_view composed;
    std::string_view decomposed;
};

std::string_view inSource(const Spelling& spelling)
{
    // An empty `decomposed` means the source writes the name as composed.
    return spelling.decomposed.empty() ? spelling.composed : spelling.decomposed;
}

constexpr std::array<Spelling, 12> customers = {{
    {"Kari Nordmann", ""},
    {"Bjørn Ødegård", "Bjørn Ødega\u030Ard"},
    {"Åse Kjærstad", "A\u030Ase Kjærstad"},
    {"Amélie Durand", "Ame\u0301lie Durand"},
    {"José Núñez", "Jose\u0301 Nu\u0301n\u0303ez"},
    {"Jürgen Müller", "Ju\u0308rgen Mu\u0308ller"},
    {"山田太郎", ""},
    {"王芳", ""},
    {"Ola Hansen", ""},
    {"François Lefèvre", "Franc\u0327ois Lefe\u0300vre"},
    {"Søren Kierkegaard", ""},
    {"Ingrid Øye", ""},
}};
constexpr std::array<Spelling, 10> cities = {{
    {"Tromsø", ""},
    {"Ålesund", "A\u030Alesund"},
    {"Bodø", ""},
    {"Zürich", "Zu\u0308rich"},
    {"Malmö", "Malmo\u0308"},
    {"東京", ""},
    {"Kraków", "Krako\u0301w"},
    {"Reykjavík", "Reykjavi\u0301k"},
    {"Oslo", ""},
    {"Lyon", ""},
}};
constexpr std::array<std::string_view, 7> notes = {
    "levert i tide",
    "venter på betaling",
    "faktura sendt",
    "ny kunde",
    "配送済み",
    "returnert, skadet emballasje",
    "delvis levert – 3 av 5 kolli, resten kommer i uke 14 sammen med neste ordre",
};
constexpr std::array<std::string_view, 6> sentences = {
    "Tallene under er hentet fra ordresystemet og er ikke revidert.",
    "Leveranser merket «venter på betaling» følges opp av regnskap innen fem virkedager.",
    "Alle beløp er oppgitt i norske kroner eksklusive merverdiavgift.",
    "Kunder i utlandet faktureres i euro; beløpene er omregnet til kurs per 31.03.2024.",
    "Returer registreres når varen er mottatt på lageret i Ålesund.",
    "東京支店の数字は暫定値です。",
};
constexpr std::array<std::string_view, 5> remarks = {
    "purring sendt.",        "kunden ba om ny faktura.",
    "kreditnota utstedt.",   "levert til feil adresse, sendt på nytt.",
    "betalt etter fristen.",
};
constexpr std::array<std::string_view, 4> regions = {"Nord", "Vest", "Sør", "Utland"};
constexpr std::size_t wrapAfter = 40; // notes longer than this continue on the next line

std::string twoDigits(std::uint32_t n)
{
    // Zero-pads to two digits, enough for the days, months and øre it is used for.
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Kroner and øre with a space between thousands: "12 345,50".
std::string amount(std::uint32_t ore)
{
    // 1234550 øre is 12345 kroner, giving "12" + " " + "345" and then ",50". The thousands part is
    // zero-padded to three digits, so 100500 gives "1 005,00". There is one separator only, which
    // suffices since report's amounts stay below 40 000 kroner.
    const std::uint32_t kroner = ore / 100;
    const std::string whole = kroner >= 1000
                                  ? std::to_string(kroner / 1000) + " " +
                                        std::string(3 - std::to_string(kroner % 1000).size(), '0') +
                                        std::to_string(kroner % 1000)
                                  : std::to_string(kroner);
    return whole + "," + twoDigits(ore % 100);
}

std::string normalisedAmount(std::uint32_t ore)
{
    // A plain decimal point and no grouping: 1234550 gives "12345.50".
    return std::to_string(ore / 100) + "." + twoDigits(ore % 100);
}

// The text and spaces up to `width` characters, at least two.
std::string padded(std::string_view text, std::size_t width)
{
    // Widths count graphemes with text::graphemeCount, not bytes, so a decomposed "é" counts as
    // one. With width 20, text of 18 gets two spaces and fits exactly; 19 or more also gets two,
    // pushing the later columns right.
    const std::size_t length = text::graphemeCount(text);
    return std::string(text) + std::string(length + 2 <= width ? width - length : 2, ' ');
}

constexpr std::size_t customerWidth = 20;
constexpr std::size_t cityWidth = 11;
constexpr std::size_t dateWidth = 12;
constexpr std::size_t amountWidth = 12;
// The column where notes begin (55), used to indent the rest of a wrapped note.
constexpr std::size_t noteColumn = customerWidth + cityWidth + dateWidth + amountWidth;

// customer and city point into the static arrays and note views a static string, so a record only
// owns its date.
struct Record {
    const Spelling* customer;
    const Spelling* city;
    std::string date;
    std::uint32_t ore;
    std::string_view note;
};

std::string sourceLine(const Record& record)
{
    const std::string amountText = amount(record.ore);
    // The amount is right-aligned in amountWidth minus its two trailing spaces; size() counts
    // bytes, which equals characters because amount() writes only ASCII. The longest, "39 999,99",
    // gets one leading space.
    std::string line = padded(inSource(*record.customer), customerWidth) +
                       padded(inSource(*record.city), cityWidth) + padded(record.date, dateWidth) +
                       std::string(amountWidth - 2 - amountText.size(), ' ') + amountText + "  ";
    if (record.note.size() <= wrapAfter)
        return line + std::string(record.note) + "\n";
    // Splits at the last space at or before byte 40: the long delivery note breaks after "resten",
    // and the rest goes on the next line indented to noteColumn.
    const std::size_t split = record.note.rfind(' ', wrapAfter);
    return line + std::string(record.note.substr(0, split)) + "\n" + std::string(noteColumn, ' ') +
           std::string(record.note.substr(split + 1)) + "\n";
}

std::string tableHeading()
{
    return padded("Kunde", customerWidth) + padded("By", cityWidth) + padded("Dato", dateWidth) +
           padded("  Beløp (kr)", amountWidth) + "Merknad\n";
}

} // namespace

// Positions and sizes are percentages of the picture, so every size shows the same layout. The
// file list overlaps the editor, the dialog is drawn over both, and the top panel and task bar
// come last and cover any window reaching into them.
Bytes screenshotPNG(int width, int height)
{
    Canvas canvas(width, height);
    Numbers numbers;
    canvas.fill(0, 0, width, height, {46, 52, 64});
    drawEditor(canvas, numbers, width * 2 / 100, height * 5 / 100, width * 60 / 100, height * 88 / 100);
    drawFileList(canvas, numbers, width * 56 / 100, height * 12 / 100, width * 41 / 100, height * 68 / 100);
    drawDialog(canvas, numbers, width * 35 / 100, height * 40 / 100, width * 25 / 100, height * 18 / 100);
    // The desktop's top panel and task bar.
    canvas.verticalGradient(0, 0, width, 48, {67, 76, 94}, {46, 52, 64});
    drawText(canvas, numbers, 24, 16, 600, {216, 222, 233});
    // Drawn 160 pixels from the right edge in the top panel.
    drawNumber(canvas, width - 160, 16, 1432, {216, 222, 233});
    const int taskbarTop = height - 64;
    canvas.verticalGradient(0, taskbarTop, width, 64, {59, 66, 82}, {36, 41, 51});
    for (int icon = 0; icon < 12; ++icon) {
        // Each icon's colour follows from its index, and its frame is that colour at 70 %
        // brightness.
        const Colour colour{60 + 15 * icon, 180 - 9 * icon, 120 + 10 * (icon % 5)};
        canvas.fill(24 + icon * 64, taskbarTop + 12, 40, 40, colour);
        canvas.frame(24 + icon * 64, taskbarTop + 12, 40, 40, 2, scaled(colour, 0.7));
    }
    return canvas.png();
}

Bytes photoJPEG(int width, int height, int quality)
{
    // One horizon per column: about 42 % down the picture, a sine of 1.7 periods across the width,
    // and up to ±4 % of the height in noise.
    std::vector<double> horizon;
    for (int x = 0; x < width; ++x) {
        horizon.push_back(height * (0.42 + 0.05 * std::sin(x * 6.283 * 1.7 / width) +
                                    0.08 * (fractalNoise(x, 0, 600, 4, 5) - 0.5)));
    }
    Canvas canvas(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            canvas.set(x, y, photoPixel(x, y, width, height, horizon[static_cast<std::size_t>(x)]));
    }
    return canvas.jpeg(quality);
}

// The braced initialiser below draws customer, city, day, month, amount and note in that order for
// each row, so the records are the same on every run.
Report report(std::size_t characters, std::size_t rows)
{
    Numbers numbers;
    std::vector<Record> records;
    for (std::size_t row = 0; row < rows; ++row) {
        records.push_back({&numbers.pick(customers), &numbers.pick(cities),
                           twoDigits(numbers.next(28) + 1) + "." + twoDigits(numbers.next(3) + 1) + ".2024",
                           numbers.next(4'000'000), numbers.pick(notes)});
    }

    Report result;
    result.rows = rows;
    result.columns = 5;
    result.source = "Leveranserapport første kvartal 2024\n\n";
    for (std::size_t row = 0; row < rows; ++row) {
        // Every 50 rows start a region heading, a sentence and a repeated table heading; the
        // regions cycle every four blocks, so row 200 is "Nord" again.
        if (row % 50 == 0) {
            result.source += "Region " + std::string(regions[row / 50 % regions.size()]) + "\n" +
                             std::string(numbers.pick(sentences)) + "\n\n" + tableHeading();
        }
        result.source += sourceLine(records[row]);
    }
    // Remarks on single deliveries up to the length asked for.
    result.source += "\nMerknader\n";
    // The table is always written in full; only the remarks are bounded by `characters`.
    std::size_t length = text::graphemeCount(result.source);
    for (std::size_t remark = 0;; ++remark) {
        // rows is the modulus of next, so it must not be zero.
        const Record& record = records[numbers.next(static_cast<std::uint32_t>(rows))];
        // Every third remark is a general sentence instead of one about a delivery.
        const std::string sentence = remark % 3 == 2
                                         ? std::string(numbers.pick(sentences)) + "\n"
                                         : std::string(inSource(*record.customer)) + " (" +
                                               std::string(inSource(*record.city)) + "), levering " +
                                               record.date + ": " + std::string(numbers.pick(remarks)) + "\n";
        const std::size_t sentenceLength = text::graphemeCount(sentence);
        // Stops at the first remark that would not fit rather than trying a shorter one, so the
        // text ends under the limit.
        if (length + sentenceLength > characters)
            break;
        result.source += sentence;
        length += sentenceLength;
    }

    const nlohmann::json columns = {"Kunde", "By", "Dato", "Beløp (kr)", "Merknad"};
    nlohmann::json answerRows = nlohmann::json::array();
    nlohmann::json normalisedRows = nlohmann::json::array();
    for (std::size_t row = 0; row < rows; ++row) {
        const Record& record = records[row];
        // The answer holds the composed spellings where the source has decomposed ones, and each
        // note unwrapped.
        nlohmann::json cells = {record.customer->composed, record.city->composed, record.date,
                                amount(record.ore), record.note};
        answerRows.push_back(cells);
        // Rows 0, 3, 6, … get the "12345.50" form in the normalised answer only; the copy already
        // pushed keeps the source form.
        if (row % 3 == 0)
            cells[3] = normalisedAmount(record.ore);
        normalisedRows.push_back(cells);
    }
    // dump() without indentation gives compact JSON and writes non-ASCII characters as UTF-8
    // rather than escapes.
    result.answer = nlohmann::json{{"columns", columns}, {"rows", answerRows}}.dump();
    result.normalisedAnswer = nlohmann::json{{"columns", columns}, {"rows", normalisedRows}}.dump();
    return result;
}

void require(bool condition, const char* what)
{
    // Aborts rather than throws, so a wrong input ends the run even inside code that catches
    // exceptions.
    if (condition)
        return;
    std::fprintf(stderr, "benchmark input is wrong: %s\n", what);
    std::abort();
}

} // namespace brimla::bench
