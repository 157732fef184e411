// PNG round trips at every depth, the grey-palette trap of the decoder, and refused input.
#include "platform/fs.h"
#include "platform/gfx.h"
#include "tests/support/Digest.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolva::gfx;

namespace {

struct Picture {
    const char* name;
    int bits;
    bool greyRamp;   // indexed: a grey ramp table, which the decoder would turn into grey
};

Bitmap makePicture(const Picture& p)
{
    Bitmap b(7, 5, p.bits);   // odd width: packed rows end mid-byte
    if (b.isIndexed()) {
        std::vector<Color> table;
        for (int i = 0; i < b.colorCount(); ++i) {
            int g = b.colorCount() > 1 ? i * 255 / (b.colorCount() - 1) : 0;
            table.push_back(p.greyRamp ? rgb(g, g, g) : rgb(i * 37 % 256, 255 - i, i * 11 % 256));
        }
        b.setColorTable(table);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                b.setPixelIndex(x, y, (x * 3 + y * 5) % b.colorCount());
    } else {
        b.setHasAlpha(p.bits == 32);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                b.setPixel(x, y, rgb(x * 30, y * 50, x * y * 7));
        if (p.bits == 32) {
            b.row32(0)[0] = 0;            // fully transparent
            b.row32(1)[1] = 0x80402010;   // half transparent, premultiplied
        }
    }
    return b;
}

void expectSamePicture(const Bitmap& a, const Bitmap& b, const char* name)
{
    ASSERT_FALSE(b.isNull()) << name;
    EXPECT_EQ(b.bitsPerPixel(), a.bitsPerPixel()) << name;
    EXPECT_EQ(b.width(), a.width()) << name;
    EXPECT_EQ(b.height(), a.height()) << name;
    EXPECT_EQ(b.hasAlpha(), a.hasAlpha()) << name;
    EXPECT_EQ(b.colorTable(), a.colorTable()) << name;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            EXPECT_EQ(b.pixel(x, y), a.pixel(x, y)) << name << " at " << x << "," << y;
            EXPECT_EQ(b.pixelIndex(x, y), a.pixelIndex(x, y)) << name << " at " << x << "," << y;
            EXPECT_EQ(b.alpha(x, y), a.alpha(x, y)) << name << " at " << x << "," << y;
        }
}

const Picture kPictures[] = {
    {"1-bit", 1, false},         {"4-bit", 4, false},       {"4-bit grey ramp", 4, true},
    {"8-bit", 8, false},         {"8-bit grey ramp", 8, true}, {"24-bit", 24, false},
    {"32-bit with alpha", 32, false},
};

