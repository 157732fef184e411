/*
 * Draws the gameplay pictures with QImage, writes them as PNG files, then builds the test
 * character's binary file with a SharedBitStream. WriteSampleGameplayFiles drives it all: each
 * sheet function returns a transparent ARGB32 image laid out from the default weapon and bullet
 * tables or from a fixed grid, and writePng or writeFile stores it under <root>/data. A failed
 * write is logged and remembered, but the remaining files are still attempted. The frame
 * rectangles that characterFile records describe the same 16-pixel cells that drawFigure paints,
 * so the pictures and the file must change together.
 */
#include "tools/SampleGameplay.h"

#include "model/CustomPlayer.h"
#include "model/DefaultTables.h"
#include "model/ModConfigResource.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "tools/SamplePictures.h"

#include <QImage>
#include <string_view>

using namespace tolva;
using namespace tolva::model;

namespace tolva::tools {

namespace {
// This is also the cell stride in Normal.png and Mask.png and the rectangle size written by
// characterFile, so changing it moves both.
constexpr int kFrameSize = 16;     // every frame of the test character
constexpr int kItemCount = 42;     // item numbers 0..41
// Fully transparent; each sheet starts filled with it, so anything left undrawn stays see-through.
constexpr QRgb kClear = 0x00000000;

bool writeFile(const std::string& path, std::span<const uint8_t> bytes)
{
    // Creates the parent folders, then writes the bytes; either failure falls through to the
    // message and false, so callers can keep going and combine results with &&.
    if (fs::makeDirectories(fs::parentFolder(path)) && fs::replaceFileAtomically(path, bytes))
        return true;
    console::printf("ERROR: WriteSampleFolder() - Cannot write \"%s\"\r\n", path.c_str());
    return false;
}
// Kept with their alpha: the editors blend these pictures with it.
bool writePng(const std::string& path, const QImage& image) { return writeFile(path, gfx::encodeImagePng(image)); }

void fill(QImage& image, int x, int y, int w, int h, QRgb colour)
{
    // Clips the rectangle to the image on all four sides, so shapes that start at negative
    // positions or reach past an edge draw only their visible part; a width or height of zero or
    // less draws nothing.
    for (int yy = std::max(y, 0); yy < std::min(y + h, image.height()); ++yy)
        for (int xx = std::max(x, 0); xx < std::min(x + w, image.width()); ++xx)
            image.setPixel(xx, yy, colour);
}

// A gun shape in a w x h cell, barrel to the left, or to the right when mirrored.
void drawGun(QImage& image, int left, int top, int w, int h, QRgb colour, bool right)
{
    // The barrel is 3 rows high, just above the middle, and 2 pixels short at each end: for a 24 x
    // 16 cell at (0, 0) it covers x 2..21, rows 6..8.
    const int barrelY = top + h / 2 - 2;
    fill(image, left + 2, barrelY, w - 4, 3, colour);
    // The grip hangs under the end away from the muzzle: 4 pixels wide, from the row below the
    // barrel down h / 2 - 2 rows, which is 3 rows in a 10-high icon.
    const int grip = right ? left + 3 : left + w - 8;
    fill(image, grip, barrelY + 3, 4, h / 2 - 2, colour);
    // The white 2 x 5 muzzle mark reaches one row above and one row below the 3-row barrel at its
    // open end.
    const int muzzle = right ? left + w - 3 : left;
    fill(image, muzzle, barrelY - 1, 2, 5, qRgb(255, 255, 255));
}

QImage weaponSheet()
{
    // 24 pixels a weapon across and two 16-row halves down; each weapon's own arms rectangle
    // places its picture, and fill clips anything outside the sheet.
    QImage image(24 * model::kDefaultWeaponCount, 32, QImage::Format_ARGB32);
    image.fill(kClear);
    // Walks the default weapons until GetDefaultWeapon gives null; colourFor keys the colour on
    // the weapon's name, so a weapon has the same colour here and on the icon sheet.
    for (int n = 0; const QVMOD_WEAPON_STRUCT* w = GetDefaultWeapon(n); ++n) {
        const int width = w->armsRight - w->armsLeft, height = w->armsBottom - w->armsTop;
        const QRgb colour = sample::colourFor(w->name);
        // The right-facing picture lies directly below the left-facing one.
        drawGun(image, w->armsLeft, w->armsTop, width, height, colour, false);
        // The mirrored copy starts at armsBottom, so a weapon whose rectangle spans rows 0..15
        // gets its right-facing picture on rows 16..31.
        drawGun(image, w->armsLeft, w->armsBottom, width, height, colour, true);
    }
    return image;
}

QImage iconSheet()
{
    // One 16 x 16 icon per weapon in a single row; weapon 3, for example, spans x 48..63.
    QImage image(16 * model::kDefaultWeaponCount, 16, QImage::Format_ARGB32);
    image.fill(kClear);
    for (int n = 0; const QVMOD_WEAPON_STRUCT* w = GetDefaultWeapon(n); ++n) {
        fill(image, 16 * n, 0, 16, 16, qRgb(24, 24, 40));
        // The gun takes the top 10 rows; the weapon's index is drawn below it from row 10.
        drawGun(image, 16 * n, 0, 16, 10, sample::colourFor(w->name), false);
        sample::drawNumber(image, 16 * n + 1, 10, n, qRgb(255, 255, 255));
    }
    return image;
}

QImage bulletSheet()
{
    // A first pass finds the furthest right and bottom sprite edges so every bullet fits; the
    // sheet is never smaller than 320 x 240.
    int width = 0, height = 0;
    for (int n = 0; const QVMOD_BULLET_STRUCT* b = GetDefaultBullet(n); ++n) {
        width = std::max(width, b->spriteRight);
        height = std::max(height, b->spriteBottom);
    }
    QImage image(std::max(width, 320), std::max(height, 240), QImage::Format_ARGB32);
    image.fill(kClear);
    for (int n = 0; const QVMOD_BULLET_STRUCT* b = GetDefaultBullet(n); ++n) {
        const int w = b->spriteRight - b->spriteLeft, h = b->spriteBottom - b->spriteTop;
        // A round shot whose centre lies 8 pixels in from the cell's right and bottom.
        const int cx = b->spriteRight - 8, cy = b->spriteBottom - 8;
        const QRgb colour = sample::colourFor(b->name);
        for (int y = b->spriteTop; y < b->spriteTop + h; ++y)
            for (int x = b->spriteLeft; x < b->spriteLeft + w; ++x) {
                const int dx = x - cx, dy = y - cy;
                // Pixels within a squared distance of 20 (about 4.5 pixels) get the bullet's
                // colour, within 4 the white core; the sheet is at least as large as every
                // sprite's right and bottom edge, so only negative positions need the check.
                if (dx * dx + dy * dy <= 20 && x >= 0 && y >= 0)
                    image.setPixel(x, y, dx * dx + dy * dy <= 4 ? qRgb(255, 255, 255) : colour);
            }
    }
    return image;
}

// Items are 32 x 16 cells, 8 to a row, each with its number.
QImage itemSheet()
{
    // 8 columns by 8 rows of 32 x 16 cells; items 1..41 fill rows 0..5, e.g. item 13 lands at
    // (160, 16), and item 0's cell stays empty because the loop starts at 1.
    QImage image(256, 128, QImage::Format_ARGB32);
    image.fill(kClear);
    for (int n = 1; n < kItemCount; ++n) {
        const int x = 32 * (n % 8), y = 16 * (n / 8);
        fill(image, x + 1, y + 1, 30, 14, sample::colourFor("item" + std::to_string(n)));
        sample::drawNumber(image, x + 4, y + 5, n, qRgb(255, 255, 255));
    }
    return image;
}

// The test character: frame i is the 16 x 16 cell (16 i, 0) facing left, and the cell
// below it facing right. Walking frames move the legs; looking up and down move the head.
void drawFigure(QImage& normal, QImage& mask, int frame, bool right)
{
    const int left = kFrameSize * frame, top = right ? kFrameSize : 0;
    // Mirrors x inside the cell for the right-facing copy: x = 4 in frame 2 lands at 32 + 15 - 4 =
    // 43.
    auto px = [&](int x) { return right ? left + kFrameSize - 1 - x : left + x; };
    // Writes without clipping, so every shape drawn through it must stay within x 0..15 and y
    // 0..15 of its cell.
    auto put = [&](QImage& image, int x, int y, int w, int h, QRgb colour) {
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                image.setPixel(px(xx), top + yy, colour);
    };
    const std::string_view id = gAnimFrameInfo[frame].identifier;
    // A name containing LOOK_UP raises the head and eye one row, LOOK_DOWN lowers them one; the
    // body and legs do not move.
    const int headShift = id.find("LOOK_UP") != std::string_view::npos ? -1 : id.find("LOOK_DOWN") != std::string_view::npos ? 1 : 0;
    // Names ending _1 move the front leg one pixel outward and names ending _2 the back leg, which
    // makes the walking steps.
    const bool stepA = id.ends_with("_1"), stepB = id.ends_with("_2");
    put(normal, 5, 1 + headShift, 6, 5, qRgb(240, 200, 160));   // head
    put(normal, 4, 2 + headShift, 1, 1, qRgb(20, 20, 20));      // eye, on the facing side
    put(normal, 4, 6, 8, 6, qRgb(200, 200, 200));               // shirt
    // The mask stays transparent everywhere except the shirt.
    put(mask, 4, 6, 8, 6, qRgb(255, 255, 255));                 // the shirt takes the player's colour
    put(normal, stepA ? 4 : 5, 12, 2, 4, qRgb(60, 60, 140));    // legs
    put(normal, stepB ? 10 : 9, 12, 2, 4, qRgb(60, 60, 140));
}

// Fields come out in the order written: six magic characters, the version, two strings, five
// counts, four settings, the sound slots, two boxes of four 32-bit values, then one record per
// built-in frame and one per face; changing an order or a width changes the file layout.
std::vector<uint8_t> characterFile()
{
    SharedBitStream s;
    // A string_view of a literal leaves out the terminator, so exactly six bytes are written.
    for (char c : std::string_view("QVCHAR"))
        s.WriteInt(static_cast<uint8_t>(c), 8);
    s.WriteInt(model::kCharacterFileVersion, 8);
    auto b32 = [&](int32_t x) { s.WriteInt(static_cast<uint32_t>(x), 32); };
    s.WriteString("Tester", 256);
    s.WriteString("The sample game's test character", 256);
    s.WriteInt(model::kBuiltInFrameCount, 8);
    s.WriteInt(model::kFaceCount, 8);
    s.WriteInt(0, 8);   // custom frames
    s.WriteInt(0, 8);   // custom sounds
    s.WriteInt(0, 8);   // animations
    for (int i = 0; i < 4; ++i)
        b32(0);         // settings A to D
    s.WriteInt(0, 16);  // sound slots: the defaults
    for (int x : {5, 8, 5, 8})
        b32(x);         // box A
    for (int x : {8, 8, 8, 8})
        b32(x);         // box B
    for (int i = 0; i < model::kBuiltInFrameCount; ++i) {
        const AnimFrameInfo& f = gAnimFrameInfo[i];
        s.WriteInt(f.id, 32);
        // Each frame's rectangle is its left-facing cell: frame 3 gives left 48, top 0, right 64,
        // bottom 16.
        for (int v : {kFrameSize * i, 0, kFrameSize * (i + 1), kFrameSize})
            b32(v);
        // The first offset pair is zero; the other two come from the frame's defaults in
        // gAnimFrameInfo.
        for (int v : {0, 0, f.defaultOffsetB.x, f.defaultOffsetB.y, f.defaultOffsetC.x, f.defaultOffsetC.y})
            b32(v);
    }
    for (int i = 0; i < model::kFaceCount; ++i) {
        s.WriteInt(g_FaceInfo[i].id, 32);
        // Face i lies at x = kFaceSize * i on row 0.
        b32(model::kFaceSize * i);
        b32(0);
    }
    // The bytes are copied out of the stream into a vector the caller owns.
    const std::span<const uint8_t> bytes = s.GetBytes();
    return {bytes.begin(), bytes.end()};
}
} // namespace

bool WriteSampleGameplayFiles(const std::string& root)
{
    const std::string data = fs::join(root, "data");
    bool ok = writePng(data + "/Arms.png", weaponSheet());
    // The write comes before && ok, so it still runs after an earlier failure; ok only remembers
    // the failure.
    ok = writePng(data + "/ArmsImage.png", iconSheet()) && ok;
    ok = writePng(data + "/Bullet.png", bulletSheet()) && ok;
    ok = writePng(data + "/ItemImage.png", itemSheet()) && ok;

    // The top row holds the left-facing frames and the bottom row the right-facing ones, one cell
    // per built-in frame.
    QImage normal(kFrameSize * model::kBuiltInFrameCount, 2 * kFrameSize, QImage::Format_ARGB32);
    QImage mask(normal.size(), QImage::Format_ARGB32);
    normal.fill(kClear);
    mask.fill(kClear);
    for (int i = 0; i < model::kBuiltInFrameCount; ++i) {
        drawFigure(normal, mask, i, false);
        drawFigure(normal, mask, i, true);
    }
    const std::string folder = data + "/Players/Tester";
    ok = writePng(folder + "/Normal.png", normal) && ok;
    ok = writePng(folder + "/Mask.png", mask) && ok;
    const std::vector<uint8_t> file = characterFile();
    // The character file is written last; the result is false when any of the seven writes failed.
    return writeFile(folder + "/Player.qvchar", file) && ok;
}

} // namespace tolva::tools
