#pragma once
// Drawing: the stand-in for the GDI bitmaps and blits the editor draws with.
//
// A Bitmap is a picture of 1, 4, 8 (indexed, with a colour table), 16, 24 or 32 bits per
// pixel. Pictures loaded from files keep the depth of their file; off-screen bitmaps are
// made at 32 bits. Every drawing operation below takes its destination first and clips
// both the source rectangle to the source picture and the destination rectangle to the
// destination picture, so no rectangle can reach outside either picture.
//
// Colour values are red + green * 256 + blue * 65536, as the editor's files and settings
// store them.
//
// 32-bit bitmaps hold four bytes per pixel (blue, green, red, alpha) with the colour
// premultiplied by alpha, as a 32-bit device-independent bitmap does. The fourth byte only
// matters to the blends with per-pixel alpha: fills, frames, text and copies of sources
// without alpha leave it 0, so a bitmap filled black is fully transparent to such a blend
// (the map editor fills its tile-type layer black, draws the icons into it and lays the
// layer over the view). Pictures loaded with an alpha channel keep their real alpha.
#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::gfx {

using Color = uint32_t;   // red + green * 256 + blue * 65536

constexpr Color rgb(int red, int green, int blue)
{
    return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
}
constexpr int redOf(Color c) { return int(c & 0xFF); }
constexpr int greenOf(Color c) { return int(c >> 8 & 0xFF); }
constexpr int blueOf(Color c) { return int(c >> 16 & 0xFF); }

// The colour keys the editor uses.
inline constexpr Color kKeyBlack = rgb(0, 0, 0);
inline constexpr Color kKeyNearBlack = rgb(1, 0, 0);

