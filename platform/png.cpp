// The picture codec: pictures read from PNG and BMP (the formats of a mod's pictures), with
// their depth and colour table kept, and PNG written by hand in the picture's own form.
#include "platform/gfx.h"

#include "platform/ByteOrder.h"
#include "platform/fs.h"
#include "platform/gfx_detail.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace tolva::gfx {

using namespace detail;

namespace {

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

bool isBmp(std::span<const uint8_t> b) { return b.size() >= 2 && b[0] == 'B' && b[1] == 'M'; }

int bmpBits(std::span<const uint8_t> b)
{
    if (b.size() < 30 || !isBmp(b))
        return 0;
    uint32_t headerSize = bytes::getLe32(b.data() + 14);
    size_t at = headerSize == 12 ? 24 : 28;
    return b[at] | b[at + 1] << 8;
}

// True when the stream of a run-length coded BMP (RLE8 or RLE4) sets every dot of every
// row before its data ends. Qt leaves dots that a stream skips (a jump, a row ended early,
// the picture ended early) as the heap had them.
bool rleCoversEveryDot(std::span<const uint8_t> data, int64_t w, int64_t rows, bool fourBits)
{
    int64_t x = 0, y = 0;
    size_t pos = 0;
    while (y < rows) {
        if (pos + 2 > data.size())
            return false;
        const uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            x += count;
        } else if (value == 0) {   // end of the row
            if (x < w)
                return false;
            x = 0;
            ++y;
        } else if (value == 1) {   // end of the picture
            return x >= w && y == rows - 1;
        } else if (value == 2) {   // a jump over dots
            return false;
        } else {   // value dots stored as they are, padded to a whole word
            size_t stored = fourBits ? (size_t(value) + 1) / 2 : value;
            stored += stored & 1;
            if (pos + stored > data.size())
                return false;
            pos += stored;
            x += value;
        }
        // A last row whose dots are all there needs no end marker.
        if (y == rows - 1 && x >= w && pos >= data.size())
            return true;
    }
    return true;
}

// True when a BMP stores every dot it declares: its headers, colour table and rows lie
// inside the file. Qt hands back a full-size picture from a cut one, its missing rows
// holding whatever the heap held.
bool bmpCoversItsSize(std::span<const uint8_t> b)
{
    if (b.size() < 26)
        return false;
    const uint64_t headerSize = bytes::getLe32(b.data() + 14);
    if (headerSize < 12 || 14 + headerSize > b.size())
        return false;
    int64_t w = 0, h = 0;
    int bits = 0;
    uint32_t compression = 0, coloursUsed = 0;
    uint64_t tableEntry = 4, masks = 0;
    if (headerSize == 12) {   // the old core header: 16-bit sides, 3-byte colours
        w = bytes::getLe16(b.data() + 18);
        h = bytes::getLe16(b.data() + 20);
        bits = bytes::getLe16(b.data() + 24);
        tableEntry = 3;
    } else {
        if (headerSize < 40)
            return false;
        w = int32_t(bytes::getLe32(b.data() + 18));
        h = int32_t(bytes::getLe32(b.data() + 22));
        bits = bytes::getLe16(b.data() + 28);
        compression = bytes::getLe32(b.data() + 30);
        coloursUsed = bytes::getLe32(b.data() + 46);
        if (headerSize == 40 && compression == 3)
            masks = 12;   // the colour masks follow the short header
    }
    const bool topDown = h < 0;
    const int64_t rows = topDown ? -h : h;
    if (w <= 0 || rows <= 0 || w > kMaxSide || rows > kMaxSide)
        return false;
    const uint64_t tableEntries = coloursUsed ? coloursUsed : bits <= 8 ? uint64_t(1) << bits : 0;
    if (tableEntries > 256 && bits <= 8)
        return false;
    const uint64_t tableEnd = 14 + headerSize + masks + tableEntries * tableEntry;
    if (tableEnd > b.size())
        return false;
    const uint64_t dataAt = std::max<uint64_t>(bytes::getLe32(b.data() + 10), tableEnd);
    if (dataAt > b.size())
        return false;
    const std::span<const uint8_t> data = b.subspan(size_t(dataAt));
    switch (compression) {
    case 0:   // plain rows
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        break;
    case 3:   // plain rows with colour masks
        if (bits != 16 && bits != 32)
            return false;
        break;
    case 1:   // RLE8
    case 2:   // RLE4
        if (topDown || bits != (compression == 1 ? 8 : 4))
            return false;
        return rleCoversEveryDot(data, w, rows, compression == 2);
    default:
        return false;
    }
    const uint64_t rowBytes = (uint64_t(w) * uint64_t(bits) + 31) / 32 * 4;
    return rowBytes * uint64_t(rows) <= data.size();
}

