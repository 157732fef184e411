#include "platform/gfx.h"

#include "platform/fonts.h"
#include "platform/gfx_detail.h"
#include "platform/text.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QPainter>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>

namespace tolva::gfx {

using namespace detail;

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

Bitmap Bitmap::area(Rect r)
{
    Bitmap out;
    if (m_bits != 32 || r.isEmpty() || r.x < 0 || r.y < 0 || r.right() > width() || r.bottom() > height())
        return out;
    changed();
    const qsizetype stride = m_image.bytesPerLine();
    uchar* first = m_image.bits() + qsizetype(r.y) * stride + qsizetype(r.x) * 4;
    out.m_image = QImage(first, r.w, r.h, stride, m_image.format());
    out.m_bits = 32;
    out.m_alpha = m_alpha;
    return out;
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
        // Converted in place where Qt can: no second picture is allocated and filled.
        if (img.format() != QImage::Format_Indexed8)
            img.convertTo(QImage::Format_Indexed8);
        // Every pixel must name an entry of the table. A table of 256 entries names every
        // byte, so only a shorter one needs the pixels looked at.
        int maxIndex = 0;
        if (img.colorCount() < 256) {
            const int w = img.width(), h = img.height();
            const qsizetype stride = img.bytesPerLine();
            const uint8_t* rows = img.constBits();
            uint8_t highest = 0;
            for (int y = 0; y < h; ++y) {
                const uint8_t* r = rows + y * stride;
                for (int x = 0; x < w; ++x)
                    highest = std::max(highest, r[x]);
            }
            maxIndex = highest;
        }
        if (img.colorCount() <= maxIndex) {
            QList<QRgb> t = img.colorTable();
            t.resize(maxIndex + 1, qRgb(0, 0, 0));
            img.setColorTable(t);
        }
        if (img.colorCount() > (1 << bits))
            bits = bitsForIndexed(int(img.colorCount()));
    } else if (img.format() != f) {
        img.convertTo(f);
    }
    if (img.isNull())
        return false;
    m_image = std::move(img);
    m_bits = bits;
    m_alpha = alpha && bits == 32;
    changed();
    return true;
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

namespace {
// The picture of that size that displayImage writes into: one of the few last handed out
// whose holders have all let it go (a view shows its picture on every paint, so a fresh one
// each time would cost the allocation and its page faults as often), else a new one. Only
// this slot holds it, so writing into it copies nothing.
QImage& spareDisplayImage(int width, int height)
{
    thread_local std::array<QImage, 4> spares;
    thread_local size_t next = 0;
    for (QImage& spare : spares)
        if (spare.width() == width && spare.height() == height && spare.isDetached())
            return spare;
    QImage& slot = spares[next];
    next = (next + 1) % spares.size();
    slot = QImage(width, height, QImage::Format_RGB32);
    return slot;
}
} // namespace

QImage Bitmap::displayImage() const { return displayImage(rect()); }

QImage Bitmap::displayImage(Rect r) const
{
    if (isNull())
        return {};
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, width()), y1 = std::min(r.y + r.h, height());
    if (x1 <= x0 || y1 <= y0)
        return {};
    // The pictures keep 0 in the fourth byte of what fills and copies draw (the blends read
    // it as "transparent"), while Qt copies an RGB32 picture's fourth byte as it stands into
    // a window's buffer: an X server ignores it there, a compositor that blends windows (a
    // Wayland one) shows such dots as holes. What is shown is therefore opaque.
    QImage& out = spareDisplayImage(x1 - x0, y1 - y0);
    if (out.isNull())
        return {};
    const Pixels32 p = pixels32();
    const int w = x1 - x0;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* s = p.bits + qsizetype(y) * p.stride + x0;
        uint32_t* d = reinterpret_cast<uint32_t*>(out.scanLine(y - y0));
        for (int x = 0; x < w; ++x)
            d[x] = s[x] | 0xFF000000u;
    }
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
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: a tile's row of 16 is four steps.
    const __m128i key = _mm_set1_epi32(static_cast<int>(keyRaw));
    const __m128i colour = _mm_set1_epi32(static_cast<int>(rgbMask));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        const __m128i isKey = _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(p, key), colour), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         _mm_or_si128(_mm_and_si128(isKey, old), _mm_andnot_si128(isKey, p)));
    }
