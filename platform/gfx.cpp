#include "platform/gfx.h"

#include "platform/fonts.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace tolva::gfx {

namespace {

// ---- colour forms -----------------------------------------------------------------------
// Colour values are 0x00BBGGRR; 32-bit pixels are 0xAARRGGBB.

constexpr uint32_t rawFromColor(Color c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
constexpr Color colorFromRaw(uint32_t p)
{
    return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}
constexpr uint32_t rgbMask = 0x00FFFFFF;

int bytesPerPixelOf(QImage::Format f)
{
    switch (f) {
    case QImage::Format_Indexed8: return 1;
    case QImage::Format_RGB16: return 2;
    case QImage::Format_RGB888: return 3;
    default: return 4;
    }
}

QImage::Format storageFormat(int bits)
{
    switch (bits) {
    case 1: case 4: case 8: return QImage::Format_Indexed8;
    case 16: return QImage::Format_RGB16;
    case 24: return QImage::Format_RGB888;
    case 32: return QImage::Format_ARGB32_Premultiplied;
    default: return QImage::Format_Invalid;
    }
}

bool sizeAllowed(int w, int h, int bits, int64_t maxBytes = kMaxPixelBytes)
{
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    return int64_t(w) * h * bytesPerPixelOf(storageFormat(bits)) <= maxBytes;
}

// Exact round(x * a / 255) on each byte of a pixel.
inline uint32_t mulBytes(uint32_t p, uint32_t a)
{
    uint32_t rb = (p & 0x00FF00FF) * a + 0x00800080;
    rb = ((rb + (rb >> 8 & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t ag = (p >> 8 & 0x00FF00FF) * a + 0x00800080;
    ag = (ag + (ag >> 8 & 0x00FF00FF)) & 0xFF00FF00;
    return rb | ag;
}

// Byte-wise saturating sum (premultiplied pixels that are not really premultiplied, such
// as a filled pixel with alpha 0, would otherwise carry into the next byte).
inline uint32_t addBytesSat(uint32_t a, uint32_t b)
{
    uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF);
    rb |= 0x01000100 - (rb >> 8 & 0x00010001);
    uint32_t ag = (a >> 8 & 0x00FF00FF) + (b >> 8 & 0x00FF00FF);
    ag |= 0x01000100 - (ag >> 8 & 0x00010001);
    return (rb & 0x00FF00FF) | (ag & 0x00FF00FF) << 8;
}

// ---- file headers -----------------------------------------------------------------------

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool isPng(std::span<const uint8_t> b)
{
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

// Walks the chunks of a PNG: true when every chunk lies inside the data up to IEND, so a
// cut file is refused even where the decoder would hand back a partial picture.
// Gives the IHDR bit depth and colour type and the palette size.
struct PngInfo {
    int bitDepth = 0, colourType = -1, paletteSize = 0;
};
std::optional<PngInfo> walkPng(std::span<const uint8_t> b)
{
    PngInfo info;
    size_t pos = 8;
    bool sawHeader = false;
    while (pos + 12 <= b.size()) {
        uint64_t len = be32(b.data() + pos);
        const uint8_t* type = b.data() + pos + 4;
        if (len > b.size() - pos - 12)
            return std::nullopt;
        const uint8_t* data = type + 4;
        if (std::memcmp(type, "IHDR", 4) == 0 && len >= 13) {
            info.bitDepth = data[8];
            info.colourType = data[9];
            sawHeader = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            info.paletteSize = int(len / 3);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (!sawHeader)
                return std::nullopt;
            return info;
        }
        pos += 12 + len;
    }
    return std::nullopt;
}

int bmpBits(std::span<const uint8_t> b)
{
    if (b.size() < 30 || b[0] != 'B' || b[1] != 'M')
        return 0;
    uint32_t headerSize = b[14] | b[15] << 8 | b[16] << 16 | uint32_t(b[17]) << 24;
    size_t at = headerSize == 12 ? 24 : 28;
    return b[at] | b[at + 1] << 8;
}

int bitsForIndexed(int colours)
{
    return colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
}

// A grey ramp of n entries as a colour table.
QList<QRgb> greyRamp(int n)
{
    QList<QRgb> t(n);
    for (int i = 0; i < n; ++i) {
        int g = n > 1 ? i * 255 / (n - 1) : 0;
        t[i] = qRgb(g, g, g);
    }
    return t;
}

// Qt hands back a picture whose palette is a grey ramp (and a grey PNG) as a grayscale
// image; the editor keeps such pictures indexed with their colour table.
QImage indexedFromGrey(const QImage& grey, int entries)
{
    QImage g8 = grey.format() == QImage::Format_Grayscale8 ? grey
                                                           : grey.convertToFormat(QImage::Format_Grayscale8);
    QImage out(g8.size(), QImage::Format_Indexed8);
    if (out.isNull())
        return out;
    out.setColorTable(greyRamp(entries));
    std::array<uint8_t, 256> indexOf{};
    for (int v = 0; v < 256; ++v)
        indexOf[v] = uint8_t(entries > 1 ? (v * (entries - 1) + 127) / 255 : 0);
    for (int y = 0; y < g8.height(); ++y) {
        const uint8_t* s = g8.constScanLine(y);
        uint8_t* d = out.scanLine(y);
        for (int x = 0; x < g8.width(); ++x)
            d[x] = indexOf[s[x]];
    }
    return out;
}

// ---- PNG writer --------------------------------------------------------------------------
// Written by hand so that every depth keeps its own form (4-bit stays 4-bit, a grey
// palette stays a palette).

const std::array<uint32_t, 256>& crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void putBe32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t len)
{
    putBe32(out, uint32_t(len));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (len)
        out.insert(out.end(), data, data + len);
    uint32_t c = 0xFFFFFFFFu;
    const auto& t = crcTable();
    for (size_t i = start; i < out.size(); ++i)
        c = t[(c ^ out[i]) & 0xFF] ^ (c >> 8);
    putBe32(out, c ^ 0xFFFFFFFFu);
}

// ---- destination access ------------------------------------------------------------------
// Every operation works on 32-bit rows. A destination of another depth is worked on
// through a 32-bit copy of the touched area, written back afterwards.

class DstAccess {
public:
    DstAccess(Bitmap& dst, Rect area) : m_dst(dst), m_area(area)
    {
        if (dst.bitsPerPixel() == 32) {
            m_base = dst.row32(0);
            m_stride = dst.image().bytesPerLine() / 4;
            m_x0 = 0;
            m_y0 = 0;
        } else {
            m_temp = Bitmap(area.w, area.h, 32);
            Bitmap::Pixels32 src = dst.pixels32();
            for (int y = 0; y < area.h; ++y)
                std::memcpy(m_temp.row32(y), src.bits + (area.y + y) * src.stride + area.x,
                            size_t(area.w) * 4);
            m_base = m_temp.row32(0);
            m_stride = m_temp.image().bytesPerLine() / 4;
            m_x0 = area.x;
            m_y0 = area.y;
        }
    }
    ~DstAccess()
    {
        if (m_temp.isNull())
            return;
        for (int y = 0; y < m_area.h; ++y) {
            const uint32_t* row = m_temp.row32(y);
            for (int x = 0; x < m_area.w; ++x)
                m_dst.setPixel(m_area.x + x, m_area.y + y, colorFromRaw(row[x]));
        }
    }
    DstAccess(const DstAccess&) = delete;
    DstAccess& operator=(const DstAccess&) = delete;

    uint32_t* at(int x, int y) { return m_base + qsizetype(y - m_y0) * m_stride + (x - m_x0); }

private:
    Bitmap& m_dst;
    Rect m_area;
    Bitmap m_temp;
    uint32_t* m_base = nullptr;
    qsizetype m_stride = 0;
    int m_x0 = 0, m_y0 = 0;
};

Rect intersect(Rect a, Rect b)
{
    if (a.isEmpty() || b.isEmpty())
        return {};
    int64_t l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    int64_t r = std::min(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
    int64_t bo = std::min(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
    if (r <= l || bo <= t)
        return {};
    return {int(l), int(t), int(r - l), int(bo - t)};
}

// A 1:1 block after clipping to both pictures: source (sx, sy), destination (dx, dy).
struct Block {
    int sx, sy, dx, dy, w, h;
};
std::optional<Block> clipBlock(const Bitmap& dst, int dx, int dy, const Bitmap& src, Rect sr)
{
    if (dst.isNull() || src.isNull() || sr.isEmpty())
        return std::nullopt;
    int64_t sx = sr.x, sy = sr.y, w = sr.w, h = sr.h, x = dx, y = dy;
    if (sx < 0) { x -= sx; w += sx; sx = 0; }
    if (sy < 0) { y -= sy; h += sy; sy = 0; }
    if (x < 0) { sx -= x; w += x; x = 0; }
    if (y < 0) { sy -= y; h += y; y = 0; }
    w = std::min({w, int64_t(src.width()) - sx, int64_t(dst.width()) - x});
    h = std::min({h, int64_t(src.height()) - sy, int64_t(dst.height()) - y});
    if (w <= 0 || h <= 0)
        return std::nullopt;
    return Block{int(sx), int(sy), int(x), int(y), int(w), int(h)};
}

// A stretched block: the destination pixels [d0, d1) of each axis whose nearest source
// pixel lies inside the source picture, and the source pixel of each.
struct AxisMap {
    int d0 = 0, d1 = 0;
    std::vector<int> src;   // src[i] for destination pixel d0 + i
};
bool mapAxis(int dPos, int dLen, int dLimit, int sPos, int sLen, int sLimit, AxisMap& m)
{
    if (dLen <= 0 || sLen <= 0)
        return false;
    const int64_t lo = std::max<int64_t>(dPos, 0), hi = std::min<int64_t>(int64_t(dPos) + dLen, dLimit);
    m.d0 = 0;
    m.d1 = 0;
    if (lo >= hi)
        return false;
    // s = sPos + (d - dPos) * sLen / dLen, stepped without a division per pixel.
    const int64_t first = (lo - dPos) * int64_t(sLen);
    int64_t q = sPos + first / dLen, r = first % dLen;
    const int64_t qStep = sLen / dLen, rStep = sLen % dLen;
    bool started = false;
    m.src.resize(size_t(hi - lo));
    int* out = m.src.data();
    size_t count = 0;
    for (int64_t d = lo; d < hi; ++d) {
        if (q >= 0 && q < sLimit) {
            if (!started) {
                m.d0 = int(d);
                started = true;
            }
            out[count++] = int(q);
            m.d1 = int(d) + 1;
        } else if (started) {
            break;   // the mapping is monotonic: nothing further lies inside
        }
        q += qStep;
        r += rStep;
        if (r >= dLen) {
            r -= dLen;
            ++q;
        }
    }
    m.src.resize(count);
    return started;
}

struct StretchPlan {
    AxisMap x, y;
};
bool planStretch(const Bitmap& dst, Rect dr, const Bitmap& src, Rect sr, StretchPlan& p)
{
    if (dst.isNull() || src.isNull())
        return false;
    return mapAxis(dr.x, dr.w, dst.width(), sr.x, sr.w, src.width(), p.x)
        && mapAxis(dr.y, dr.h, dst.height(), sr.y, sr.h, src.height(), p.y);
}

StretchPlan& scratchPlan()
{
    thread_local StretchPlan plan;
    return plan;
}

bool isOneToOne(Rect dr, Rect sr) { return dr.w == sr.w && dr.h == sr.h; }

} // namespace

// ---- Bitmap --------------------------------------------------------------------------------

Bitmap::Bitmap(int width, int height, int bitsPerPixel)
{
    QImage::Format f = storageFormat(bitsPerPixel);
    if (f == QImage::Format_Invalid || !sizeAllowed(width, height, bitsPerPixel, kMaxCreatedPixelBytes))
        return;
    QImage img(width, height, f);
    if (img.isNull())
        return;
    if (f == QImage::Format_Indexed8)
        img.setColorTable(QList<QRgb>(1 << bitsPerPixel, qRgb(0, 0, 0)));
    img.fill(0);
    m_image = std::move(img);
    m_bits = bitsPerPixel;
}

void Bitmap::changed() { m_cache.reset(); }

void Bitmap::setHasAlpha(bool alpha)
{
    m_alpha = alpha && m_bits == 32;
}

void Bitmap::detach()
{
    if (!m_image.isNull())
        m_image.detach();
}

uint32_t* Bitmap::row32(int y)
{
    if (m_bits != 32 || y < 0 || y >= height())
        return nullptr;
    changed();
    return reinterpret_cast<uint32_t*>(m_image.scanLine(y));
}

const uint32_t* Bitmap::row32(int y) const
{
    if (m_bits != 32 || y < 0 || y >= height())
        return nullptr;
    return reinterpret_cast<const uint32_t*>(m_image.constScanLine(y));
}

int Bitmap::colorCount() const { return isIndexed() ? int(m_image.colorCount()) : 0; }

std::vector<Color> Bitmap::colorTable() const
{
    std::vector<Color> out;
    if (!isIndexed())
        return out;
    for (QRgb c : m_image.colorTable())
        out.push_back(rgb(qRed(c), qGreen(c), qBlue(c)));
    return out;
}

Color Bitmap::colorTableEntry(int index) const
{
    if (!isIndexed() || index < 0 || index >= m_image.colorCount())
        return 0;
    QRgb c = m_image.color(index);
    return rgb(qRed(c), qGreen(c), qBlue(c));
}

void Bitmap::setColorTable(std::span<const Color> colours, int first)
{
    if (!isIndexed())
        return;
    for (size_t i = 0; i < colours.size(); ++i) {
        int64_t at = int64_t(first) + int64_t(i);
        if (at < 0 || at >= m_image.colorCount())
            continue;
        Color c = colours[i];
        m_image.setColor(int(at), qRgb(redOf(c), greenOf(c), blueOf(c)));
    }
    changed();
}

void Bitmap::setColorTableEntry(int index, Color colour) { setColorTable(std::span(&colour, 1), index); }

Color Bitmap::pixel(int x, int y) const
{
    if (isNull() || x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    switch (m_bits) {
    case 32: {
        uint32_t p = row32(y)[x];
        if (m_alpha) {
            int a = int(p >> 24);
            if (a == 0)
                return 0;
            if (a < 255) {
                auto un = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
                p = un(p >> 16 & 0xFF) << 16 | un(p >> 8 & 0xFF) << 8 | un(p & 0xFF);
            }
        }
        return colorFromRaw(p);
    }
    case 1: case 4: case 8:
        return colorTableEntry(m_image.constScanLine(y)[x]);
    default: {
        QRgb c = m_image.pixel(x, y);
        return rgb(qRed(c), qGreen(c), qBlue(c));
    }
    }
}

int Bitmap::alpha(int x, int y) const
{
    if (isNull() || x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    if (m_bits == 32 && m_alpha)
        return int(row32(y)[x] >> 24);
    return 255;
}

int Bitmap::pixelIndex(int x, int y) const
{
    if (!isIndexed() || x < 0 || y < 0 || x >= width() || y >= height())
        return -1;
    return m_image.constScanLine(y)[x];
}

void Bitmap::setPixelIndex(int x, int y, int index)
{
    if (!isIndexed() || x < 0 || y < 0 || x >= width() || y >= height())
        return;
    if (index < 0 || index >= m_image.colorCount())
        return;
    m_image.scanLine(y)[x] = uint8_t(index);
    changed();
}

void Bitmap::setPixel(int x, int y, Color colour)
{
    if (isNull() || x < 0 || y < 0 || x >= width() || y >= height())
        return;
    colour &= rgbMask;
    switch (m_bits) {
    case 32: {
        uint32_t p = rawFromColor(colour);
        if (m_alpha)
            p |= 0xFF000000u;
        reinterpret_cast<uint32_t*>(m_image.scanLine(y))[x] = p;
        break;
    }
    case 1: case 4: case 8: {
        const QList<QRgb> table = m_image.colorTable();
        int best = 0;
        int64_t bestDistance = std::numeric_limits<int64_t>::max();
        for (int i = 0; i < int(table.size()); ++i) {
            int dr = qRed(table[i]) - redOf(colour), dg = qGreen(table[i]) - greenOf(colour),
                db = qBlue(table[i]) - blueOf(colour);
            int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
                if (d == 0)
                    break;
            }
        }
        if (!table.isEmpty())
            m_image.scanLine(y)[x] = uint8_t(best);
        break;
    }
    default:
        m_image.setPixel(x, y, qRgb(redOf(colour), greenOf(colour), blueOf(colour)));
        break;
    }
    changed();
}

bool Bitmap::adopt(QImage img, int bits, bool alpha)
{
    QImage::Format f = storageFormat(bits);
    if (img.isNull() || f == QImage::Format_Invalid || !sizeAllowed(img.width(), img.height(), bits))
        return false;
    if (f == QImage::Format_Indexed8) {
        if (img.format() != QImage::Format_Indexed8)
            img = img.convertToFormat(QImage::Format_Indexed8);
        // Every pixel must name an entry of the table.
        int maxIndex = 0;
        for (int y = 0; y < img.height(); ++y) {
            const uint8_t* r = img.constScanLine(y);
            for (int x = 0; x < img.width(); ++x)
                maxIndex = std::max<int>(maxIndex, r[x]);
        }
        if (img.colorCount() <= maxIndex) {
            QList<QRgb> t = img.colorTable();
            t.resize(maxIndex + 1, qRgb(0, 0, 0));
            img.setColorTable(t);
        }
        if (img.colorCount() > (1 << bits))
            bits = bitsForIndexed(int(img.colorCount()));
    } else if (img.format() != f) {
        img = img.convertToFormat(f);
    }
    if (img.isNull())
        return false;
    m_image = std::move(img);
    m_bits = bits;
    m_alpha = alpha && bits == 32;
    changed();
    return true;
}

bool Bitmap::loadFile(const std::string& path)
{
    auto bytes = fs::readFile(path, 512ull * 1024 * 1024);
    if (!bytes)
        return false;
    return loadBytes(*bytes);
}

bool Bitmap::loadBytes(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return false;
    std::optional<PngInfo> png;
    if (isPng(bytes)) {
        png = walkPng(bytes);
        if (!png)
            return false;   // cut or malformed
    }
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              qsizetype(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QSize size = reader.size();
    if (size.isValid() && !sizeAllowed(size.width(), size.height(), 32))
        return false;
    QImage img;
    if (!reader.read(&img) || img.isNull())
        return false;

    int bits = 0;
    bool alpha = false;
    if (png) {
        switch (png->colourType) {
        case 3: {   // palette
            bits = png->bitDepth <= 1 ? 1 : png->bitDepth <= 4 ? 4 : 8;
            if (img.format() == QImage::Format_Grayscale8 || img.format() == QImage::Format_Grayscale16)
                img = indexedFromGrey(img, std::max(png->paletteSize, 1));
            break;
        }
        case 0: {   // grey: kept as an indexed picture with a grey ramp
            bits = png->bitDepth <= 1 ? 1 : png->bitDepth <= 4 ? 4 : 8;
            int entries = 1 << std::min(bits == 4 ? png->bitDepth : bits, 8);
            if (img.format() != QImage::Format_Indexed8 || img.colorCount() != entries)
                img = indexedFromGrey(img.convertToFormat(QImage::Format_Grayscale8), entries);
            break;
        }
        case 2:
            bits = 24;
            break;
        default:   // grey with alpha, RGBA
            bits = 32;
            alpha = true;
            break;
        }
    } else {
        int fileBits = bmpBits(bytes);
        switch (img.format()) {
        case QImage::Format_Mono: case QImage::Format_MonoLSB: case QImage::Format_Indexed8:
            bits = fileBits == 1 || fileBits == 4 || fileBits == 8 ? fileBits
                                                                  : bitsForIndexed(int(img.colorCount()));
            break;
        case QImage::Format_Grayscale8: case QImage::Format_Grayscale16:
            img = indexedFromGrey(img, 256);
            bits = 8;
            break;
        default:
            alpha = img.hasAlphaChannel();
            bits = fileBits == 16 ? 16 : fileBits == 32 || alpha ? 32 : 24;
            break;
        }
    }
    return adopt(std::move(img), bits, alpha);
}

std::optional<std::vector<uint8_t>> Bitmap::encodePng() const
{
    if (isNull())
        return std::nullopt;
    const int w = width(), h = height();
    int depth = 8, colourType = 2, bytesPerPixel = 3;
    if (isIndexed()) {
        depth = m_bits;
        colourType = 3;
    } else if (m_bits == 32) {
        colourType = 6;
        bytesPerPixel = 4;
    }
    size_t rowBytes = isIndexed() ? (size_t(w) * depth + 7) / 8 : size_t(w) * bytesPerPixel;
    QByteArray raw;
    raw.resize(qsizetype((rowBytes + 1) * h), '\0');
    uint8_t* out = reinterpret_cast<uint8_t*>(raw.data());
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out + (rowBytes + 1) * y;
        *row++ = 0;   // no filter
        if (isIndexed()) {
            const uint8_t* s = m_image.constScanLine(y);
            int mask = (1 << depth) - 1;
            for (int x = 0; x < w; ++x) {
                size_t bit = size_t(x) * depth;
                row[bit / 8] |= uint8_t((s[x] & mask) << (8 - depth - bit % 8));
            }
        } else if (m_bits == 32) {
            const uint32_t* s = row32(y);
            for (int x = 0; x < w; ++x) {
                uint32_t p = s[x];
                uint32_t a = m_alpha ? p >> 24 : 255;
                uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
                if (m_alpha && a < 255) {
                    auto un = [a](uint32_t v) { return a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0u; };
                    r = un(r); g = un(g); b = un(b);
                }
                row[x * 4] = uint8_t(r);
                row[x * 4 + 1] = uint8_t(g);
                row[x * 4 + 2] = uint8_t(b);
                row[x * 4 + 3] = uint8_t(a);
            }
        } else if (m_bits == 24) {
            std::memcpy(row, m_image.constScanLine(y), rowBytes);
        } else {
            for (int x = 0; x < w; ++x) {
                QRgb c = m_image.pixel(x, y);
                row[x * 3] = uint8_t(qRed(c));
                row[x * 3 + 1] = uint8_t(qGreen(c));
                row[x * 3 + 2] = uint8_t(qBlue(c));
            }
        }
    }
    // qCompress gives a zlib stream behind a 4-byte length.
    QByteArray z = qCompress(raw, 6);
    if (z.size() < 4)
        return std::nullopt;

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t ihdr[13];
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = uint8_t(uint32_t(w) >> (24 - 8 * i));
        ihdr[4 + i] = uint8_t(uint32_t(h) >> (24 - 8 * i));
    }
    ihdr[8] = uint8_t(depth);
    ihdr[9] = uint8_t(colourType);
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    putChunk(png, "IHDR", ihdr, 13);
    if (isIndexed()) {
        const QList<QRgb> table = m_image.colorTable();
        size_t n = std::min<size_t>(table.size(), size_t(1) << depth);
        std::vector<uint8_t> plte, trns;
        bool anyAlpha = false;
        for (size_t i = 0; i < n; ++i) {
            plte.push_back(uint8_t(qRed(table[i])));
            plte.push_back(uint8_t(qGreen(table[i])));
            plte.push_back(uint8_t(qBlue(table[i])));
            trns.push_back(uint8_t(qAlpha(table[i])));
            anyAlpha |= qAlpha(table[i]) != 255;
        }
        if (plte.empty())
            plte = {0, 0, 0};
        putChunk(png, "PLTE", plte.data(), plte.size());
        if (anyAlpha)
            putChunk(png, "tRNS", trns.data(), trns.size());
    }
    putChunk(png, "IDAT", reinterpret_cast<const uint8_t*>(z.constData()) + 4, size_t(z.size() - 4));
    putChunk(png, "IEND", nullptr, 0);
    return png;
}

bool Bitmap::savePng(const std::string& path, std::span<const uint8_t> trailer, bool clearReadOnly) const
{
    auto png = encodePng();
    if (!png)
        return false;
    png->insert(png->end(), trailer.begin(), trailer.end());
    return fs::replaceFileAtomically(path, *png, clearReadOnly);
}

Bitmap Bitmap::resized(int w, int h) const
{
    if (isNull())
        return {};
    Bitmap out(w, h, m_bits);
    if (out.isNull())
        return out;
    if (isIndexed())
        out.m_image.setColorTable(m_image.colorTable());
    out.m_alpha = m_alpha;
    int bpp = bytesPerPixelOf(m_image.format());
    int cw = std::min(w, width()), ch = std::min(h, height());
    for (int y = 0; y < ch; ++y)
        std::memcpy(out.m_image.scanLine(y), m_image.constScanLine(y), size_t(cw) * bpp);
    return out;
}

QImage Bitmap::displayImage() const
{
    if (isNull())
        return {};
    if (m_bits == 32)
        return QImage(m_image.constBits(), width(), height(), m_image.bytesPerLine(), QImage::Format_RGB32);
    Pixels32 p = pixels32();
    QImage out(width(), height(), QImage::Format_RGB32);
    for (int y = 0; y < height(); ++y)
        std::memcpy(out.scanLine(y), p.bits + y * p.stride, size_t(width()) * 4);
    return out;
}

Bitmap::Pixels32 Bitmap::pixels32() const
{
    if (isNull())
        return {};
    if (m_bits == 32)
        return {reinterpret_cast<const uint32_t*>(m_image.constBits()), m_image.bytesPerLine() / 4};
    if (!m_cache) {
        const int w = width(), h = height();
        auto v = std::make_shared<std::vector<uint32_t>>(size_t(w) * h);
        if (isIndexed()) {
            std::array<uint32_t, 256> table{};
            const QList<QRgb> t = m_image.colorTable();
            for (int i = 0; i < int(std::min<qsizetype>(t.size(), 256)); ++i)
                table[i] = t[i] & rgbMask;
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = m_image.constScanLine(y);
                uint32_t* d = v->data() + size_t(y) * w;
                for (int x = 0; x < w; ++x)
                    d[x] = table[s[x]];
            }
        } else if (m_bits == 24) {
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = m_image.constScanLine(y);
                uint32_t* d = v->data() + size_t(y) * w;
                for (int x = 0; x < w; ++x)
                    d[x] = uint32_t(s[3 * x]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x + 2];
            }
        } else {
            QImage c = m_image.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < h; ++y) {
                const uint32_t* s = reinterpret_cast<const uint32_t*>(c.constScanLine(y));
                uint32_t* d = v->data() + size_t(y) * w;
                for (int x = 0; x < w; ++x)
                    d[x] = s[x] & rgbMask;
            }
        }
        m_cache = std::move(v);
    }
    return {m_cache->data(), width()};
}

// ---- operations ----------------------------------------------------------------------------

void fillRect(Bitmap& dst, Rect r, Color colour)
{
    Rect a = intersect(r, dst.rect());
    if (a.isEmpty())
        return;
    uint32_t p = rawFromColor(colour & rgbMask);
    DstAccess d(dst, a);
    for (int y = a.y; y < a.bottom(); ++y)
        std::fill_n(d.at(a.x, y), a.w, p);
}

void frameRect(Bitmap& dst, Rect r, Color colour)
{
    if (r.isEmpty())
        return;
    fillRect(dst, {r.x, r.y, r.w, 1}, colour);
    if (r.h > 1)
        fillRect(dst, {r.x, r.y + r.h - 1, r.w, 1}, colour);
    if (r.h > 2) {
        fillRect(dst, {r.x, r.y + 1, 1, r.h - 2}, colour);
        if (r.w > 1)
            fillRect(dst, {r.x + r.w - 1, r.y + 1, 1, r.h - 2}, colour);
    }
}

void invertRect(Bitmap& dst, Rect r)
{
    Rect a = intersect(r, dst.rect());
    if (a.isEmpty())
        return;
    DstAccess d(dst, a);
    for (int y = a.y; y < a.bottom(); ++y) {
        uint32_t* row = d.at(a.x, y);
        for (int x = 0; x < a.w; ++x)
            row[x] ^= rgbMask;
    }
}

void invertFrame(Bitmap& dst, Rect outer, Rect inner)
{
    Rect in = intersect(inner, outer);
    if (outer.isEmpty())
        return;
    if (in.isEmpty()) {
        invertRect(dst, outer);
        return;
    }
    invertRect(dst, Rect::fromEdges(outer.x, outer.y, outer.right(), in.y));            // above
    invertRect(dst, Rect::fromEdges(outer.x, in.bottom(), outer.right(), outer.bottom())); // below
    invertRect(dst, Rect::fromEdges(outer.x, in.y, in.x, in.bottom()));                  // left
    invertRect(dst, Rect::fromEdges(in.right(), in.y, outer.right(), in.bottom()));      // right
}

namespace {

// Keyed rows: a select the compiler can vectorise (no branch per pixel).
inline void keyedRow(uint32_t* d, const uint32_t* s, int n, uint32_t keyRaw)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t p = s[x];
        d[x] = ((p ^ keyRaw) & rgbMask) ? p : d[x];
    }
}

template <bool Keyed>
void copyRows(Bitmap& dst, const Block& b, const Bitmap& src, uint32_t keyRaw)
{
    const bool sameBitmap = &dst == &src;
    DstAccess d(dst, {b.dx, b.dy, b.w, b.h});
    Bitmap::Pixels32 s = src.pixels32();   // after the destination is writable (same bitmap)
    for (int y = 0; y < b.h; ++y) {
        const uint32_t* sr = s.bits + qsizetype(b.sy + y) * s.stride + b.sx;
        uint32_t* dr = d.at(b.dx, b.dy + y);
        if constexpr (Keyed)
            keyedRow(dr, sr, b.w, keyRaw);
        else if (sameBitmap)
            std::memmove(dr, sr, size_t(b.w) * 4);
        else if (b.w == 16)
            std::memcpy(dr, sr, 64);   // a whole tile row: inlined, no call
        else
            std::memcpy(dr, sr, size_t(b.w) * 4);
    }
}

// The whole-number zoom of a pixel map: k when source pixel xs[0] + i / k serves
// destination pixel i throughout, else 0.
int uniformZoom(const AxisMap& xm)
{
    const int n = xm.d1 - xm.d0;
    const int* xs = xm.src.data();
    int k = 1;
    while (k < n && xs[k] == xs[0])
        ++k;
    if (k == 1)
        return 0;
    for (int i = 0; i < n; ++i)
        if (xs[i] != xs[0] + i / k)
            return 0;
    return k;
}

// One destination row of a stretch from a source row: replicated for a whole-number zoom,
// else through the pixel map.
void stretchRow(uint32_t* __restrict out, const uint32_t* __restrict sr, const AxisMap& xm, int zoom)
{
    const int n = xm.d1 - xm.d0;
    const int* xs = xm.src.data();
    if (zoom > 1) {
        const uint32_t* s = sr + xs[0];
        const int whole = n / zoom;
        if (zoom == 2) {
            for (int j = 0; j < whole; ++j) {
                const uint32_t v = s[j];
                out[2 * j] = v;
                out[2 * j + 1] = v;
            }
        } else if (zoom == 4) {
            for (int j = 0; j < whole; ++j) {
                const uint32_t v = s[j];
                out[4 * j] = v;
                out[4 * j + 1] = v;
                out[4 * j + 2] = v;
                out[4 * j + 3] = v;
            }
        } else {
            for (int j = 0; j < whole; ++j)
                std::fill_n(out + j * zoom, zoom, s[j]);
        }
        std::fill_n(out + whole * zoom, n - whole * zoom, s[whole < n ? whole : 0]);
        return;
    }
    for (int x = 0; x < n; ++x)
        out[x] = sr[xs[x]];
}

std::vector<uint32_t>& scratchRow(size_t n)
{
    thread_local std::vector<uint32_t> row;
    if (row.size() < n)
        row.resize(n);
    return row;
}

template <bool Keyed>
void stretchRows(Bitmap& dst, const StretchPlan& p, const Bitmap& src, uint32_t keyRaw)
{
    const int w = p.x.d1 - p.x.d0;
    DstAccess d(dst, Rect::fromEdges(p.x.d0, p.y.d0, p.x.d1, p.y.d1));
    Bitmap::Pixels32 s = src.pixels32();
    uint32_t* row = scratchRow(size_t(w)).data();
    const int zoom = uniformZoom(p.x);
    int builtFor = -1;
    for (int i = 0; i < int(p.y.src.size()); ++i) {
        const int sy = p.y.src[i];
        if (sy != builtFor) {
            stretchRow(row, s.bits + qsizetype(sy) * s.stride, p.x, zoom);
            builtFor = sy;
        }
        uint32_t* dr = d.at(p.x.d0, p.y.d0 + i);
        if constexpr (Keyed)
            keyedRow(dr, row, w, keyRaw);
        else
            std::memcpy(dr, row, size_t(w) * 4);
    }
}

} // namespace

