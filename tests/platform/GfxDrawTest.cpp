// Pixel-exact checks of the drawing operations on tiny pictures. Pictures are written and
// compared as rows of letters, one letter per pixel colour.
#include "platform/fonts.h"
#include "platform/gfx.h"
#include "platform/gfx_detail.h"
#include "tests/support/Digest.h"

#include <QFontInfo>
#include <QPainter>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <random>
#include <vector>

using namespace tolva::gfx;

namespace {

const std::map<char, Color> kPalette = {
    {'.', rgb(64, 64, 64)}, {'K', rgb(10, 20, 30)}, {'n', rgb(1, 0, 0)}, {'b', rgb(0, 0, 0)},
    {'r', rgb(255, 0, 0)},  {'w', rgb(255, 255, 255)}, {'i', rgb(191, 191, 191)}, {'g', rgb(0, 255, 0)},
};

char letterOf(Color c)
{
    for (auto& [ch, colour] : kPalette)
        if (colour == c)
            return ch;
    return '?';
}

std::vector<std::string> render(const Bitmap& b)
{
    std::vector<std::string> rows;
    for (int y = 0; y < b.height(); ++y) {
        std::string row;
        for (int x = 0; x < b.width(); ++x)
            row += letterOf(b.pixel(x, y));
        rows.push_back(row);
    }
    return rows;
}

Bitmap background(int w, int h, int bits = 32)
{
    Bitmap b(w, h, bits);
    fillRect(b, b.rect(), kPalette.at('.'));
    return b;
}

// The 4 x 2 source: "Knbr" / "rKKr". As an indexed picture entry 0 and entry 3 are both
// K, so keying on entry 0 also hides the pixels of entry 3.
Bitmap source(int bits)
{
    Bitmap b(4, 2, bits);
    const char* rows[] = {"Knbr", "rKKr"};
    if (b.isIndexed()) {
        std::vector<Color> table = {kPalette.at('K'), kPalette.at('n'), kPalette.at('b'), kPalette.at('K'),
                                    kPalette.at('r')};
        b.setColorTable(table);
        const int indices[2][4] = {{0, 1, 2, 4}, {4, 3, 0, 4}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                b.setPixelIndex(x, y, indices[y][x]);
    } else {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                b.setPixel(x, y, kPalette.at(rows[y][x]));
    }
    return b;
}

enum class Op { Copy, CopyKeyed, Stretch, StretchKeyed };

struct DrawCase {
    const char* name;
    Op op;
    Rect dst;   // for copies only x and y count
    Rect src;
    Color key;
    bool paletteKeyed;   // key is colour-table entry 0 (indexed sources only)
    std::vector<std::string> expect;
};

const std::vector<DrawCase> kDrawCases = {
    {"copy", Op::Copy, {1, 0, 0, 0}, {0, 0, 4, 2}, 0, false, {".Knbr.", ".rKKr.", "......"}},
    {"copy clipped at the destination's top-left", Op::Copy, {-1, 1, 0, 0}, {0, 0, 4, 2}, 0, false,
     {"......", "nbr...", "KKr..."}},
    {"copy clipped at the destination's bottom-right", Op::Copy, {4, 2, 0, 0}, {0, 0, 4, 2}, 0, false,
     {"......", "......", "....Kn"}},
    {"copy of a source rectangle reaching left of the picture", Op::Copy, {0, 0, 0, 0}, {-1, 0, 2, 1}, 0,
     false, {".K....", "......", "......"}},
    {"copy of a source rectangle beyond the picture", Op::Copy, {0, 0, 0, 0}, {4, 0, 2, 2}, 0, false,
     {"......", "......", "......"}},
    {"keyed on black", Op::CopyKeyed, {1, 0, 0, 0}, {0, 0, 4, 2}, kKeyBlack, false,
     {".Kn.r.", ".rKKr.", "......"}},
    {"keyed on (1,0,0)", Op::CopyKeyed, {1, 0, 0, 0}, {0, 0, 4, 2}, kKeyNearBlack, false,
     {".K.br.", ".rKKr.", "......"}},
    {"keyed on colour-table entry 0 (every entry of its colour)", Op::CopyKeyed, {1, 0, 0, 0},
     {0, 0, 4, 2}, 0, true, {"..nbr.", ".r..r.", "......"}},
    {"stretch x2", Op::Stretch, {0, 0, 4, 2}, {0, 0, 2, 1}, 0, false, {"KKnn..", "KKnn..", "......"}},
    {"stretch x3 clipped by the destination", Op::Stretch, {3, 1, 6, 3}, {0, 0, 2, 1}, 0, false,
     {"......", "...KKK", "...KKK"}},
    {"stretch down by 2", Op::Stretch, {0, 0, 2, 1}, {0, 0, 4, 2}, 0, false, {"Kb....", "......", "......"}},
    {"stretch of a source rectangle partly outside the picture", Op::Stretch, {0, 0, 4, 1}, {2, 0, 4, 1},
     0, false, {"br....", "......", "......"}},
    {"stretch from left of the destination", Op::Stretch, {-2, 0, 4, 1}, {0, 0, 2, 1}, 0, false,
     {"nn....", "......", "......"}},
    {"stretch keyed x2", Op::StretchKeyed, {0, 0, 4, 2}, {0, 1, 2, 1}, 0, true,
     {"rr....", "rr....", "......"}},
    {"stretch keyed at 1:1 is the keyed copy", Op::StretchKeyed, {1, 0, 4, 2}, {0, 0, 4, 2}, kKeyBlack,
     false, {".Kn.r.", ".rKKr.", "......"}},
    {"empty rectangles draw nothing", Op::Stretch, {0, 0, 0, 3}, {0, 0, 4, 2}, 0, false,
     {"......", "......", "......"}},
};

void runCase(const DrawCase& c, Bitmap& dst, const Bitmap& src)
{
    Color key = c.paletteKeyed ? paletteKey(src) : c.key;
    switch (c.op) {
    case Op::Copy: copy(dst, c.dst.x, c.dst.y, src, c.src); break;
    case Op::CopyKeyed: copyKeyed(dst, c.dst.x, c.dst.y, src, c.src, key); break;
    case Op::Stretch: stretch(dst, c.dst, src, c.src); break;
    case Op::StretchKeyed: stretchKeyed(dst, c.dst, src, c.src, key); break;
    }
}

} // namespace

TEST(GfxDraw, CopiesAndStretchesEverySourceDepthIntoEveryDestinationDepth)
{
    for (int srcBits : {4, 8, 24, 32}) {
        const Bitmap src = source(srcBits);
        for (int dstBits : {32, 24}) {
            for (const DrawCase& c : kDrawCases) {
                if (c.paletteKeyed && !src.isIndexed())
                    continue;
                Bitmap dst = background(6, 3, dstBits);
                runCase(c, dst, src);
                EXPECT_EQ(render(dst), c.expect)
                    << c.name << " (source " << srcBits << " bits, destination " << dstBits << " bits)";
            }
        }
    }
}

TEST(GfxDraw, IndexedSourceChangesShowInTheNextDraw)
{
    // The converted form of an indexed picture is cached; a change must drop it.
    Bitmap src = source(8);
    Bitmap dst = background(6, 3);
    copy(dst, 0, 0, src, src.rect());
    src.setColorTableEntry(0, kPalette.at('w'));
    src.setPixelIndex(3, 1, 1);
    copy(dst, 0, 0, src, src.rect());
    EXPECT_EQ(render(dst), (std::vector<std::string>{"wnbr..", "rKwn..", "......"}));
}

TEST(GfxDraw, FillFrameAndInvert)
{
    struct Case {
        const char* name;
        void (*draw)(Bitmap&);
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {"fill clipped", [](Bitmap& b) { fillRect(b, {-1, 1, 3, 5}, rgb(255, 0, 0)); },
         {"......", "rr....", "rr....", "rr...."}},
        {"frame: right and bottom edges exclusive", [](Bitmap& b) { frameRect(b, {1, 0, 4, 3}, rgb(255, 0, 0)); },
         {".rrrr.", ".r..r.", ".rrrr.", "......"}},
        {"frame one pixel high", [](Bitmap& b) { frameRect(b, {0, 1, 3, 1}, rgb(255, 0, 0)); },
         {"......", "rrr...", "......", "......"}},
        {"frame of an empty rectangle", [](Bitmap& b) { frameRect(b, {0, 0, 0, 3}, rgb(255, 0, 0)); },
         {"......", "......", "......", "......"}},
        {"invert", [](Bitmap& b) { invertRect(b, {4, 2, 5, 5}); }, {"......", "......", "....ii", "....ii"}},
        {"invert the region between two rectangles",
         [](Bitmap& b) { invertFrame(b, {0, 0, 5, 4}, {1, 1, 3, 2}); },
         {"iiiii.", "i...i.", "i...i.", "iiiii."}},
        {"inverting twice restores", [](Bitmap& b) {
             invertFrame(b, {0, 0, 5, 4}, {1, 1, 3, 2});
             invertFrame(b, {0, 0, 5, 4}, {1, 1, 3, 2});
         },
         {"......", "......", "......", "......"}},
    };
    for (int bits : {32, 24}) {
        for (const Case& c : cases) {
            Bitmap b = background(6, 4, bits);
            c.draw(b);
            EXPECT_EQ(render(b), c.expect) << c.name << " at " << bits << " bits";
        }
    }
}

namespace {
// A 1 x 1 32-bit picture with alpha holding a straight colour.
Bitmap alphaPixel(int r, int g, int b, int a)
{
    Bitmap p(1, 1, 32);
    p.setHasAlpha(true);
    auto pre = [a](int v) { return uint32_t((v * a + 127) / 255); };
    p.row32(0)[0] = uint32_t(a) << 24 | pre(r) << 16 | pre(g) << 8 | pre(b);
    return p;
}
int div255(int v) { return (v + 127) / 255; }
} // namespace

TEST(GfxDraw, BlendsWithConstantOpacityAndPerPixelAlpha)
{
    const Bitmap half = alphaPixel(200, 0, 0, 128);   // premultiplied (100, 0, 0), alpha 128
    Bitmap opaque(1, 1, 8);
    opaque.setColorTableEntry(0, rgb(200, 0, 100));

    struct Case {
        const char* name;
        const Bitmap* src;
        int opacity;
        bool perPixel;
        Color expect;   // over (100, 100, 100)
    };
    const Case cases[] = {
        {"per-pixel alpha", &half, 255, true, rgb(100 + div255(100 * 127), div255(100 * 127), div255(100 * 127))},
        {"per-pixel alpha at half opacity", &half, 128, true,
         rgb(div255(100 * 128) + div255(100 * (255 - div255(128 * 128))), div255(100 * (255 - 64)),
             div255(100 * (255 - 64)))},
        {"constant opacity ignores the source alpha", &half, 128, false,
         rgb(div255(100 * 128) + div255(100 * 127), div255(100 * 127), div255(100 * 127))},
        {"source without alpha counts as opaque", &opaque, 255, true, rgb(200, 0, 100)},
        {"opacity 0 leaves the destination", &opaque, 0, false, rgb(100, 100, 100)},
        {"source without alpha at a constant opacity", &opaque, 128, true,
         rgb(div255(200 * 128) + div255(100 * 127), div255(100 * 127), div255(100 * 128) + div255(100 * 127))},
    };
    for (const Case& c : cases) {
        Bitmap dst(1, 1, 32);
        fillRect(dst, dst.rect(), rgb(100, 100, 100));
        blend(dst, dst.rect(), *c.src, c.src->rect(), c.opacity, c.perPixel);
        EXPECT_EQ(dst.pixel(0, 0), c.expect) << c.name;
    }
}

TEST(GfxDraw, BlackFilledLayerIsTransparentToPerPixelBlend)
{
    // A layer filled black and drawn into with an icon lays only the icon over the view.
    Bitmap layer(2, 1, 32);
    fillRect(layer, layer.rect(), kKeyBlack);
    blend(layer, {1, 0, 1, 1}, alphaPixel(0, 255, 0, 255), {0, 0, 1, 1}, 255, true);
    Bitmap view = background(2, 1);
    blend(view, {0, 0, 2, 1}, layer, {0, 0, 2, 1}, 255, true);
    EXPECT_EQ(render(view), (std::vector<std::string>{".g"}));
}

TEST(GfxDraw, BlendStretchesAndClips)
{
    Bitmap src(2, 1, 24);
    src.setPixel(0, 0, rgb(255, 0, 0));
    src.setPixel(1, 0, rgb(0, 255, 0));
    Bitmap dst = background(5, 2);
    blend(dst, {1, 0, 8, 4}, src, src.rect(), 255, false);
    EXPECT_EQ(render(dst), (std::vector<std::string>{".rrrr", ".rrrr"}));
}

TEST(GfxDraw, TextIsClippedAndLeavesTheBackground)
{
    Bitmap dst(60, 20, 32);
    fillRect(dst, dst.rect(), kKeyBlack);
    drawText(dst, {0, 0, 20, 20}, 1, 1, "WWWWWW", Font{"Arial", 14}, rgb(255, 255, 255));
    int white = 0;
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
            Color c = dst.pixel(x, y);
            ASSERT_TRUE(c == rgb(255, 255, 255) || c == 0) << "smoothed pixel at " << x << "," << y;
            if (c) {
                ++white;
                EXPECT_LT(x, 20) << "text outside its clip";
            }
        }
    EXPECT_GT(white, 20);
    EXPECT_GT(textWidth(Font{"Arial", 14}, "WWWWWW"), 40);
}