#endif
    for (; x < n; ++x) {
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

namespace {
// One row of a blend: per-pixel alpha (premultiplied: the source plus what its alpha leaves
// of the destination) or a constant opacity over the whole row. Both are one formula for
// every pixel, dst = sat(src' + dst x (255 - alpha') / 255) per byte, with the exact
// rounding of mulBytes: a transparent source pixel (all zero) leaves the destination as it
// was, an opaque one replaces it. Four pixels at a time in SSE2 (every x86-64 has it), in
// 16-bit lanes where x * a + 128 and its rounding cannot overflow.
inline uint32_t blendPixel(uint32_t sp, uint32_t dp, uint32_t o, bool perPixelAlpha)
{
    if (o != 255)
        sp = mulBytes(sp, o);
    const uint32_t keep = perPixelAlpha ? 255 - (sp >> 24) : 255 - o;
    return addBytesSat(sp, mulBytes(dp, keep));
}

#if defined(__SSE2__)
inline __m128i mulBytes16(__m128i x, __m128i a)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
inline __m128i alphaOf16(__m128i px)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

void blendRow(uint32_t* dr, const uint32_t* sr, int w, uint32_t o, uint32_t alphaFill, bool perPixelAlpha)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i fill = _mm_set1_epi32(static_cast<int>(alphaFill));
    const __m128i opacity = _mm_set1_epi16(static_cast<short>(o));
    const __m128i full = _mm_set1_epi16(255);
    const __m128i constantKeep = _mm_set1_epi16(static_cast<short>(255 - o));
    // At full opacity an opaque source pixel simply replaces the destination (the formula
    // keeps 0 of it): four such pixels are stored as they are. A background picture is
    // mostly opaque.
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const bool opaqueRuns = o == 255;
    for (; x + 4 <= w; x += 4) {
        const __m128i s = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sr + x)), fill);
        if (opaqueRuns
            && (!perPixelAlpha
                || _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBytes), alphaBytes)) == 0xFFFF)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dr + x), s);
            continue;
        }
        __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
        if (o != 255) {
            sLo = mulBytes16(sLo, opacity);
            sHi = mulBytes16(sHi, opacity);
        }
        const __m128i keepLo = perPixelAlpha ? _mm_sub_epi16(full, alphaOf16(sLo)) : constantKeep;
        const __m128i keepHi = perPixelAlpha ? _mm_sub_epi16(full, alphaOf16(sHi)) : constantKeep;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dr + x));
        const __m128i kept = _mm_packus_epi16(mulBytes16(_mm_unpacklo_epi8(d, zero), keepLo),
                                              mulBytes16(_mm_unpackhi_epi8(d, zero), keepHi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dr + x), _mm_adds_epu8(_mm_packus_epi16(sLo, sHi), kept));
    }
#endif
    for (; x < w; ++x)
        dr[x] = blendPixel(sr[x] | alphaFill, dr[x], o, perPixelAlpha);
}

// The same when source and destination are one picture: a row may overlap itself, so
// each pixel is read only after the ones before it were written.
void blendRowInPlace(uint32_t* dr, const uint32_t* sr, int w, uint32_t o, uint32_t alphaFill, bool perPixelAlpha)
{
    for (int x = 0; x < w; ++x)
        dr[x] = blendPixel(sr[x] | alphaFill, dr[x], o, perPixelAlpha);
}
} // namespace