void copy(Bitmap& dst, int dx, int dy, const Bitmap& src, Rect srcRect)
{
    if (auto b = clipBlock(dst, dx, dy, src, srcRect))
        copyRows<false>(dst, *b, src, 0);
}

void copyKeyed(Bitmap& dst, int dx, int dy, const Bitmap& src, Rect srcRect, Color key)
{
    if (auto b = clipBlock(dst, dx, dy, src, srcRect))
        copyRows<true>(dst, *b, src, rawFromColor(key & rgbMask));
}

void stretch(Bitmap& dst, Rect dstRect, const Bitmap& src, Rect srcRect)
{
    if (isOneToOne(dstRect, srcRect))
        return copy(dst, dstRect.x, dstRect.y, src, srcRect);
    StretchPlan& p = scratchPlan();
    if (planStretch(dst, dstRect, src, srcRect, p))
        stretchRows<false>(dst, p, src, 0);
}

void stretchKeyed(Bitmap& dst, Rect dstRect, const Bitmap& src, Rect srcRect, Color key)
{
    if (isOneToOne(dstRect, srcRect))
        return copyKeyed(dst, dstRect.x, dstRect.y, src, srcRect, key);
    StretchPlan& p = scratchPlan();
    if (planStretch(dst, dstRect, src, srcRect, p))
        stretchRows<true>(dst, p, src, rawFromColor(key & rgbMask));
}