// Qt's ink rectangle of a text of tabs is empty and lies 100,000 dots away; the text's
// mask is still no larger than what it shows, and a tab is blank space up to the next tab
// stop, as the widths the editor lays out with say.
TEST(GfxDraw, TabsDrawAsBlankSpaceWithAMaskOfTheTextsSize)
{
    const Font font{"Arial Narrow", 11};
    struct Case {
        const char* text;
        bool ink;
    } cases[] = {{"\t", false}, {"\t\t", false}, {"\t\t\t\t\t\t\t\t", false}, {"#X\t", true}, {"a\tb", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        detail::resetLargestTextInk();
        Bitmap dst(1400, 40, 32);
        fillRect(dst, dst.rect(), kKeyBlack);
        drawText(dst, dst.rect(), 10, 10, c.text, font, rgb(255, 255, 255));
        const int width = textWidth(font, c.text);
        EXPECT_GE(width, 40);   // the tab has its stop's width
        // A mask of the advance and the font's height, with a margin: a few thousand dots.
        EXPECT_LE(detail::largestTextInkDots(), int64_t(width + 8 * font.pixelHeight) * 8 * font.pixelHeight);
        int drawn = 0, rightmost = -1;
        for (int y = 0; y < dst.height(); ++y)
            for (int x = 0; x < dst.width(); ++x)
                if (dst.pixel(x, y) != 0) {
                    ++drawn;
                    rightmost = std::max(rightmost, x);
                }
        EXPECT_EQ(drawn > 0, c.ink);
        EXPECT_LT(rightmost, 10 + width + font.pixelHeight);
    }
    // "b" after a tab stands where the widths put it: past the tab stop.
    Bitmap dst(300, 40, 32);
    fillRect(dst, dst.rect(), kKeyBlack);
    drawText(dst, dst.rect(), 0, 10, "a\tb", font, rgb(255, 255, 255));
    const int bAt = textWidth(font, "a\t");
    int beyond = 0;
    for (int y = 0; y < dst.height(); ++y)
        for (int x = bAt; x < dst.width(); ++x)
            beyond += dst.pixel(x, y) != 0;
    EXPECT_GT(beyond, 0);
    EXPECT_GT(bAt, textWidth(font, "a") + 20);
}

// Text in the fonts and sizes the editors use, at places partly outside its clip and the
// picture, cut by clips on every side, the same text again at other places, over a noisy
// picture: pinned to the digest of text drawn right, however the ink is made.
TEST(GfxDraw, TextKeepsItsDotsWhereverItIsPlacedAndCut)
{
    std::mt19937 rng(11);
    Bitmap dst(120, 60, 32);
    dst.detach();
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x)
            dst.row32(y)[x] = rng();
    const Font fonts[] = {Font{"Arial Narrow", 5}, Font{"Arial Narrow", 11}, Font{"Arial Narrow", 16},
                          Font{"Arial", 14, true}, Font{"Courier New", 12, false, true}};
    const char* texts[] = {"Ab", "Crab", "WWWWWW", "gjpqy|", "caf\xE9 \xC5l"};
    const Rect clips[] = {{0, 0, 120, 60}, {10, 5, 30, 12}, {-5, -5, 40, 40}, {50, 30, 200, 200}, {20, 20, 3, 3}};
    const int places[][2] = {{1, 1}, {-7, 2}, {12, -6}, {100, 50}, {25, 22}, {55, 33}};
    uint64_t h = 0xCBF29CE484222325ull;
    int n = 0;
    for (const Font& f : fonts)
        for (const char* t : texts)
            for (const Rect& clip : clips) {
                const auto& at = places[n++ % std::size(places)];
                drawText(dst, clip, at[0], at[1], t, f, rgb(n * 37 & 255, n * 91 & 255, n * 13 & 255));
            }
    for (int y = 0; y < dst.height(); ++y)
        h = digestBytes(dst.row32(y), size_t(dst.width()) * 4, h);
    EXPECT_EQ(digestHex(h), "bc3320047969a8a8");
}

