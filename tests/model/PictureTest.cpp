// Pictures, tilesets with their tile attribute files, the tile-type table and the icon sheets.
#include "model/EditorSettings.h"
#include "model/TileTypeTable.h"
#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"

#include <QColor>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tolva::model;

using namespace tolva;
using gfx::Bitmap;
using gfx::rgb;

namespace {

// A mod folder with a Stage folder holding an 8-bit tileset picture and optionally a .qva.
struct TilesetFixture {
    TempDir dir;
    std::string stage = dir.file("Stage");
    TilesetFixture() { fs::makeDirectories(stage); }

    void picture(const std::string& name, int w, int h)
    {
        Bitmap b(w, h, 8);
        b.setColorTable(std::vector<gfx::Color>{rgb(1, 2, 3), rgb(200, 0, 0), rgb(0, 200, 0), rgb(1, 2, 3)});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.setPixelIndex(x, y, (x / 16 + y / 16) % 3);
        ASSERT_TRUE(b.savePng(stage + "/Prt" + name + ".png"));
    }
    void qva(const std::string& name, const std::string& bytes) { ASSERT_TRUE(writeBytes(stage + "/" + name + ".qva", bytes)); }
};

std::string qvaRows(int rows, int columns)
{
    std::string bytes;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 16; ++c)
            bytes += char(c < columns ? r * 16 + c + 1 : 0xEE);   // 0xEE: bytes beyond the picture
    return bytes;
}

} // namespace

TEST(PictureTileset, NumberingBetweenMapAndTileset)
{
    // 8 columns: map number 17 (row 1, column 1) is tileset index 9, and back.
    EXPECT_EQ(TolvaTileset::IndexFromStored(17, 8), 9);
    EXPECT_EQ(TolvaTileset::StoredFromIndex(9, 8), 17);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(TolvaTileset::IndexFromStored(TolvaTileset::StoredFromIndex(i, 5), 5), i);
    EXPECT_EQ(TolvaTileset::StoredFromIndex(37, 16), 37);
    EXPECT_EQ(TolvaTileset::IndexFromStored(12, 0), 0);   // no division by zero
}

TEST(PictureTileset, LoadsAndSavesAttributesOfANarrowTileset)
{
    TilesetFixture f;
    f.picture("Cave", 128, 64);
    f.qva("Cave", qvaRows(4, 8));
    TolvaTileset t;
    ASSERT_TRUE(t.Load(f.dir.path(), "Cave"));
    EXPECT_EQ(t.Columns(), 8);
    EXPECT_EQ(t.tileCount, 32);
    ASSERT_EQ(t.attributes.size(), 32u);
    EXPECT_EQ(t.attributes[9], 1 * 16 + 1 + 1);   // row 1, column 1
    EXPECT_EQ(t.Attribute(31), 3 * 16 + 7 + 1);
    EXPECT_EQ(t.Attribute(32), 0);

    ASSERT_TRUE(t.Save());
    std::string saved = readBytes(f.stage + "/Cave.qva");
    ASSERT_EQ(saved.size(), 64u);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(saved.substr(size_t(r) * 16, 8), qvaRows(4, 8).substr(size_t(r) * 16, 8));
        EXPECT_EQ(saved.substr(size_t(r) * 16 + 8, 8), std::string(8, '\0')) << "row " << r;
    }
    // The picture was written back with the trailer.
    std::string png = readBytes(f.stage + "/PrtCave.png");
    EXPECT_EQ(png.substr(png.size() - 8), std::string(8, '\0'));
}

TEST(PictureTileset, FullWidthTilesetKeepsSixteenAttributesPerRow)
{
    TilesetFixture f;
    f.picture("Wide", 256, 16);
    std::string bytes;
    for (int c = 0; c < 16; ++c)
        bytes += char(0xF0 + c);
    f.qva("Wide", bytes);
    TolvaTileset t;
    ASSERT_TRUE(t.Load(f.dir.path(), "Wide"));
    EXPECT_EQ(t.tileCount, 16);
    ASSERT_TRUE(t.Save());
    EXPECT_EQ(readBytes(f.stage + "/Wide.qva"), bytes);
}

