// The PNG a picture is saved as: the rows go into the compressor one at a time, the file
// holds the same bytes a writer of the whole picture at once gives, and a save holds no
// whole copy of the picture.
#include "platform/fs.h"
#include "platform/gfx.h"
#include "tests/support/HostileMod.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolva::gfx;

namespace {

void putBe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t len)
{
    putBe32(out, uint32_t(len));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + len);
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i) {
        c ^= out[i];
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    putBe32(out, c ^ 0xFFFFFFFFu);
}

// The PNG as a writer of the whole picture at once makes it: every row (its filter byte 0
// and its dots at the picture's own depth) in one buffer, compressed whole at level 6 into
// one IDAT chunk.
std::vector<uint8_t> wholePicturePng(const Bitmap& b)
{
    const int w = b.width(), h = b.height();
    int depth = 8, colourType = 2, bytesPerPixel = 3;
    if (b.isIndexed()) {
        depth = b.bitsPerPixel();
        colourType = 3;
    } else if (b.bitsPerPixel() == 32) {
        colourType = 6;
        bytesPerPixel = 4;
    }
    const size_t rowBytes = b.isIndexed() ? (size_t(w) * depth + 7) / 8 : size_t(w) * bytesPerPixel;
    QByteArray raw(qsizetype((rowBytes + 1) * h), '\0');
    const QImage& image = b.image();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = reinterpret_cast<uint8_t*>(raw.data()) + (rowBytes + 1) * y + 1;
        if (b.isIndexed()) {
            const uint8_t* s = image.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const size_t bit = size_t(x) * depth;
                row[bit / 8] |= uint8_t((s[x] & ((1 << depth) - 1)) << (8 - depth - bit % 8));
            }
        } else if (b.bitsPerPixel() == 32) {
            const uint32_t* s = b.row32(y);
            for (int x = 0; x < w; ++x) {
                const uint32_t p = s[x], a = b.hasAlpha() ? p >> 24 : 255;
                uint32_t rgb[3] = {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF};
                for (uint32_t& v : rgb)
                    if (b.hasAlpha() && a < 255)
                        v = a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0u;
                row[x * 4] = uint8_t(rgb[0]);
                row[x * 4 + 1] = uint8_t(rgb[1]);
                row[x * 4 + 2] = uint8_t(rgb[2]);
                row[x * 4 + 3] = uint8_t(a);
            }
        } else if (b.bitsPerPixel() == 24) {
            std::memcpy(row, image.constScanLine(y), rowBytes);
        } else {
            for (int x = 0; x < w; ++x) {
                const QRgb c = image.pixel(x, y);
                row[x * 3] = uint8_t(qRed(c));
                row[x * 3 + 1] = uint8_t(qGreen(c));
                row[x * 3 + 2] = uint8_t(qBlue(c));
            }
        }
    }
    const QByteArray z = qCompress(raw, 6);   // a zlib stream behind a 4-byte length
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    putBe32(ihdr, uint32_t(w));
    putBe32(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(colourType), 0, 0, 0});
    putChunk(png, "IHDR", ihdr.data(), ihdr.size());
    if (b.isIndexed()) {
        const QList<QRgb> table = b.image().colorTable();
        std::vector<uint8_t> plte, trns;
        bool anyAlpha = false;
        for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), qsizetype(1) << depth); ++i) {
            plte.insert(plte.end(), {uint8_t(qRed(table[i])), uint8_t(qGreen(table[i])), uint8_t(qBlue(table[i]))});
            trns.push_back(uint8_t(qAlpha(table[i])));
            anyAlpha |= qAlpha(table[i]) != 255;
        }
        putChunk(png, "PLTE", plte.data(), plte.size());
        if (anyAlpha)
            putChunk(png, "tRNS", trns.data(), trns.size());
    }
    putChunk(png, "IDAT", reinterpret_cast<const uint8_t*>(z.constData()) + 4, size_t(z.size() - 4));
    putChunk(png, "IEND", nullptr, 0);
    return png;
}

struct Shape {
    const char* name;
    int width, height, bits;
    bool alpha;   // 32-bit: an alpha channel
    bool noise;   // dots that do not compress (the compressed data is larger than any buffer)
};

Bitmap makePicture(const Shape& s)
{
    Bitmap b(s.width, s.height, s.bits);
    std::mt19937 random(uint32_t(s.width * 31 + s.height * 7 + s.bits));
    if (b.isIndexed()) {
        std::vector<Color> table;
        for (int i = 0; i < b.colorCount(); ++i)
            table.push_back(rgb(i * 37 % 256, 255 - i, i * 11 % 256));
        b.setColorTable(table);
    }
    b.setHasAlpha(s.alpha);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t v = s.noise ? uint32_t(random()) : uint32_t((x / 4 * 7 + y * 13) % 97) * 0x030507u;
            if (b.isIndexed())
                b.setPixelIndex(x, y, int(v % uint32_t(b.colorCount())));
            else
                b.setPixel(x, y, v & 0xFFFFFF);
        }
    if (s.alpha) {
        // Premultiplied dots of every alpha: the writer takes the premultiplication back.
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const uint32_t a = s.noise ? random() & 0xFF : uint32_t(x * 15 + y) & 0xFF;
                const uint32_t c = b.row32(y)[x];
                b.row32(y)[x] = a << 24 | ((c >> 16 & 0xFF) * a / 255) << 16 | ((c >> 8 & 0xFF) * a / 255) << 8 |
                                (c & 0xFF) * a / 255;
            }
        b.row32(0)[0] = 0;   // fully transparent
    }
    return b;
}