TEST(GfxDraw, TextUsesNarrowWhenAsked)
{
    EXPECT_LT(textWidth(Font{"Arial Narrow", 20}, "MMMMMMMM"), textWidth(Font{"Arial", 20}, "MMMMMMMM"));
    EXPECT_EQ(Font::fromPointTenths("Arial Narrow", 40).pixelHeight, 5);   // 4 points at 96 dpi
    EXPECT_EQ(Font::fromPointTenths("Arial Narrow", 120).pixelHeight, 16);
}

TEST(GfxFonts, FacesMapToInstalledSubstitutes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Arial Narrow", "Liberation Sans Narrow"}, {"arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},         {"Tahoma", "DejaVu Sans"},
        {"", "DejaVu Sans"},
    };
    for (auto [face, family] : cases) {
        EXPECT_EQ(tolva::fonts::substituteFamily(face).toStdString(), family) << face;
        EXPECT_EQ(QFontInfo(tolva::fonts::makeFont(face, 12)).family().toStdString(), family)
            << face << " is not installed as expected";
    }
}

TEST(GfxBitmap, PixelAccess)
{
    Bitmap indexed(2, 1, 4);
    EXPECT_EQ(indexed.colorCount(), 16);
    std::vector<Color> table = {rgb(0, 0, 0), rgb(200, 0, 0), rgb(10, 10, 10), rgb(200, 0, 0)};
    indexed.setColorTable(table);
    indexed.setPixel(0, 0, rgb(200, 0, 0));   // exact: the first of two equal entries
    indexed.setPixel(1, 0, rgb(12, 9, 11));   // nearest
    EXPECT_EQ(indexed.pixelIndex(0, 0), 1);
    EXPECT_EQ(indexed.pixelIndex(1, 0), 2);
    indexed.setPixelIndex(1, 0, 16);   // outside the table: ignored
    EXPECT_EQ(indexed.pixelIndex(1, 0), 2);
    EXPECT_EQ(indexed.pixel(5, 0), 0u);
    EXPECT_EQ(indexed.pixelIndex(-1, 0), -1);
    EXPECT_EQ(indexed.colorTableEntry(99), 0u);

    Bitmap withAlpha = alphaPixel(200, 100, 50, 255);
    EXPECT_EQ(withAlpha.pixel(0, 0), rgb(200, 100, 50));
    EXPECT_EQ(withAlpha.alpha(0, 0), 255);
    withAlpha.setPixel(0, 0, rgb(1, 2, 3));
    EXPECT_EQ(withAlpha.alpha(0, 0), 255);
    EXPECT_EQ(withAlpha.pixel(0, 0), rgb(1, 2, 3));

    for (int bits : {16, 24, 32}) {
        Bitmap b(1, 1, bits);
        EXPECT_EQ(b.bitsPerPixel(), bits);
        b.setPixel(0, 0, rgb(255, 0, 255));   // representable at 16 bits too
        EXPECT_EQ(b.pixel(0, 0), rgb(255, 0, 255)) << bits;
    }
}