TEST(PictureTileset, AttributeFileOfTheWrongLengthWarns)
{
    TilesetFixture f;
    f.picture("T", 32, 32);   // 2 columns, 2 rows
    struct Case {
        std::string bytes;
        std::vector<uint8_t> expect;
    };
    const Case cases[] = {
        {std::string("\x05\x06", 2), {5, 6, 0, 0}},                                   // short
        {qvaRows(2, 2) + "junk", {1, 2, 17, 18}},                                      // long
    };
    for (const Case& c : cases) {
        f.qva("T", c.bytes);
        console::Capture cap;
        TolvaTileset t;
        EXPECT_TRUE(t.Load(f.dir.path(), "T"));
        EXPECT_EQ(t.attributes, c.expect);
        EXPECT_TRUE(cap.contains("WARNING: TolvaTileset::Load()")) << cap.text();
    }
}

TEST(PictureTileset, FailedLoadsLeaveNothingToDraw)
{
    TilesetFixture f;
    f.picture("NoQva", 32, 16);
    f.picture("Tiny", 15, 40);
    ASSERT_TRUE(writeBytes(f.stage + "/PrtCut.png", readBytes(f.stage + "/PrtNoQva.png").substr(0, 40)));

    TolvaTileset t;
    // A picture without attribute file: false, the picture and zeroed attributes stay.
    EXPECT_FALSE(t.Load(f.dir.path(), "NoQva"));
    EXPECT_EQ(t.tileCount, 2);
    EXPECT_EQ(t.attributes, std::vector<uint8_t>(2, 0));

    for (const char* name : {"Missing", "Tiny", "Cut", "../Stage/PrtTiny", ""}) {
        EXPECT_FALSE(t.Load(f.dir.path(), name)) << name;
        EXPECT_EQ(t.tileCount, 0) << name;
        EXPECT_TRUE(t.attributes.empty()) << name;
        Bitmap dc(32, 32, 32);
        gfx::fillRect(dc, dc.rect(), rgb(9, 9, 9));
        for (int i = -1; i < 4; ++i) {
            t.DrawTile(i, 0, 0, dc, true);
            t.DrawTile(i, 0, 0, dc, false);
            t.DrawTileType(i, 0, 0, dc, true);
        }
        EXPECT_EQ(dc.pixel(0, 0), rgb(9, 9, 9)) << name;
        EXPECT_FALSE(t.Save()) << name;
    }
}

TEST(PictureTileset, ResizeRoundsUpToWholeRows)
{
    TilesetFixture f;
    f.picture("R", 128, 64);
    f.qva("R", qvaRows(4, 8));
    TolvaTileset t;
    ASSERT_TRUE(t.Load(f.dir.path(), "R"));
    ASSERT_TRUE(t.Resize(35));
    EXPECT_EQ(t.tileCount, 40);
    EXPECT_EQ(t.picture.GetWidth(), 128);
    EXPECT_EQ(t.picture.GetHeight(), 80);
    EXPECT_EQ(t.picture.GetBPP(), 8);
    EXPECT_TRUE(t.picture.IsModified());
    EXPECT_EQ(t.attributes[31], 3 * 16 + 7 + 1);
    EXPECT_EQ(t.attributes[32], 0);
    EXPECT_EQ(t.picture.GetPixel(17, 0), rgb(200, 0, 0));
    EXPECT_EQ(t.picture.GetPixel(0, 79), rgb(1, 2, 3));   // new dots are entry 0

    for (int bad : {0, -5}) {
        EXPECT_FALSE(t.Resize(bad));
        EXPECT_EQ(t.tileCount, 40);
        EXPECT_EQ(t.picture.GetHeight(), 80);
    }
    ASSERT_TRUE(t.Resize(8));
    EXPECT_EQ(t.picture.GetHeight(), 16);
    EXPECT_EQ(t.attributes.size(), 8u);
}