std::vector<uint8_t> qtPng(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(GfxPng, RoundTripsEveryDepthWithItsColourTable)
{
    TempDir dir;
    const std::vector<uint8_t> trailer(8, 0);
    for (const Picture& p : kPictures) {
        const Bitmap original = makePicture(p);
        auto png = original.encodePng();
        ASSERT_TRUE(png) << p.name;
        Bitmap fromBytes;
        ASSERT_TRUE(fromBytes.loadBytes(*png)) << p.name;
        // The 32-bit picture's half-transparent pixel loses precision once through
        // premultiplication; from then on the round trip is exact.
        if (p.bits == 32) {
            auto again = fromBytes.encodePng();
            Bitmap second;
            ASSERT_TRUE(second.loadBytes(*again));
            expectSamePicture(fromBytes, second, p.name);
            EXPECT_EQ(fromBytes.pixel(0, 0), 0u);
            EXPECT_EQ(fromBytes.alpha(1, 1), 0x80);
            EXPECT_EQ(fromBytes.pixel(2, 2), original.pixel(2, 2));
        } else {
            expectSamePicture(original, fromBytes, p.name);
        }
        // Through a file, with a trailer behind the PNG data.
        // Appended rather than added: GCC 12 reports a false overlap (-Wrestrict) there.
        const std::string file =
            dir.file(std::string("p").append(std::to_string(p.bits)).append(p.greyRamp ? "g" : "").append(".png"));
        ASSERT_TRUE(fromBytes.savePng(file, trailer)) << p.name;
        std::string onDisk = readBytes(file);
        ASSERT_GE(onDisk.size(), 8u);
        EXPECT_EQ(onDisk.substr(onDisk.size() - 8), std::string(8, '\0')) << p.name;
        Bitmap fromFile;
        ASSERT_TRUE(fromFile.loadFile(file)) << p.name;
        expectSamePicture(fromBytes, fromFile, p.name);
    }
}

TEST(GfxPng, PicturesWrittenByQtKeepTheirDepth)
{
    // Qt's decoder turns a palette that is a grey ramp into a grey picture; the picture must
    // come back indexed with the same table.
    QImage grey(3, 2, QImage::Format_Indexed8);
    QList<QRgb> ramp;
    for (int i = 0; i < 256; ++i)
        ramp.push_back(qRgb(i, i, i));
    grey.setColorTable(ramp);
    grey.fill(7);
    grey.setPixel(2, 1, 200);
    Bitmap b;
    ASSERT_TRUE(b.loadBytes(qtPng(grey)));
    EXPECT_EQ(b.bitsPerPixel(), 8);
    EXPECT_EQ(b.colorCount(), 256);
    EXPECT_EQ(b.pixelIndex(0, 0), 7);
    EXPECT_EQ(b.pixelIndex(2, 1), 200);

    QImage rgbImage(2, 2, QImage::Format_RGB32);
    rgbImage.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(b.loadBytes(qtPng(rgbImage)));
    EXPECT_EQ(b.bitsPerPixel(), 24);
    EXPECT_EQ(b.pixel(1, 1), rgb(1, 2, 3));
    EXPECT_FALSE(b.hasAlpha());

    QImage argb(2, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(255, 0, 0, 255));
    ASSERT_TRUE(b.loadBytes(qtPng(argb)));
    EXPECT_EQ(b.bitsPerPixel(), 32);
    EXPECT_TRUE(b.hasAlpha());

    QImage grey8(2, 2, QImage::Format_Grayscale8);
    grey8.fill(100);
    ASSERT_TRUE(b.loadBytes(qtPng(grey8)));
    EXPECT_EQ(b.bitsPerPixel(), 8);
    EXPECT_EQ(b.pixel(0, 0), rgb(100, 100, 100));
}

TEST(GfxPng, LoadsBmpAtItsDepth)
{
    QImage img(3, 2, QImage::Format_Indexed8);
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(1, 1, 1)});
    img.fill(2);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buffer, "BMP"));
    Bitmap b;
    ASSERT_TRUE(b.loadBytes({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}));
    EXPECT_TRUE(b.isIndexed());
    EXPECT_EQ(b.pixel(1, 1), rgb(0, 255, 0));
}

namespace {
// A BMP variant and the colour its dot (x, y) should show.
struct BmpCase {
    const char* name;
    int width, height, bits, compression, headerSize;
    std::vector<uint8_t> data;
};

// Indexed dots hold (x + 3 * row) mod 2^bits; the colour of index i is rgb(i, 255 - i, 7).
Color indexColour(int x, int y, int height, int bits)
{
    const int stored = height < 0 ? y : height - 1 - y;   // bottom-up rows are stored last first
    const int i = (x + 3 * stored) & ((1 << bits) - 1);
    return rgb(i, 255 - i, 7);
}

// Plain rows of 16, 24 or 32 bits, dot (x, row) of colour (8x, 16row, 40), in the stored
// order; 16-bit rows are 5-5-5, or 5-6-5 with colour masks.
std::vector<uint8_t> trueColourRows(int width, int rows, int bits, bool masks)
{
    const size_t rowBytes = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    std::vector<uint8_t> out(rowBytes * size_t(rows), 0);
    for (int row = 0; row < rows; ++row)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = out.data() + rowBytes * size_t(row) + size_t(x) * size_t(bits / 8);
            const int r = 8 * x, g = 16 * row, b = 40;
            if (bits == 16) {
                const uint16_t v = masks ? uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
                                         : uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
            } else {
                p[0] = uint8_t(b);
                p[1] = uint8_t(g);
                p[2] = uint8_t(r);
            }
        }
    return out;
}