TEST(GfxBitmap, RefusesBadSizes)
{
    for (auto [w, h, bits] : {std::tuple{0, 5, 32}, {5, -1, 8}, {kMaxSide + 1, 1, 32}, {5, 5, 7}, {kMaxSide, kMaxSide + 1, 8}})
        EXPECT_TRUE(Bitmap(w, h, bits).isNull()) << w << "x" << h << " at " << bits;
    EXPECT_TRUE(Bitmap(4, 4, 8).resized(0, 4).isNull());
}

TEST(GfxBitmap, ResizedKeepsDepthTableAndTopLeft)
{
    Bitmap src = source(8);
    Bitmap big = src.resized(5, 3);
    EXPECT_EQ(big.bitsPerPixel(), 8);
    EXPECT_EQ(big.colorTable(), src.colorTable());
    EXPECT_EQ(big.pixelIndex(3, 1), 4);
    EXPECT_EQ(big.pixelIndex(4, 2), 0);
    Bitmap small = src.resized(2, 1);
    EXPECT_EQ(small.width(), 2);
    EXPECT_EQ(small.pixelIndex(1, 0), 1);
}

TEST(GfxBitmap, DisplayImageShowsThePixels)
{
    Bitmap b = background(3, 2);
    b.setPixel(2, 1, rgb(255, 0, 0));
    QImage shown = b.displayImage();
    EXPECT_EQ(shown.pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(64, 64, 64));
    QImage fromIndexed = source(4).displayImage();
    EXPECT_EQ(fromIndexed.pixel(3, 0), qRgb(255, 0, 0));
}