// A BMP of 8 bits or fewer whose header counts more colours than its dots can name: the
// same file with the count cut to what the depth holds (the dots start where the file
// header says, so the entries past it are skipped). Qt would warn for every entry it cannot
// keep. Nothing when the count fits.
std::optional<std::vector<uint8_t>> bmpWithFittingColourCount(std::span<const uint8_t> b)
{
    if (b.size() < 54 || bytes::getLe32(b.data() + 14) < 40)
        return std::nullopt;   // the old core header has no colour count
    const int bits = bytes::getLe16(b.data() + 28);
    if (bits < 1 || bits > 8)
        return std::nullopt;
    const uint32_t holds = uint32_t(1) << bits;
    if (bytes::getLe32(b.data() + 46) <= holds)
        return std::nullopt;
    std::vector<uint8_t> fitted(b.begin(), b.end());
    for (int i = 0; i < 4; ++i)
        fitted[46 + size_t(i)] = uint8_t(holds >> (8 * i));
    return fitted;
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
// palette stays a palette). The rows go into the compressor one at a time and what it gives
// goes out as it comes, so a save holds no whole copy of the picture: one IDAT chunk, whose
// length is put at its head once the compressor is done.

// Where the writer's bytes go: on at the end, and once known, the IDAT length where it lies.
class PngOut {
public:
    virtual ~PngOut() = default;
    virtual bool put(const uint8_t* data, size_t len) = 0;
    virtual bool putAt(uint64_t offset, const uint8_t* data, size_t len) = 0;
    virtual uint64_t size() const = 0;
};

class MemoryOut final : public PngOut {
public:
    bool put(const uint8_t* data, size_t len) override
    {
        bytes.insert(bytes.end(), data, data + len);
        return true;
    }
    bool putAt(uint64_t offset, const uint8_t* data, size_t len) override
    {
        if (offset > bytes.size() || len > bytes.size() - offset)
            return false;
        std::memcpy(bytes.data() + offset, data, len);
        return true;
    }
    uint64_t size() const override { return bytes.size(); }
    std::vector<uint8_t> bytes;
};

class FileOut final : public PngOut {
public:
    explicit FileOut(fs::PieceWriter& file) : m_file(file) {}
    bool put(const uint8_t* data, size_t len) override { return m_file.append({data, len}); }
    bool putAt(uint64_t offset, const uint8_t* data, size_t len) override { return m_file.overwrite(offset, {data, len}); }
    uint64_t size() const override { return m_file.size(); }

private:
    fs::PieceWriter& m_file;
};

std::array<uint8_t, 4> be32Bytes(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

bool putChunk(PngOut& out, const char* type, const uint8_t* data, size_t len)
{
    const auto typeBytes = reinterpret_cast<const Bytef*>(type);
    uLong crc = crc32(crc32(0, nullptr, 0), typeBytes, 4);
    if (len)
        crc = crc32(crc, data, uInt(len));
    return out.put(be32Bytes(uint32_t(len)).data(), 4) && out.put(typeBytes, 4) && (len == 0 || out.put(data, len)) &&
           out.put(be32Bytes(uint32_t(crc)).data(), 4);
}

// Frees the compressor however the writing ends.
struct DeflateEnd {
    z_stream& stream;
    ~DeflateEnd() { deflateEnd(&stream); }
};

// The picture's PNG, to out; false when the compressor or out fails.
bool writePng(const Bitmap& b, PngOut& out)
{
    const int w = b.width(), h = b.height();
    const bool indexed = b.isIndexed(), alpha = b.hasAlpha();
    const int bits = b.bitsPerPixel();
    int depth = 8, colourType = 2, bytesPerPixel = 3;
    if (indexed) {
        depth = bits;
        colourType = 3;
    } else if (bits == 32) {
        colourType = 6;
        bytesPerPixel = 4;
    }
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!out.put(signature, 8))
        return false;
    uint8_t ihdr[13];
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = uint8_t(uint32_t(w) >> (24 - 8 * i));
        ihdr[4 + i] = uint8_t(uint32_t(h) >> (24 - 8 * i));
    }
    ihdr[8] = uint8_t(depth);
    ihdr[9] = uint8_t(colourType);
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    if (!putChunk(out, "IHDR", ihdr, 13))
        return false;
    const QImage& image = b.image();
    if (indexed) {
        const QList<QRgb> table = image.colorTable();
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
        if (!putChunk(out, "PLTE", plte.data(), plte.size()))
            return false;
        if (anyAlpha && !putChunk(out, "tRNS", trns.data(), trns.size()))
            return false;
    }

    // The IDAT chunk: its length is known only once the compressor is done.
    const uint64_t lengthAt = out.size();
    static const uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};
    if (!out.put(be32Bytes(0).data(), 4) || !out.put(kIdat, 4))
        return false;
    uLong crc = crc32(crc32(0, nullptr, 0), kIdat, 4);
    uint64_t compressed = 0;
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK)
        return false;
    DeflateEnd end{z};
    std::vector<uint8_t> zout(size_t(64) << 10);
    // Compresses what is in z's input (all of the rest at Z_FINISH) and sends what comes out.
    const auto compress = [&](int flush) {
        for (;;) {
            z.next_out = zout.data();
            z.avail_out = uInt(zout.size());
            const int result = deflate(&z, flush);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return false;
            const size_t got = zout.size() - z.avail_out;
            if (got) {
                crc = crc32(crc, zout.data(), uInt(got));
                compressed += got;
                if (!out.put(zout.data(), got))
                    return false;
            }
            if (result == Z_STREAM_END)
                return true;
            if (flush != Z_FINISH && z.avail_out != 0)
                return true;   // the input taken, nothing more to come out yet
            if (flush == Z_FINISH && result == Z_BUF_ERROR && got == 0)
                return false;
        }
    };

    const size_t rowBytes = indexed ? (size_t(w) * depth + 7) / 8 : size_t(w) * bytesPerPixel;
    std::vector<uint8_t> line(rowBytes + 1);
    for (int y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), uint8_t(0));   // filter byte 0: no filter
        uint8_t* row = line.data() + 1;
        if (indexed) {
            const uint8_t* s = image.constScanLine(y);
            int mask = (1 << depth) - 1;
            for (int x = 0; x < w; ++x) {
                size_t bit = size_t(x) * depth;
                row[bit / 8] |= uint8_t((s[x] & mask) << (8 - depth - bit % 8));
            }
        } else if (bits == 32) {
            const uint32_t* s = b.row32(y);
            for (int x = 0; x < w; ++x) {
                uint32_t p = s[x];
                uint32_t a = alpha ? p >> 24 : 255;
                uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, bl = p & 0xFF;
                if (alpha && a < 255) {
                    auto un = [a](uint32_t v) { return a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0u; };
                    r = un(r); g = un(g); bl = un(bl);
                }
                row[x * 4] = uint8_t(r);
                row[x * 4 + 1] = uint8_t(g);
                row[x * 4 + 2] = uint8_t(bl);
                row[x * 4 + 3] = uint8_t(a);
            }
        } else if (bits == 24) {
            std::memcpy(row, image.constScanLine(y), rowBytes);
        } else {
            for (int x = 0; x < w; ++x) {
                QRgb c = image.pixel(x, y);
                row[x * 3] = uint8_t(qRed(c));
                row[x * 3 + 1] = uint8_t(qGreen(c));
                row[x * 3 + 2] = uint8_t(qBlue(c));
            }
        }
        z.next_in = line.data();
        z.avail_in = uInt(line.size());
        if (!compress(Z_NO_FLUSH))
            return false;
    }
    z.next_in = nullptr;
    z.avail_in = 0;
    if (!compress(Z_FINISH) || compressed > 0x7FFFFFFFu)
        return false;
    return out.putAt(lengthAt, be32Bytes(uint32_t(compressed)).data(), 4) &&
           out.put(be32Bytes(uint32_t(crc)).data(), 4) && putChunk(out, "IEND", nullptr, 0);
}

} // namespace