Color paletteKey(const Bitmap& src) { return src.colorTableEntry(0); }

void blend(Bitmap& dst, Rect dstRect, const Bitmap& src, Rect srcRect, int opacity, bool perPixelAlpha)
{
    const uint32_t o = uint32_t(std::clamp(opacity, 0, 255));
    StretchPlan& p = scratchPlan();
    if (!planStretch(dst, dstRect, src, srcRect, p))
        return;
    const int w = p.x.d1 - p.x.d0;
    DstAccess d(dst, Rect::fromEdges(p.x.d0, p.y.d0, p.x.d1, p.y.d1));
    Bitmap::Pixels32 s = src.pixels32();
    // Sources without an alpha byte count as opaque.
    const uint32_t alphaFill = src.bitsPerPixel() == 32 ? 0 : 0xFF000000u;
    const bool oneToOne = dstRect.w == srcRect.w;
    const int zoom = oneToOne ? 0 : uniformZoom(p.x);
    uint32_t* row = scratchRow(size_t(w)).data();
    int builtFor = -1;
    for (int i = 0; i < int(p.y.src.size()); ++i) {
        const int sy = p.y.src[i];
        const uint32_t* sr = s.bits + qsizetype(sy) * s.stride;
        if (oneToOne) {
            sr += p.x.src[0];
        } else {
            if (sy != builtFor)
                stretchRow(row, sr, p.x, zoom);
            builtFor = sy;
            sr = row;
        }
        uint32_t* dr = d.at(p.x.d0, p.y.d0 + i);
        if (perPixelAlpha) {
            for (int x = 0; x < w; ++x) {
                uint32_t sp = sr[x] | alphaFill;
                if (sp == 0)
                    continue;   // nothing to add
                if (o != 255)
                    sp = mulBytes(sp, o);
                const uint32_t a = sp >> 24;
                dr[x] = a == 255 ? sp : addBytesSat(sp, mulBytes(dr[x], 255 - a));
            }
        } else {
            const uint32_t keep = 255 - o;
            for (int x = 0; x < w; ++x)
                dr[x] = addBytesSat(mulBytes(sr[x] | alphaFill, o), mulBytes(dr[x], keep));
        }
    }
}