// A window whose buffer keeps alpha (as a Wayland compositor gets it) shows every dot of a
// shown picture opaque: fills and copies leave the bitmap's fourth byte 0, which must not
// reach the window as "transparent", whatever the picture's depth or alpha.
TEST(GfxBitmap, DisplayImageIsOpaqueOnAWindowThatKeepsAlpha)
{
    Bitmap withAlpha(3, 2, 32);
    withAlpha.setHasAlpha(true);
    fillRect(withAlpha, withAlpha.rect(), rgb(10, 20, 30));   // alpha 0: a fill writes none
    const struct {
        const char* which;
        Bitmap picture;
    } cases[] = {{"32-bit fill", background(3, 2)},
                 {"24-bit", background(3, 2, 24)},
                 {"16-bit", background(3, 2, 16)},
                 {"indexed", source(8)},
                 {"with alpha", withAlpha}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        QImage window(c.picture.width(), c.picture.height(), QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::transparent);
        {
            QPainter painter(&window);
            painter.drawImage(0, 0, c.picture.displayImage());
        }
        for (int y = 0; y < window.height(); ++y)
            for (int x = 0; x < window.width(); ++x) {
                ASSERT_EQ(qAlpha(window.pixel(x, y)), 255) << x << "," << y;
                const Color want = c.picture.hasAlpha() ? rgb(10, 20, 30) : c.picture.pixel(x, y);
                // A dot of alpha 0 shows its colour bytes as they stand, as an X server shows them.
                ASSERT_EQ(rgb(qRed(window.pixel(x, y)), qGreen(window.pixel(x, y)), qBlue(window.pixel(x, y))), want)
                    << x << "," << y;
            }
    }
    // Two shown at once are two pictures.
    const Bitmap a = background(3, 2), b = source(32);
    const QImage shownA = a.displayImage(), shownB = b.resized(3, 2).displayImage();
    EXPECT_EQ(shownA.pixel(0, 0), qRgb(64, 64, 64));
    EXPECT_NE(shownB.pixel(0, 0), shownA.pixel(0, 0));
}