TEST(PictureBitMap, SaveAppendsTrailerAndReloadsTheSamePicture)
{
    TempDir dir;
    TolvaBitMap pic;
    ASSERT_TRUE(pic.LoadFromStream(*Bitmap(3, 2, 4).encodePng()));
    EXPECT_EQ(pic.GetPath(), "resource");
    pic.SetColorTable(0, std::vector<gfx::Color>{rgb(5, 6, 7), rgb(255, 255, 0)});
    EXPECT_TRUE(pic.IsModified());
    pic.SetPixelIndex(2, 1, 1);
    ASSERT_TRUE(pic.Save(dir.file("p.png")));
    EXPECT_FALSE(pic.IsModified());
    std::string bytes = readBytes(dir.file("p.png"));
    EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string(8, '\0'));
    EXPECT_EQ(bytes.substr(bytes.size() - 16, 4), "IEND");

    TolvaBitMap back;
    ASSERT_TRUE(back.Load(dir.file("p.png")));
    EXPECT_EQ(back.GetPath(), dir.file("p.png"));
    EXPECT_EQ(back.GetBPP(), 4);
    EXPECT_EQ(back.GetColorTable(), pic.GetColorTable());
    EXPECT_EQ(back.GetPixel(2, 1), rgb(255, 255, 0));
    EXPECT_EQ(back.GetPixel(0, 0), rgb(5, 6, 7));
    ASSERT_TRUE(back.SaveToLoadedPath());
    EXPECT_EQ(readBytes(dir.file("p.png")), bytes);
}

TEST(PictureBitMap, FailedSaveKeepsTheOldFileAndTheModifiedMark)
{
    TempDir dir;
    TolvaBitMap pic;
    ASSERT_TRUE(pic.LoadFromStream(*Bitmap(2, 2, 24).encodePng()));
    ASSERT_TRUE(pic.ResizeCanvas(4, 3));
    EXPECT_TRUE(pic.IsModified());
    EXPECT_FALSE(pic.Save(dir.file("no/such/folder/p.png")));
    EXPECT_TRUE(pic.IsModified());

    const std::string file = dir.file("ro.png");
    ASSERT_TRUE(writeBytes(file, "keep"));
    fs::setReadOnly(file, true);
    g_Options.clearReadOnly = false;
    EXPECT_FALSE(pic.Save(file));
    EXPECT_EQ(readBytes(file), "keep");
    g_Options.clearReadOnly = true;
    EXPECT_TRUE(pic.Save(file));
    g_Options.clearReadOnly = false;
}