// RLE8 or RLE4 data setting every dot: each row one run of index 1 and one stored run.
std::vector<uint8_t> rleRows(int width, int rows, bool fourBits)
{
    std::vector<uint8_t> out;
    const int stored = 4;   // stored dots at the end of each row
    for (int row = 0; row < rows; ++row) {
        out.push_back(uint8_t(width - stored));
        out.push_back(fourBits ? 0x11 : 1);
        out.push_back(0);
        out.push_back(uint8_t(stored));
        if (fourBits) {
            out.push_back(0x23);
            out.push_back(0x45);
        } else {
            for (int i = 0; i < stored; ++i)
                out.push_back(uint8_t(2 + i));
        }
        out.push_back(0);
        out.push_back(0);   // end of the row
    }
    out.back() = 1;   // the last row's end is the picture's end
    return out;
}
} // namespace

// Every kind of BMP a mod may hold loads at its depth and with its dots; the same file
// cut by a byte, or coded so that some dots are never set, is refused: Qt would hand it
// back full-size with those dots as the heap had them.
TEST(GfxPng, BmpsLoadWhenTheirDataCoversThemAndAreRefusedWhenNot)
{
    const BmpCase cases[] = {
        {"1-bit", 13, 5, 1, 0, 40, bmpIndexRows(13, 5, 1)},
        {"4-bit", 13, 5, 4, 0, 40, bmpIndexRows(13, 5, 4)},
        {"8-bit", 13, 5, 8, 0, 40, bmpIndexRows(13, 5, 8)},
        {"8-bit top-down", 13, -5, 8, 0, 40, bmpIndexRows(13, 5, 8)},
        {"8-bit, core header", 13, 5, 8, 0, 12, bmpIndexRows(13, 5, 8)},
        {"8-bit, 124-byte header", 13, 5, 8, 0, 124, bmpIndexRows(13, 5, 8)},
        {"16-bit", 13, 5, 16, 0, 40, trueColourRows(13, 5, 16, false)},
        {"16-bit, colour masks", 13, 5, 16, 3, 40, trueColourRows(13, 5, 16, true)},
        {"24-bit", 13, 5, 24, 0, 40, trueColourRows(13, 5, 24, false)},
        {"24-bit top-down", 13, -5, 24, 0, 40, trueColourRows(13, 5, 24, false)},
        {"32-bit", 13, 5, 32, 0, 40, trueColourRows(13, 5, 32, false)},
        {"32-bit, colour masks", 13, 5, 32, 3, 40, trueColourRows(13, 5, 32, false)},
        {"32-bit, colour masks, 108-byte header", 13, 5, 32, 3, 108, trueColourRows(13, 5, 32, false)},
        {"RLE8", 13, 5, 8, 1, 40, rleRows(13, 5, false)},
        {"RLE4", 13, 5, 4, 2, 40, rleRows(13, 5, true)},
    };
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = bmpFile(c.width, c.height, c.bits, c.compression, c.data, c.headerSize);
        Bitmap b;
        ASSERT_TRUE(b.loadBytes(file));
        ASSERT_EQ(b.width(), c.width);
        ASSERT_EQ(b.height(), std::abs(c.height));
        const int rows = std::abs(c.height);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int stored = c.height < 0 ? y : rows - 1 - y;
                Color want;
                if (c.compression == 1 || c.compression == 2) {
                    const int i = x < c.width - 4 ? 1 : 2 + (x - (c.width - 4));
                    want = rgb(i, 255 - i, 7);
                } else if (c.bits <= 8) {
                    want = indexColour(x, y, c.height, c.bits);
                } else {
                    const int r = 8 * x, g = 16 * stored;
                    // A field of n bits widens to 8 as value * 255 / (2^n - 1).
                    const auto widen = [](int value, int bits) { return value * 255 / ((1 << bits) - 1); };
                    if (c.bits == 16)
                        want = rgb(widen(r >> 3, 5), c.compression == 0 ? widen(g >> 3, 5) : widen(g >> 2, 6),
                                   widen(40 >> 3, 5));
                    else
                        want = rgb(r, g, 40);
                }
                if (c.bits == 16) {   // Qt widens a field of 5 or 6 bits to 8 with its own rounding
                    for (int shift : {0, 8, 16})
                        ASSERT_NEAR(int(b.pixel(x, y) >> shift & 0xFF), int(want >> shift & 0xFF), 2)
                            << "dot " << x << "," << y;
                } else {
                    ASSERT_EQ(b.pixel(x, y), want) << "dot " << x << "," << y;
                }
            }
        // One byte short of its data.
        Bitmap cut = makePicture(kPictures[1]);
        EXPECT_FALSE(cut.loadBytes(std::span(file).first(file.size() - 1)));
        EXPECT_EQ(cut.width(), 7);
    }

    // Run-length data that leaves dots unset: a jump, a row ended early, the picture ended
    // early, no end at all.
    const std::vector<uint8_t> full = rleRows(13, 5, false);
    std::vector<uint8_t> jump = full;
    jump.insert(jump.begin(), {0, 2, 1, 0});
    std::vector<uint8_t> shortRow = full;
    shortRow[0] = 2;
    const std::vector<std::vector<uint8_t>> gaps = {jump, shortRow, {0, 1}, {13, 1, 0, 0}, {}};
    for (size_t i = 0; i < gaps.size(); ++i) {
        Bitmap b;
        EXPECT_FALSE(b.loadBytes(bmpFile(13, 5, 8, 1, gaps[i]))) << "case " << i;
    }
    // A 64 x 64 picture holding 1 of its 64 rows, and a 4865 x 4865 one of 147 bytes.
    Bitmap b;
    EXPECT_FALSE(b.loadBytes(bmpFile(64, 64, 8, 0, std::vector<uint8_t>(64, 0))));
    std::vector<uint8_t> huge = bmpFile(4865, 4865, 24, 0, std::vector<uint8_t>(93, 0));
    ASSERT_EQ(huge.size(), 147u);
    EXPECT_FALSE(b.loadBytes(huge));
}