// Blends of every width up to a few vector steps and their tails, partly transparent
// sources of every alpha, every opacity kind, one to one and stretched, pinned to the
// digest of a blend known to be right: however the rows are worked, the pixels stay these.
TEST(GfxDraw, BlendsOfEveryWidthKeepTheirPixels)
{
    std::mt19937 rng(3);
    // Raw pixels: transparent, opaque, partly transparent and some that are not really
    // premultiplied (colour above alpha), which the saturating sums must handle.
    auto randomPicture = [&](int w, int h, bool alpha) {
        Bitmap b(w, h, 32);
        b.setHasAlpha(alpha);
        b.detach();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t r = rng();
                b.row32(y)[x] = (r & 3) == 0 ? 0u : (r & 3) == 1 ? (r | 0xFF000000u) : r;
            }
        return b;
    };
    uint64_t h = 0xCBF29CE484222325ull;
    for (int w = 1; w <= 19; ++w)
        for (int opacity : {255, 200, 128, 1, 0})
            for (bool perPixel : {true, false}) {
                Bitmap dst = randomPicture(24, 6, false);
                const Bitmap src = randomPicture(w, 5, true);
                tolva::gfx::blend(dst, {2, 1, w, 5}, src, {0, 0, w, 5}, opacity, perPixel);
                tolva::gfx::blend(dst, {1, 0, w + 3, 6}, src, {0, 0, w, 5}, opacity, perPixel);
                for (int y = 0; y < dst.height(); ++y)
                    h = digestBytes(dst.row32(y), size_t(dst.width()) * 4, h);
            }
    EXPECT_EQ(digestHex(h), "986de4e74b11c1ac");
}

