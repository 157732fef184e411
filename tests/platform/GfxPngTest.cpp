// PNG round trips at every depth, the grey-palette trap of the decoder, and refused input.
#include "platform/fs.h"
#include "platform/gfx.h"
#include "tests/support/Digest.h"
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