// ---- text ----------------------------------------------------------------------------------

Font Font::fromPointTenths(std::string face, int tenths, bool bold)
{
    Font f;
    f.face = std::move(face);
    // tenths / 10 points at 96 pixels per inch.
    f.pixelHeight = std::max(1, int((int64_t(tenths) * 96 + 360) / 720));
    f.bold = bold;
    return f;
}

void drawText(Bitmap& dst, Rect clip, int x, int y, std::string_view bytes, const Font& font, Color colour)
{
    Rect a = intersect(clip, dst.rect());
    if (a.isEmpty() || bytes.empty())
        return;
    QFont qf = fonts::makeFont(font.face, font.pixelHeight, font.bold, font.italic);
    QImage mask(a.w, a.h, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return;
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setFont(qf);
        painter.setPen(QColor(255, 255, 255));
        QFontMetrics fm(qf);
        painter.drawText(QPointF(x - a.x, y - a.y + fm.ascent()), text::fromBytes(bytes));
    }
    const uint32_t c = rawFromColor(colour & rgbMask);
    DstAccess d(dst, a);
    for (int row = 0; row < a.h; ++row) {
        const uint32_t* m = reinterpret_cast<const uint32_t*>(mask.constScanLine(row));
        uint32_t* dr = d.at(a.x, a.y + row);
        for (int col = 0; col < a.w; ++col) {
            uint32_t cover = m[col] >> 24;
            if (cover == 0)
                continue;
            uint32_t keepAlpha = dr[col] & 0xFF000000u;
            uint32_t mixed = cover == 255 ? c : addBytesSat(mulBytes(c, cover), mulBytes(dr[col] & rgbMask, 255 - cover));
            dr[col] = keepAlpha | (mixed & rgbMask);
        }
    }
}

int textWidth(const Font& font, std::string_view bytes)
{
    QFontMetrics fm(fonts::makeFont(font.face, font.pixelHeight, font.bold, font.italic));
    return fm.horizontalAdvance(text::fromBytes(bytes));
}

int textHeight(const Font& font)
{
    QFontMetrics fm(fonts::makeFont(font.face, font.pixelHeight, font.bold, font.italic));
    return fm.height();
}

std::vector<uint8_t> encodeImagePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace tolva::gfx