// An area of a 32-bit bitmap draws into that bitmap's own dots, at the area's place, and
// nowhere else; a bitmap sharing the pixels before keeps its own.
TEST(GfxArea, DrawingIntoAnAreaDrawsIntoTheBitmapAtItsPlace)
{
    Bitmap b(20, 10, 32);
    fillRect(b, b.rect(), rgb(1, 2, 3));
    const Bitmap before = b;
    Bitmap a = b.area({4, 3, 6, 5});
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.width(), 6);
    EXPECT_EQ(a.height(), 5);
    fillRect(a, {-2, -2, 4, 4}, rgb(200, 0, 0));
    a.row32(4)[5] = 0x00ABCDEF;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool filled = x >= 4 && x < 6 && y >= 3 && y < 5;
            const Color want = filled ? rgb(200, 0, 0) : (x == 9 && y == 7) ? rgb(0xAB, 0xCD, 0xEF) : rgb(1, 2, 3);
            EXPECT_EQ(b.pixel(x, y), want) << x << "," << y;
            EXPECT_EQ(before.pixel(x, y), rgb(1, 2, 3)) << x << "," << y;
        }
    EXPECT_TRUE(b.area({15, 0, 6, 5}).isNull());
    EXPECT_TRUE(b.area({-1, 0, 6, 5}).isNull());
    EXPECT_TRUE(Bitmap(8, 8, 8).area({0, 0, 2, 2}).isNull());
}
