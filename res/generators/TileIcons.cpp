// The built-in icon sheets, drawn here at build time:
//   TE_Tiles.png   (256 x 256, 32-bit with alpha): one 16 x 16 icon per tile attribute,
//                  attribute a at ((a mod 16) * 16, (a div 16) * 16).
//   TE_NetGrid.png (224 x 32, 32-bit with alpha): 14 zone colour cells of 16 x 16 at
//                  (v * 16, 0); the numbers 0 to 8 as 16 x 16 cells at (v * 16, 16); the
//                  digits 0 to 9 as 8 x 8 cells at (144 + d * 8, 16).
#include "platform/gfx.h"
#include "res/ResourceGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace tolva::res;

namespace {
using tolva::gfx::Bitmap;

// A 3 x 5 pixel font for the hexadecimal digits; each row is three bits, left bit first.
constexpr std::array<std::array<uint8_t, 5>, 16> kGlyphs = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
}};

struct Rgba {
    int r, g, b, a;
};

// Writes a straight colour as the premultiplied pixel the bitmap holds.
void put(Bitmap& bmp, int x, int y, Rgba c)
{
    uint32_t* row = bmp.row32(y);
    if (!row || x < 0 || x >= bmp.width())
        return;
    auto pre = [&](int v) { return uint32_t((v * c.a + 127) / 255); };
    row[x] = uint32_t(c.a) << 24 | pre(c.r) << 16 | pre(c.g) << 8 | pre(c.b);
}

// A glyph at (x, y), each font pixel drawn scale x scale, with a one-pixel dark outline.
void glyph(Bitmap& bmp, int digit, int x, int y, int scale, Rgba ink)
{
    const auto& g = kGlyphs[size_t(digit) & 15];
    auto on = [&](int gx, int gy) {
        if (gx < 0 || gy < 0 || gx >= 3 * scale || gy >= 5 * scale)
            return false;
        return (g[size_t(gy / scale)] >> (2 - gx / scale) & 1) != 0;
    };
    for (int gy = -1; gy <= 5 * scale; ++gy)
        for (int gx = -1; gx <= 3 * scale; ++gx) {
            if (on(gx, gy)) {
                put(bmp, x + gx, y + gy, ink);
                continue;
            }
            bool near = false;
            for (int oy = -1; oy <= 1 && !near; ++oy)
                for (int ox = -1; ox <= 1 && !near; ++ox)
                    near = on(gx + ox, gy + oy);
            if (near)
                put(bmp, x + gx, y + gy, {0, 0, 0, 255});
        }
}

Rgba hue(double degrees, double saturation, double value, int alpha)
{
    double h = std::fmod(degrees, 360.0) / 60.0;
    double c = value * saturation, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = value - c;
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    return {int((r + m) * 255 + 0.5), int((g + m) * 255 + 0.5), int((b + m) * 255 + 0.5), alpha};
}

// The attributes through which the player cannot pass.
bool solid(int a)
{
    return a == 0x41 || (a >= 0x47 && a <= 0x4F) || (a >= 0x58 && a <= 0x5F) || a == 0x61 || a == 0x63
        || (a >= 0x65 && a <= 0x6F) || (a >= 0x78 && a <= 0x7F);
}

std::vector<uint8_t> encode(Bitmap& bmp)
{
    bmp.setHasAlpha(true);
    auto png = bmp.encodePng();
    return png ? *png : std::vector<uint8_t>{};
}

std::vector<uint8_t> drawTileTypeIcons()
{
    Bitmap bmp(256, 256, 32);
    for (int a = 1; a < 256; ++a) {
        const int ox = (a % 16) * 16, oy = (a / 16) * 16;
        // Each group of 16 attributes has its own hue; solid ones are filled more densely.
        Rgba fill = hue((a >> 4) * 47.0, 0.75, 0.95, solid(a) ? 170 : 96);
        Rgba edge = hue((a >> 4) * 47.0, 0.9, 0.6, 230);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                bool border = x == 0 || y == 0 || x == 15 || y == 15;
                put(bmp, ox + x, oy + y, border ? edge : fill);
            }
        if (solid(a))   // a diagonal hatch marks solid tiles
            for (int i = 1; i < 15; ++i)
                put(bmp, ox + i, oy + 15 - i, edge);
        glyph(bmp, a >> 4, ox + 4, oy + 5, 1, {255, 255, 255, 255});
        glyph(bmp, a & 15, ox + 9, oy + 5, 1, {255, 255, 255, 255});
    }
    return encode(bmp);
}

std::vector<uint8_t> drawNetGridIcons()
{
    Bitmap bmp(224, 32, 32);
    constexpr int kColourCells = 14;
    for (int v = 0; v < kColourCells; ++v) {
        Rgba fill = hue(v * 360.0 / kColourCells, 0.8, 1.0, 140);
        Rgba edge = hue(v * 360.0 / kColourCells, 0.9, 0.7, 220);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                bool border = x == 0 || y == 0 || x == 15 || y == 15;
                put(bmp, v * 16 + x, y, border ? edge : fill);
            }
    }
    for (int v = 0; v <= 8; ++v)   // the numbers 0 to 8, twice the font size
        glyph(bmp, v, v * 16 + 5, 16 + 3, 2, {255, 255, 255, 255});
    for (int d = 0; d <= 9; ++d)   // 8 x 8 digits, drawn two to a zone cell
        glyph(bmp, d, 144 + d * 8 + 2, 16 + 1, 1, {255, 255, 255, 255});
    return encode(bmp);
}

const ResourceRegistration kTileIcons("PNG", "6", &drawTileTypeIcons);
const ResourceRegistration kNetGridIcons("PNG", "7", &drawNetGridIcons);
} // namespace