// A picture loaded against a budget keeps its share at its size through resizes. The old
// picture and the new one are both held while the new one is made, so the new size takes
// its whole share beside the old one's, and the old share goes back after: what the budget
// counts never falls below what is held. A size that does not fit beside the picture is
// refused before its dots are had, with why, and the picture keeps its size and its dots.
TEST(PictureBitMap, AResizeTakesTheNewShareBesideTheOldOneAndOneThatDoesNotFitIsRefused)
{
    TempDir dir;
    const std::string file = dir.file("p.png");
    Bitmap made(16, 16, 32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            made.setPixel(x, y, rgb(x * 16, y * 16, 7));
    ASSERT_TRUE(made.savePng(file));
    PictureBudget budget(4096);   // room for the picture (1 KiB) and 3 KiB more
    TolvaBitMap pic;
    ASSERT_TRUE(pic.Load(file, budget));
    EXPECT_EQ(budget.left(), 3072);
    struct Case {
        int w, h;
        bool taken;
        int64_t left;   // after it
        const char* why;
    };
    const Case cases[] = {
        {32, 24, true, 1024, ""},   // 3 KiB beside the 1 KiB held: all of the budget for a moment
        {32, 32, false, 1024,       // the picture of 3 KiB and 4 KiB more: over, though 4 KiB in all
         "at 32 x 32 dots it takes 4 KiB in memory, more than the 1 KiB left of the 4 KiB"},
        {16, 32, false, 1024,       // smaller, but 2 KiB beside the 3 KiB held is over too
         "at 16 x 32 dots it takes 2 KiB in memory, more than the 1 KiB left of the 4 KiB"},
        {16, 16, true, 3072, ""},   // 1 KiB beside 3 KiB: the rest given back after
        {24, 32, true, 1024, ""},   // 3 KiB beside 1 KiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const int w = pic.GetWidth(), h = pic.GetHeight();
        std::string why;
        EXPECT_EQ(pic.ResizeRefusal(c.w, c.h).empty(), c.taken);
        EXPECT_EQ(pic.ResizeCanvas(c.w, c.h, &why), c.taken);
        EXPECT_EQ(budget.left(), c.left);
        if (c.taken) {
            EXPECT_EQ(pic.GetWidth(), c.w);
            EXPECT_EQ(pic.GetHeight(), c.h);
            EXPECT_TRUE(why.empty());
        } else {
            EXPECT_EQ(pic.GetWidth(), w);
            EXPECT_EQ(pic.GetHeight(), h);
            EXPECT_EQ(why, "The picture \"" + file + "\" keeps its size: " + c.why + " all pictures of a mod may take.");
            EXPECT_EQ(why, pic.ResizeRefusal(c.w, c.h));
        }
        // The dots the picture keeps are those it had, at whatever size.
        for (int y = 0; y < std::min(16, pic.GetHeight()); ++y)
            for (int x = 0; x < std::min(16, pic.GetWidth()); ++x)
                ASSERT_EQ(pic.GetPixel(x, y), rgb(x * 16, y * 16, 7)) << x << "," << y;
    }
    // A copy holds no share, so it resizes outside the budget; the picture gone, all is back.
    TolvaBitMap copy = pic;
    EXPECT_TRUE(copy.ResizeRefusal(1024, 1024).empty());
    EXPECT_TRUE(copy.ResizeCanvas(1024, 1024));
    EXPECT_EQ(budget.left(), 1024);
    pic = TolvaBitMap();
    EXPECT_EQ(budget.left(), 4096);
}

// A 16-bit PNG decodes to 64-bit dots before it takes its 32-bit form: those come out of
// the budget while it decodes, and go back once it has.
TEST(PictureBitMap, TheDecodesOwnBuffersComeOutOfTheBudget)
{
    TempDir dir;
    QImage deep(64, 64, QImage::Format_RGBA64);
    deep.fill(QColor(10, 200, 30));
    const std::vector<uint8_t> png = tolva::gfx::encodeImagePng(deep);
    ASSERT_GT(png.size(), 26u);
    ASSERT_EQ(png[24], 16) << "a PNG of 16 bits a channel";
    const std::string file = dir.file("deep.png");
    ASSERT_TRUE(tolva::fs::replaceFileAtomically(file, png));
    const int64_t dots = 64 * 64 * 4, decoding = 64 * 64 * 8;
    struct Case {
        int64_t total;
        bool loads;
    };
    for (const Case c : {Case{dots + decoding - 1, false}, Case{dots + decoding, true}}) {
        SCOPED_TRACE(c.total);
        PictureBudget budget(c.total);
        TolvaBitMap pic;
        std::string why;
        EXPECT_EQ(pic.Load(file, budget, &why), c.loads) << why;
        EXPECT_EQ(budget.left(), c.loads ? c.total - dots : c.total);
        if (c.loads) {
            EXPECT_EQ(pic.GetPixel(5, 5), rgb(10, 200, 30));
        } else {
            EXPECT_NE(why.find("more than the"), std::string::npos) << why;
        }
    }
}

TEST(PictureBitMap, ResizeAndColourTableEditsMarkModifiedAndBadSizesAreRefused)
{
    TolvaBitMap pic;
    EXPECT_FALSE(pic.ResizeCanvas(4, 4));   // nothing loaded
    ASSERT_TRUE(pic.LoadFromStream(*Bitmap(2, 2, 8).encodePng()));
    EXPECT_FALSE(pic.IsModified());
    pic.SetColorTable(0, std::vector<gfx::Color>{0});   // the same colour: no change
    EXPECT_FALSE(pic.IsModified());
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, -1}}) {
        EXPECT_FALSE(pic.ResizeCanvas(w, h));
        EXPECT_EQ(pic.GetWidth(), 2);
        EXPECT_FALSE(pic.IsModified());
    }
    EXPECT_TRUE(pic.ResizeCanvas(3, 1));
    EXPECT_TRUE(pic.IsModified());
    EXPECT_EQ(pic.GetBPP(), 8);
    EXPECT_EQ(pic.GetMaxColorTableEntries(), 256);
    pic.SetModified(false);
    pic.SetPixel(0, 0, 0);   // already entry 0
    EXPECT_FALSE(pic.IsModified());
}