namespace {
// The first bytes of a picture file, where both headers give what a look ahead needs; none
// when the file cannot be opened.
struct PictureHead {
    std::array<uint8_t, 32> bytes{};
    size_t got = 0;
    std::span<const uint8_t> span() const { return {bytes.data(), got}; }
};
std::optional<PictureHead> readPictureHead(const std::string& path)
{
    fs::File f = fs::openRegular(path, "rb");
    if (!f)
        return std::nullopt;
    PictureHead head;
    head.got = std::fread(head.bytes.data(), 1, head.bytes.size(), f.get());
    return head;
}
} // namespace

std::optional<int64_t> pictureFileBytes(const std::string& path)
{
    // Both headers give the sides within their first 26 bytes.
    const std::optional<PictureHead> head = readPictureHead(path);
    if (!head)
        return std::nullopt;
    const size_t got = head->got;
    const std::span<const uint8_t> b = head->span();
    int64_t w = 0, h = 0;
    if (isPng(b) && got >= 24 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
        w = be32(b.data() + 16);
        h = be32(b.data() + 20);
    } else if (isBmp(b) && got >= 26) {
        if (bytes::getLe32(b.data() + 14) == 12) {
            w = bytes::getLe16(b.data() + 18);
            h = bytes::getLe16(b.data() + 20);
        } else {
            w = int32_t(bytes::getLe32(b.data() + 18));
            h = int32_t(bytes::getLe32(b.data() + 22));
        }
    } else {
        return std::nullopt;
    }
    // A BMP stored top-down gives a negative height.
    return std::abs(w) * std::abs(h) * 4;
}