const Shape kShapes[] = {
    {"1 x 1, 1-bit", 1, 1, 1, false, false},
    {"odd width, 1-bit", 13, 5, 1, false, false},
    {"odd width, 4-bit", 7, 9, 4, false, false},
    {"odd width, 8-bit", 301, 17, 8, false, false},
    {"8-bit noise", 523, 700, 8, false, true},
    {"odd width, 16-bit", 11, 6, 16, false, false},
    {"odd width, 24-bit", 33, 9, 24, false, false},
    {"24-bit noise", 999, 211, 24, false, true},
    {"32-bit without alpha", 64, 40, 32, false, false},
    {"odd width, 32-bit with alpha", 17, 19, 32, true, false},
    {"32-bit noise with alpha", 640, 480, 32, true, true},
};

} // namespace

// A table of pictures (every depth, odd widths, a colour table, dots that do not compress so
// that the compressed data passes every buffer of the writer): the saved file, trailer and
// all, and the PNG in memory are byte for byte what the writer of the whole picture gives.
TEST(GfxPngSave, SavedBytesAreThoseOfAWriterOfTheWholePicture)
{
    TempDir dir;
    const std::vector<uint8_t> trailer(8, 0);
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        const Bitmap b = makePicture(s);
        ASSERT_FALSE(b.isNull());
        std::vector<uint8_t> expected = wholePicturePng(b);
        const std::optional<std::vector<uint8_t>> inMemory = b.encodePng();
        ASSERT_TRUE(inMemory);
        EXPECT_TRUE(*inMemory == expected) << inMemory->size() << " bytes, expected " << expected.size();
        const std::string file = dir.file("p.png");
        ASSERT_TRUE(b.savePng(file, trailer));
        expected.insert(expected.end(), trailer.begin(), trailer.end());
        const std::string onDisk = readBytes(file);
        EXPECT_TRUE(onDisk == std::string(expected.begin(), expected.end()))
            << onDisk.size() << " bytes, expected " << expected.size();
    }
}

// Indexed pictures whose colour table holds entries that are not opaque: the tRNS chunk is
// written as by the writer of the whole picture.
TEST(GfxPngSave, ATableWithSeeThroughEntriesIsSavedAsAWriterOfTheWholePictureDoes)
{
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        QImage image(9, 3, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < (1 << bits); ++i)
            table.push_back(qRgba(i * 50 % 256, i, 255 - i, i == 0 ? 0 : i == 1 ? 128 : 255));
        image.setColorTable(table);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, uint((x + y) % (1 << bits)));
        Bitmap b;
        ASSERT_TRUE(b.loadBytes(encodeImagePng(image)));
        ASSERT_TRUE(b.isIndexed());
        ASSERT_EQ(qAlpha(b.image().colorTable()[0]), 0);
        TempDir dir;
        ASSERT_TRUE(b.savePng(dir.file("t.png")));
        const std::vector<uint8_t> expected = wholePicturePng(b);
        EXPECT_TRUE(readBytes(dir.file("t.png")) == std::string(expected.begin(), expected.end()));
    }
}

// Saving a picture of 4096 x 4096 dots (64 MiB) holds no whole copy of it beside the
// picture: what the save adds to the process's peak memory stays far below the picture.
TEST(GfxPngSave, SavingALargePictureHoldsNoWholeCopyOfIt)
{
    Bitmap b(4096, 4096, 32);
    ASSERT_FALSE(b.isNull());
    for (int y = 0; y < b.height(); ++y) {
        uint32_t* row = b.row32(y);
        for (int x = 0; x < b.width(); ++x)
            row[x] = 0xFF000000u | uint32_t((x / 16 + y / 16) % 32) * 0x070503u;
    }
    TempDir dir;
    uint64_t growth = 0;
    {
        PeakMemoryGrowth peak;
        ASSERT_TRUE(b.savePng(dir.file("big.png")));
        growth = peak.bytes();
    }
    EXPECT_LT(growth, 16ull << 20) << "the peak grew by " << (growth >> 20) << " MiB";
    Bitmap back;
    ASSERT_TRUE(back.loadFile(dir.file("big.png")));
    EXPECT_EQ(back.width(), 4096);
    EXPECT_EQ(back.pixel(4095, 4095), b.pixel(4095, 4095));
}

// A save that fails half-way (the file system takes no more than a few KiB) leaves the good
// file that was there whole, and no temporary beside it.
TEST(GfxPngSave, ASaveThatFailsHalfWayLeavesTheOldFileWhole)
{
    TempDir dir;
    const std::string file = dir.file("good.png");
    writeBytes(file, "the good file");
    const Bitmap b = makePicture({"noise", 640, 480, 32, true, true});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A write past the limit fails (EFBIG) instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(b.savePng(file) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save said it wrote";
    EXPECT_TRUE(readBytes(file) == "the good file") << "the good file was replaced";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "a temporary was left";
}