TEST(PictureBitMap, FailedLoadLeavesAnEmptyPicture)
{
    TolvaBitMap pic;
    ASSERT_TRUE(pic.LoadFromStream(*Bitmap(2, 2, 8).encodePng()));
    EXPECT_FALSE(pic.Load("/nonexistent/x.png"));
    EXPECT_TRUE(pic.IsNull());
    EXPECT_EQ(pic.GetPath(), "/nonexistent/x.png");
    Bitmap dc(4, 4, 32);
    pic.Draw(0, 0, 4, 4, dc, 0, 0, true);
    pic.DrawGeneral(dc, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(dc.pixel(0, 0), 0u);
}

namespace {
// Draws a 2 x 1 picture's block (red, entry-0 colour or transparent) stretched x2 over a
// grey 4 x 2 destination and returns the top row.
std::vector<gfx::Color> drawRow(TolvaBitMap& pic, bool transparent, bool stretched)
{
    Bitmap dc(4, 2, 32);
    gfx::fillRect(dc, dc.rect(), rgb(50, 50, 50));
    if (stretched)
        pic.DrawStretched(0, 0, 2, 1, dc, 0, 0, 4, 2, transparent);
    else
        pic.Draw(0, 0, 2, 1, dc, 0, 0, transparent);
    return {dc.pixel(0, 0), dc.pixel(1, 0), dc.pixel(2, 0), dc.pixel(3, 0)};
}
} // namespace

TEST(PictureBitMap, DrawingRulesByDepth)
{
    const gfx::Color grey = rgb(50, 50, 50), red = rgb(255, 0, 0), key = rgb(7, 7, 7);
    TolvaBitMap indexed;
    {
        Bitmap b(2, 1, 8);
        b.setColorTable(std::vector<gfx::Color>{key, red});
        b.setPixelIndex(0, 0, 1);
        ASSERT_TRUE(indexed.LoadFromStream(*b.encodePng()));
    }
    TolvaBitMap alpha;
    {
        Bitmap b(2, 1, 32);
        b.setHasAlpha(true);
        b.setPixel(0, 0, red);   // opaque red; the other pixel fully transparent
        ASSERT_TRUE(alpha.LoadFromStream(*b.encodePng()));
    }
    TolvaBitMap rgb24;
    {
        Bitmap b(2, 1, 24);
        b.setPixel(0, 0, red);
        ASSERT_TRUE(rgb24.LoadFromStream(*b.encodePng()));
    }
    using Row = std::vector<gfx::Color>;
    struct Case {
        const char* name;
        TolvaBitMap* pic;
        bool transparent, stretched;
        Row expect;
    };
    const Case cases[] = {
        {"indexed, transparent: keyed on entry 0", &indexed, true, false, {red, grey, grey, grey}},
        {"indexed, transparent, stretched", &indexed, true, true, {red, red, grey, grey}},
        {"indexed, opaque: copied at the source size", &indexed, false, true, {red, key, grey, grey}},
        {"32-bit, transparent: its own alpha, stretched", &alpha, true, true, {red, red, grey, grey}},
        {"32-bit, opaque: onto black", &alpha, false, false, {red, 0, grey, grey}},
        {"24-bit, transparent: the general draw, a stretched copy", &rgb24, true, true, {red, red, 0, 0}},
        {"24-bit, opaque", &rgb24, false, true, {red, 0, grey, grey}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawRow(*c.pic, c.transparent, c.stretched), c.expect) << c.name;

    // The transparent draw left entry 0 keyed for the general draw too.
    EXPECT_EQ(indexed.GetTransparentColor(), 0);
    Bitmap dc(2, 1, 32);
    gfx::fillRect(dc, dc.rect(), grey);
    indexed.DrawGeneral(dc, 0, 0, 2, 1, 0, 0, 2, 1);
    EXPECT_EQ(dc.pixel(1, 0), grey);
    TolvaBitMap fresh;
    ASSERT_TRUE(fresh.LoadFromStream(*indexed.bitmap().encodePng()));
    fresh.DrawGeneral(dc, 0, 0, 2, 1, 0, 0, 2, 1);
    EXPECT_EQ(dc.pixel(1, 0), key);
}

TEST(PictureTileTypes, ReadsRowsFromTheCatalogue)
{
    TempDir dir;
    const std::string file = dir.file("TE_Tiles.ini");
    ASSERT_TRUE(writeBytes(file,
                           "Tile types\r\n"
                           "0 Air 0 0 0 0 0 0 0 0  0 0 0 0 1 anything here\r\n"
                           "1\tFront\t1 2 3 4 5 6 7 8\t1 0 0 1 1\r\n"
                           "2 Hidden 0 0 0 0 0 0 0 0 0 1 0 -3 0\r\n"
                           "\r\n"));
    g_TileTypeTable[4][200] = true;   // beyond the file: cleared
    ASSERT_TRUE(LoadTileTypes(file));
    EXPECT_TRUE(g_TileTypeTable[kTileTypeShownRow][0]);
    EXPECT_FALSE(g_TileTypeTable[kTileTypeFrontRow][0]);
    EXPECT_TRUE(g_TileTypeTable[kTileTypeShownRow][1]);
    EXPECT_TRUE(g_TileTypeTable[kTileTypeFrontRow][1]);
    EXPECT_TRUE(g_TileTypeTable[0][1]);
    EXPECT_TRUE(g_TileTypeTable[1][2]);
    EXPECT_TRUE(g_TileTypeTable[3][2]);
    EXPECT_FALSE(g_TileTypeTable[4][2]);
    EXPECT_FALSE(g_TileTypeTable[4][200]);
}

TEST(PictureTileTypes, MissingOrMalformedCatalogueIsReported)
{
    TempDir dir;
    g_TileTypeTable = {};
    {
        console::Capture cap;
        EXPECT_FALSE(LoadTileTypes(dir.file("TE_Tiles.ini")));
        EXPECT_TRUE(cap.contains("ERROR: LoadTileTypes()")) << cap.text();
    }
    for (bool row : g_TileTypeTable[4])
        EXPECT_FALSE(row);

    const std::string good = "header\n0 A 0 0 0 0 0 0 0 0 1 1 1 1 1\n";
    ASSERT_TRUE(writeBytes(dir.file("good.ini"), good));
    ASSERT_TRUE(LoadTileTypes(dir.file("good.ini")));
    for (const char* bad : {"1 B 0 0 0 0 0 0 0 0 1 1 1 1\n", "1 B 0 0 0 0 0 0 0 0 1 x 1 1 1\n", "\n1 B 0 0 0 0 0 0 0 0 1 1 1 1 1\n"}) {
        const std::string file = dir.file("bad.ini");
        ASSERT_TRUE(writeBytes(file, good + bad));
        console::Capture cap;
        EXPECT_FALSE(LoadTileTypes(file)) << bad;
        EXPECT_TRUE(cap.contains("line 3")) << cap.text();
        EXPECT_TRUE(g_TileTypeTable[4][0]) << "the table changed on a malformed file";
    }
    g_TileTypeTable = {};
}

// Blank lines after the last tile type are no attributes however many there are; a blank
// line among the types is malformed even when the text after it lies past the 256th type.
TEST(PictureTileTypes, BlankLinesAtTheEndAreNoAttributesBlankLinesBeforeTextAre)
{
    TempDir dir;
    const std::string good = "header\n0 A 0 0 0 0 0 0 0 0 1 1 1 1 1\n";
    const std::string file = dir.file("TE_Tiles.ini");
    ASSERT_TRUE(writeBytes(file, good + std::string(100000, '\n')));
    g_TileTypeTable = {};
    EXPECT_TRUE(LoadTileTypes(file));
    EXPECT_TRUE(g_TileTypeTable[4][0]);
    ASSERT_TRUE(writeBytes(file, good + std::string(400, '\n') + "text\n" + std::string(10, '\n')));
    console::Capture cap;
    EXPECT_FALSE(LoadTileTypes(file));
    EXPECT_TRUE(cap.contains("line 3")) << cap.text();
    g_TileTypeTable = {};
}

TEST(PictureIconSheets, FirstTilesetLoadsTheSheetsFromFileOrBuiltIn)
{
    const std::string before = fs::currentFolder();
    TempDir dir;
    ASSERT_TRUE(fs::setCurrentFolder(dir.path()));
    {
        TolvaTileset first;   // no sheet files here: the built-in sheets
        EXPECT_EQ(g_TileTypeIcons.GetPath(), "resource");
        EXPECT_EQ(g_TileTypeIcons.GetWidth(), 256);
        EXPECT_EQ(g_TileTypeIcons.GetHeight(), 256);
        EXPECT_EQ(g_TileTypeIcons.GetBPP(), 32);
        EXPECT_TRUE(g_TileTypeIcons.HasAlphaChannel());
        EXPECT_EQ(g_NetGridIcons.GetWidth(), 224);
        EXPECT_EQ(g_NetGridIcons.GetHeight(), 32);
        EXPECT_TRUE(g_NetGridIcons.HasAlphaChannel());
        // Attribute 0 shows nothing, other attributes an icon.
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(g_TileTypeIcons.bitmap().alpha(x, 8), 0);
        EXPECT_GT(g_TileTypeIcons.bitmap().alpha(0x41 % 16 * 16 + 8, 0x41 / 16 * 16 + 8), 0);
        for (int v = 0; v < 14; ++v)
            EXPECT_GT(g_NetGridIcons.bitmap().alpha(v * 16 + 8, 8), 0) << "zone colour " << v;

        ASSERT_TRUE(Bitmap(32, 16, 24).savePng(dir.file("TE_Tiles.png")));
        TolvaTileset second;   // another one is alive: nothing is loaded again
        EXPECT_EQ(g_TileTypeIcons.GetWidth(), 256);
    }
    {
        TolvaTileset again;   // the first live one again: the file in the current folder wins
        EXPECT_EQ(g_TileTypeIcons.GetWidth(), 32);
        EXPECT_EQ(g_TileTypeIcons.GetPath(), "TE_Tiles.png");
    }
    ASSERT_TRUE(fs::setCurrentFolder(before));
    TolvaTileset restore;
    EXPECT_EQ(g_TileTypeIcons.GetWidth(), 256);
}

TEST(PictureIconSheets, DrawTileTypeDrawsTheIconOfTheAttribute)
{
    TilesetFixture f;
    f.picture("I", 32, 16);
    f.qva("I", std::string("\x00\x41", 2) + std::string(14, '\0'));
    TolvaTileset t;
    ASSERT_TRUE(t.Load(f.dir.path(), "I"));
    Bitmap dc(32, 16, 32);
    gfx::fillRect(dc, dc.rect(), 0);
    t.DrawTileType(0, 0, 0, dc, true);
    t.DrawTileType(1, 16, 0, dc, true);
    int changedFirst = 0, changedSecond = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            changedFirst += dc.pixel(x, y) != 0;
            changedSecond += dc.pixel(16 + x, y) != 0;
        }
    EXPECT_EQ(changedFirst, 0);
    EXPECT_GT(changedSecond, 100);

    // DrawTile copies the tile's own 16 x 16 block.
    t.DrawTile(1, 0, 0, dc, false);
    EXPECT_EQ(dc.pixel(0, 0), rgb(200, 0, 0));
    EXPECT_EQ(dc.pixel(15, 15), rgb(200, 0, 0));
}