std::optional<int64_t> pictureDecodeExtraBytes(const std::string& path)
{
    const std::optional<PictureHead> head = readPictureHead(path);
    if (!head)
        return std::nullopt;
    const size_t got = head->got;
    const std::span<const uint8_t> b = head->span();
    if (!isPng(b) || got < 26 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return 0;
    const int64_t dots = int64_t(be32(b.data() + 16)) * int64_t(be32(b.data() + 20));
    const int depth = b[24], colourType = b[25];
    // 16 bits a channel decode to 64-bit dots (a grey one to 16-bit) before the picture
    // takes its own form. Other forms decode into the picture's own form, or into one
    // smaller than the 32 bits a dot it is counted at.
    return depth == 16 ? dots * (colourType == 0 ? 2 : 8) : 0;
}

bool Bitmap::loadFile(const std::string& path, int64_t maxPixelBytes)
{
    auto bytes = fs::readFile(path, fs::FileKind::Picture);
    if (!bytes)
        return false;
    return loadBytes(*bytes, maxPixelBytes);
}

bool Bitmap::loadBytes(std::span<const uint8_t> bytes, int64_t maxPixelBytes)
{
    if (bytes.empty())
        return false;
    // A mod's pictures are PNG or BMP; whatever else Qt's plugins would make of the bytes
    // (GIF, JPEG, ICO, the PBM family, XPM ...) is not a picture of a mod.
    std::optional<PngInfo> png;
    const char* format = nullptr;
    if (isPng(bytes)) {
        png = walkPng(bytes);
        if (!png)
            return false;   // cut or malformed
        format = "png";
    } else if (isBmp(bytes)) {
        if (!bmpCoversItsSize(bytes))
            return false;   // cut, or rows the file does not hold
        format = "bmp";
    } else {
        return false;
    }
    const std::optional<std::vector<uint8_t>> fitted = png ? std::nullopt : bmpWithFittingColourCount(bytes);
    if (fitted)
        bytes = *fitted;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              qsizetype(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    QSize size = reader.size();
    if (size.isValid() && !sizeAllowed(size.width(), size.height(), 32, std::min(maxPixelBytes, kMaxPixelBytes)))
        return false;
    QImage img;
    if (!reader.read(&img) || img.isNull() || !sizeAllowed(img.width(), img.height(), 32, maxPixelBytes))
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
    MemoryOut out;
    if (!writePng(*this, out))
        return std::nullopt;
    return std::move(out.bytes);
}

bool Bitmap::savePng(const std::string& path, std::span<const uint8_t> trailer, bool clearReadOnly) const
{
    if (isNull())
        return false;
    return fs::replaceFileInPieces(path, clearReadOnly, [&](fs::PieceWriter& file) {
        FileOut out(file);
        return writePng(*this, out) && file.append(trailer);
    });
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