// A BMP whose header counts more colours than its depth holds (a 1-bit picture "of 3
// colours"), its extra entries stored before the dots: it reads with the colours its dots
// can name and the dots where the file header puts them, and without Qt's warning for each
// entry it cannot keep.
TEST(GfxPng, BmpCountingMoreColoursThanItsDepthHolds)
{
    struct Case {
        int bits, counted;
    };
    for (const Case c : {Case{1, 3}, Case{1, 256}, Case{4, 17}, Case{4, 200}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.counted) + " colours");
        Bitmap b;
        ASSERT_TRUE(b.loadBytes(bmpCountingColours(6, 4, c.bits, uint32_t(c.counted))));
        EXPECT_EQ(b.bitsPerPixel(), c.bits);
        EXPECT_EQ(b.colorCount(), 1 << c.bits);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(b.pixel(x, y), indexColour(x, y, 4, c.bits)) << "dot " << x << "," << y;
    }
}

// A mod's pictures are PNG or BMP: the other formats Qt's plugins know are not read.
TEST(GfxPng, OnlyPngAndBmpAreRead)
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    // JPEG is not written through Qt here: its plugin pulls in libjpeg, whose thread-local
    // block is left behind in the loader's tables when the plugin is unloaded at exit, and
    // the leak checker then trips over it. The start of a JPEG file serves as well, since
    // a picture is told by its signature.
    Bitmap jpeg;
    const uint8_t jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01,
                                 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9};
    EXPECT_FALSE(jpeg.loadBytes(jpegStart));
    for (const char* format : {"GIF", "ICO", "PBM", "PPM", "XBM", "XPM", "BMP", "PNG"}) {
        SCOPED_TRACE(format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!img.save(&buffer, format))
            continue;   // no plugin that writes it here
        Bitmap b;
        const bool ours = std::string_view(format) == "BMP" || std::string_view(format) == "PNG";
        EXPECT_EQ(b.loadBytes({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}), ours);
    }
}