// A rectangle by its top-left corner and size; the right and bottom edges (x + w, y + h)
// are exclusive.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    static constexpr Rect fromEdges(int left, int top, int right, int bottom)
    {
        return {left, top, right - left, bottom - top};
    }
    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    constexpr bool isEmpty() const { return w <= 0 || h <= 0; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Largest picture we decode: 16384 pixels a side and 256 MiB of pixel data, so a hostile
// file cannot make us allocate more. Pictures the editor makes itself may be larger: the
// layer pictures of the largest map (999 x 999 tiles) take just under 1 GiB each.
inline constexpr int kMaxSide = 16384;
inline constexpr int64_t kMaxPixelBytes = 256ll * 1024 * 1024;
inline constexpr int64_t kMaxCreatedPixelBytes = 1024ll * 1024 * 1024;

// What the picture file (PNG or BMP) decodes to: its pixels at 32 bits, the form it is
// painted in, read from its header alone (a tiny file can stand for a huge picture).
// Nothing when the file cannot be read or is neither; the size is not bounded here.
std::optional<int64_t> pictureFileBytes(const std::string& path);
// What decoding the file takes beside what it decodes to, while it decodes: the codec's own
// picture where it is larger than the 32 bits a dot the picture is counted at (a 16-bit PNG
// decodes to 64-bit dots first); 0 for the other forms. Nothing when the file cannot be read.
std::optional<int64_t> pictureDecodeExtraBytes(const std::string& path);

// PNG bytes of a picture drawn with Qt directly (the build-time art generators).
std::vector<uint8_t> encodeImagePng(const QImage& image);

class Bitmap {
public:
    Bitmap() = default;
    // A new picture of the given size and depth (1, 4, 8, 16, 24 or 32), every pixel 0;
    // an indexed picture gets a colour table of 2^bits black entries. A null bitmap when
    // the size is 0 or below, beyond kMaxSide, or the depth is not one of those.
    Bitmap(int width, int height, int bitsPerPixel = 32);

    bool isNull() const { return m_image.isNull(); }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    Rect rect() const { return {0, 0, width(), height()}; }
    // The depth of the picture (of its file, for loaded pictures): 1, 4, 8, 16, 24 or 32.
    int bitsPerPixel() const { return m_bits; }
    bool isIndexed() const { return m_bits <= 8 && !isNull(); }
    // Whether the picture has an alpha channel (32-bit pictures loaded with one, or marked).
    bool hasAlpha() const { return m_alpha; }
    void setHasAlpha(bool alpha);

    // Colour table of an indexed picture (empty for the others), as colour values.
    int colorCount() const;
    std::vector<Color> colorTable() const;
    Color colorTableEntry(int index) const;   // 0 outside the table
    // Replaces entries first .. first + colours.size() - 1 (those inside the table).
    void setColorTable(std::span<const Color> colours, int first = 0);
    void setColorTableEntry(int index, Color colour);

    // Pixel access; outside the picture pixel() gives 0 and the setters do nothing.
    // pixel() is the colour value (for a picture with alpha, the colour without the
    // premultiplication); alpha() its alpha (255 for pictures without alpha).
    Color pixel(int x, int y) const;
    int alpha(int x, int y) const;
    // Colour-table index of an indexed picture's pixel; -1 otherwise.
    int pixelIndex(int x, int y) const;
    void setPixelIndex(int x, int y, int index);
    // Sets a pixel to a colour; an indexed picture takes the first table entry of exactly
    // that colour, else the nearest one. A picture with alpha gets an opaque pixel.
    void setPixel(int x, int y, Color colour);

    // Decoding. The load keeps the previous picture when the data does not decode, or
    // when its pixels at 32 bits would take more than maxPixelBytes.
    bool loadFile(const std::string& path, int64_t maxPixelBytes = kMaxPixelBytes);
    bool loadBytes(std::span<const uint8_t> bytes, int64_t maxPixelBytes = kMaxPixelBytes);
    // PNG of the picture at its own depth (indexed pictures with their colour table,
    // 24-bit as RGB, 32-bit with alpha as RGBA and without alpha as RGB). 16-bit pictures
    // are written as 24-bit. Nothing for a null bitmap.
    std::optional<std::vector<uint8_t>> encodePng() const;
    // Writes encodePng() plus the trailer bytes atomically, the rows compressed into the file
    // one at a time (no whole copy of the picture is made); true only when written.
    bool savePng(const std::string& path, std::span<const uint8_t> trailer = {},
                 bool clearReadOnly = false) const;

    // A new bitmap of the given size and this depth and colour table (and alpha mark),
    // with this picture copied to its top-left corner and the rest 0. Null when the size
    // is 0 or below or too large.
    Bitmap resized(int width, int height) const;

    // The picture to show on screen: a copy of its pixels as opaque RGB32 (alpha 255 in
    // every dot, whatever the fourth byte holds here), so that a window system that blends
    // windows by their alpha shows it as one that ignores alpha does.
    QImage displayImage() const;
    // The same of the dots in r alone (r clipped to the picture; null when nothing is left),
    // for a paint that shows only part of the picture.
    QImage displayImage(Rect r) const;
    // The underlying picture (format: Indexed8 for 1/4/8 bits, RGB16, RGB888 or
    // ARGB32_Premultiplied), for reading.
    const QImage& image() const { return m_image; }

    // Direct row access of a 32-bit bitmap (nullptr otherwise); writing through it is
    // allowed only while no other Bitmap shares the pixels (call detach() first).
    uint32_t* row32(int y);
    const uint32_t* row32(int y) const;
    void detach();
    // A 32-bit bitmap whose dots are those of r in this one: drawing into it draws here (this
    // bitmap is made its own first). Valid while this bitmap is not resized, assigned to or
    // copied; null where this bitmap is not 32-bit or r does not lie inside it.
    Bitmap area(Rect r);

    // The picture as 32-bit rows (0x00RRGGBB for pictures without alpha, premultiplied
    // 0xAARRGGBB with it). Cached for all but 32-bit pictures, so drawing a tile from an
    // indexed tileset converts the picture once, not per call.
    struct Pixels32 {
        const uint32_t* bits = nullptr;
        qsizetype stride = 0;   // in pixels
    };
    Pixels32 pixels32() const;

private:
    void changed();   // drops the cached conversion after a change
    bool adopt(QImage image, int bits, bool alpha);

    QImage m_image;
    int m_bits = 0;
    bool m_alpha = false;
    mutable std::shared_ptr<const std::vector<uint32_t>> m_cache;
};

// Fills a rectangle with a colour.
void fillRect(Bitmap& dst, Rect r, Color colour);
// One-pixel frame along the inside of the rectangle: the right edge at x + w - 1 and
// the bottom edge at y + h - 1 (the rectangle's right and bottom are exclusive).
void frameRect(Bitmap& dst, Rect r, Color colour);
// Inverts every pixel of the rectangle (each of red, green, blue becomes 255 - value).
void invertRect(Bitmap& dst, Rect r);
// Inverts the pixels that lie inside outer but not inside inner.
void invertFrame(Bitmap& dst, Rect outer, Rect inner);

// Opaque copy of the source rectangle to (dx, dy).
void copy(Bitmap& dst, int dx, int dy, const Bitmap& src, Rect srcRect);
// Nearest-neighbour stretch of the source rectangle onto the destination rectangle:
// destination pixel i of a row takes source pixel srcRect.x + i * srcRect.w / dstRect.w.
void stretch(Bitmap& dst, Rect dstRect, const Bitmap& src, Rect srcRect);
// As copy and stretch, leaving the destination alone where the source pixel's colour
// equals the key (compared on red, green and blue, so every colour-table entry of the
// key's colour is transparent).
void copyKeyed(Bitmap& dst, int dx, int dy, const Bitmap& src, Rect srcRect, Color key);
void stretchKeyed(Bitmap& dst, Rect dstRect, const Bitmap& src, Rect srcRect, Color key);
// The colour of colour-table entry 0, the key of transparent indexed pictures.
Color paletteKey(const Bitmap& src);

// Source-over blend of the source rectangle stretched onto the destination rectangle,
// with a constant opacity (0..255). With perPixelAlpha the source's own alpha counts too
// (sources without an alpha byte count as opaque); without it every source pixel is
// taken at the constant opacity. Every channel, the alpha byte included, becomes
// src * o + dst * (1 - srcAlpha * o), rounded.
void blend(Bitmap& dst, Rect dstRect, const Bitmap& src, Rect srcRect, int opacity,
           bool perPixelAlpha);

// A font by face name and size. The face is mapped to an installed substitute (fonts.h).
struct Font {
    std::string face;
    int pixelHeight = 12;   // character height in pixels
    bool bold = false;
    bool italic = false;
    // A size given in tenths of a point, at 96 pixels per inch.
    static Font fromPointTenths(std::string face, int tenths, bool bold = false);
};

// Text (Windows-1252 bytes) with its top-left corner at (x, y), drawn in a colour with a
// transparent background and clipped to the clip rectangle.
void drawText(Bitmap& dst, Rect clip, int x, int y, std::string_view text, const Font& font,
              Color colour);
// Width and height of a line of text in that font.
int textWidth(const Font& font, std::string_view text);
int textHeight(const Font& font);

} // namespace tolva::gfx