void blend(Bitmap& dst, Rect dstRect, const Bitmap& src, Rect srcRect, int opacity, bool perPixelAlpha)
{
    const uint32_t o = uint32_t(std::clamp(opacity, 0, 255));
    // Sources without an alpha byte count as opaque.
    const uint32_t alphaFill = src.bitsPerPixel() == 32 ? 0 : 0xFF000000u;
    if (isOneToOne(dstRect, srcRect)) {
        // The usual case (an icon or a tile onto a layer): the clipped block, row by row,
        // without a pixel map.
        const std::optional<Block> b = clipBlock(dst, dstRect.x, dstRect.y, src, srcRect);
        if (!b)
            return;
        const bool sameBitmap = &dst == &src;
        DstAccess d(dst, {b->dx, b->dy, b->w, b->h});
        Bitmap::Pixels32 s = src.pixels32();   // after the destination is writable (same bitmap)
        for (int y = 0; y < b->h; ++y) {
            const uint32_t* sr = s.bits + qsizetype(b->sy + y) * s.stride + b->sx;
            uint32_t* dr = d.at(b->dx, b->dy + y);
            if (sameBitmap)
                blendRowInPlace(dr, sr, b->w, o, alphaFill, perPixelAlpha);
            else
                blendRow(dr, sr, b->w, o, alphaFill, perPixelAlpha);
        }
        return;
    }
    StretchPlan& p = scratchPlan();
    if (!planStretch(dst, dstRect, src, srcRect, p))
        return;
    const int w = p.x.d1 - p.x.d0;
    DstAccess d(dst, Rect::fromEdges(p.x.d0, p.y.d0, p.x.d1, p.y.d1));
    Bitmap::Pixels32 s = src.pixels32();
    const bool sameWidth = dstRect.w == srcRect.w;
    const int zoom = sameWidth ? 0 : uniformZoom(p.x);
    uint32_t* row = scratchRow(size_t(w)).data();
    int builtFor = -1;
    for (int i = 0; i < int(p.y.src.size()); ++i) {
        const int sy = p.y.src[i];
        const uint32_t* sr = s.bits + qsizetype(sy) * s.stride;
        if (sameWidth) {
            sr += p.x.src[0];
        } else {
            if (sy != builtFor)
                stretchRow(row, sr, p.x, zoom);
            builtFor = sy;
            sr = row;
        }
        blendRowInPlace(d.at(p.x.d0, p.y.d0 + i), sr, w, o, alphaFill, perPixelAlpha);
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

namespace {
// The ink of a text in a font, drawn once at a place of its own. Text is drawn without
// smoothing at whole dots, so its ink at any place is this ink moved there: a view that
// names hundreds of entities draws each name from here instead of shaping it again.
struct TextInk {
    std::string bytes, face;
    int pixelHeight = 0;
    bool bold = false, italic = false;
    QImage mask;          // alpha: the ink
    int originX = 0, originY = 0;   // the mask's dot at the text's top-left corner
};

std::atomic<int64_t> g_largestTextInk{0};

void noteTextInk(int64_t dots)
{
    int64_t seen = g_largestTextInk.load(std::memory_order_relaxed);
    while (dots > seen && !g_largestTextInk.compare_exchange_weak(seen, dots, std::memory_order_relaxed)) {
    }
}

const TextInk& textInk(std::string_view bytes, const Font& font)
{
    // Per thread, so that drawing stays free of locks; a few hundred texts and a few MB at
    // most (a preview drawing many lines of its own starts afresh when they are used up).
    thread_local std::vector<TextInk> inks;
    thread_local int64_t inkBytes = 0;
    constexpr size_t kKept = 512;
    constexpr int64_t kKeptBytes = 4 << 20;
    for (const TextInk& t : inks)
        if (t.pixelHeight == font.pixelHeight && t.bold == font.bold && t.italic == font.italic && t.bytes == bytes
            && t.face == font.face)
            return t;
    if (inks.size() >= kKept || inkBytes >= kKeptBytes) {
        inks.clear();
        inkBytes = 0;
    }
    TextInk t{std::string(bytes), font.face, font.pixelHeight, font.bold, font.italic, {}, 0, 0};
    const QFont qf = fonts::makeFont(font.face, font.pixelHeight, font.bold, font.italic);
    const QFontMetrics fm(qf);
    const QString s = text::fromBytes(bytes);
    // Room for every dot the glyphs may reach around their metrics: the band the text's
    // advance and the font's ascent and descent give, widened where Qt's ink rectangle
    // shows glyphs overhanging it. That rectangle is trusted only near the band: for a
    // text of tabs (which draw as blank space up to the next tab stop, as anywhere in Qt)
    // it is empty and lies 100,000 dots away, which would ask for a 40 GB mask.
    const int margin = std::max(4, font.pixelHeight);
    const int advance = std::clamp(fm.horizontalAdvance(s), 0, kMaxTextInkWidth);
    int left = -margin, right = advance + margin;
    int top = -fm.ascent() - margin, bottom = fm.descent() + margin;
    const QRect ink = fm.boundingRect(s);
    if (!ink.isEmpty()) {
        left = std::clamp(ink.left() - margin, left - margin, left);
        right = std::clamp(ink.right() + 1 + margin, right, right + margin);
        top = std::clamp(ink.top() - margin, top - margin, top);
        bottom = std::clamp(ink.bottom() + 1 + margin, bottom, bottom + margin);
    }
    // Whatever the text, its mask stays within what a view can show.
    right = std::min(right, left + kMaxTextInkWidth);
    bottom = std::min(bottom, top + kMaxTextInkHeight);
    noteTextInk(int64_t(right - left) * (bottom - top));
    t.mask = QImage(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    if (!t.mask.isNull()) {
        t.mask.fill(0);
        QPainter painter(&t.mask);
        painter.setFont(qf);
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(QPointF(-left, -top), s);
    }
    t.originX = -left;
    t.originY = -top - fm.ascent();
    inkBytes += t.mask.sizeInBytes();
    inks.push_back(std::move(t));
    return inks.back();
}
} // namespace

int64_t detail::largestTextInkDots() { return g_largestTextInk.load(std::memory_order_relaxed); }
void detail::resetLargestTextInk() { g_largestTextInk.store(0, std::memory_order_relaxed); }

void drawText(Bitmap& dst, Rect clip, int x, int y, std::string_view bytes, const Font& font, Color colour)
{
    Rect a = intersect(clip, dst.rect());
    if (a.isEmpty() || bytes.empty())
        return;
    const TextInk& t = textInk(bytes, font);
    if (t.mask.isNull())
        return;
    // The dots of the clip that the ink's mask covers.
    a = intersect(a, {x - t.originX, y - t.originY, t.mask.width(), t.mask.height()});
    if (a.isEmpty())
        return;
    const uint32_t c = rawFromColor(colour & rgbMask);
    DstAccess d(dst, a);
    const int mx = a.x - (x - t.originX), my = a.y - (y - t.originY);
    for (int row = 0; row < a.h; ++row) {
        const uint32_t* m = reinterpret_cast<const uint32_t*>(t.mask.constScanLine(my + row)) + mx;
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

} // namespace tolva::gfx