TEST(GfxPng, RefusesBadDataAndKeepsThePicture)
{
    Bitmap b = makePicture(kPictures[3]);
    const std::vector<uint8_t> good = *b.encodePng();
    std::vector<uint8_t> zeroWidth = good;
    zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)),   // cut in the data
        std::vector<uint8_t>(good.begin(), good.end() - 12),                          // no end chunk
        std::vector<uint8_t>(good.begin(), good.begin() + 8),                         // signature only
        zeroWidth,
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        Bitmap target = makePicture(kPictures[1]);
        EXPECT_FALSE(target.loadBytes(bad[i])) << "case " << i;
        EXPECT_EQ(target.bitsPerPixel(), 4) << "case " << i;
        EXPECT_EQ(target.width(), 7) << "case " << i;
    }
    Bitmap target;
    EXPECT_FALSE(target.loadFile("/nonexistent/file.png"));
    TempDir dir;
    EXPECT_FALSE(target.loadFile(dir.path()));   // a folder is no picture
    EXPECT_TRUE(target.isNull());
}

TEST(GfxPng, SaveReportsTrueOnlyWhenWritten)
{
    TempDir dir;
    const Bitmap b = makePicture(kPictures[5]);
    EXPECT_FALSE(b.savePng(dir.file("missing/folder/p.png")));
    EXPECT_FALSE(tolva::fs::exists(dir.file("missing/folder/p.png")));
    EXPECT_FALSE(Bitmap().savePng(dir.file("null.png")));
    EXPECT_FALSE(tolva::fs::exists(dir.file("null.png")));

    const std::string file = dir.file("ro.png");
    ASSERT_TRUE(writeBytes(file, "old picture"));
    ASSERT_TRUE(tolva::fs::setReadOnly(file, true));
    EXPECT_FALSE(b.savePng(file, {}, false));
    EXPECT_EQ(readBytes(file), "old picture");
    EXPECT_TRUE(b.savePng(file, {}, true));
    Bitmap back;
    EXPECT_TRUE(back.loadFile(file));
    EXPECT_EQ(back.bitsPerPixel(), 24);
}

// Pictures of every kind Qt writes (partly transparent RGBA, RGB, palettes of 256, 16 and 2
// entries and short ones, grey) decoded to their stored pixels, pinned to the digest of a
// decoder known to be right: however the decoded picture is brought to its stored form,
// the pixels, depth and colour table stay these.
TEST(GfxPng, DecodedPicturesKeepTheirPixels)
{
    uint32_t seed = 5;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    std::vector<QImage> pictures;
    QImage rgba(37, 11, QImage::Format_ARGB32);
    QImage rgb(29, 13, QImage::Format_RGB32);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 37; ++x) {
            if (y < 11)
                rgba.setPixel(x, y, next());
            if (x < 29)
                rgb.setPixel(x, y, next() | 0xFF000000u);
        }
    pictures.push_back(rgba);
    pictures.push_back(rgb);
    for (int colours : {256, 200, 16, 5, 2}) {
        QImage indexed(23, 9, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table.push_back(next() | 0xFF000000u);
        indexed.setColorTable(table);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 23; ++x)
                indexed.setPixel(x, y, int(next() >> 8) % colours);
        pictures.push_back(indexed);
    }
    QImage grey(17, 6, QImage::Format_Grayscale8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 17; ++x)
            grey.scanLine(y)[x] = uchar(next() >> 16);
    pictures.push_back(grey);

    uint64_t h = 0xCBF29CE484222325ull;
    for (const QImage& picture : pictures) {
        Bitmap b;
        ASSERT_TRUE(b.loadBytes(qtPng(picture)));
        const int facts[] = {b.width(), b.height(), b.bitsPerPixel(), b.hasAlpha() ? 1 : 0, b.colorCount()};
        h = digestBytes(facts, sizeof facts, h);
        for (tolva::gfx::Color c : b.colorTable())
            h = digestBytes(&c, sizeof c, h);
        const Bitmap::Pixels32 p = b.pixels32();
        for (int y = 0; y < b.height(); ++y)
            h = digestBytes(p.bits + size_t(y) * size_t(p.stride), size_t(b.width()) * 4, h);
        for (int y = 0; y < b.height(); ++y)
            h = digestBytes(b.image().constScanLine(y), (size_t(b.image().depth()) * size_t(b.width()) + 7) / 8, h);
    }
    EXPECT_EQ(digestHex(h), "75fbd9dbcdf27fe4");
}
