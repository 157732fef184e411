/*
 * Checks that a map draws its layers (back tiles, front tiles, tile-type icons, zones, background)
 * into 32-bit bitmaps, both whole and for a range of cells. The fixture replaces the global
 * tile-type table and the two global icon sheets with ones whose colours are known per cell, so
 * each expected pixel can be computed, and TearDown puts the saved ones back. Most tests draw onto
 * black layers sized to the map and compare single pixels or whole 16 x 16 cells; the last one
 * restores the built-in sheets and pins each layer to a stored digest.
 */
#include "model/TileTypeTable.h"
#include "tests/support/Digest.h"
#include "tests/support/MapFixture.h"

#include <gtest/gtest.h>

using namespace tolva::model;

using tolva::gfx::Bitmap;
using tolva::gfx::Color;
using tolva::gfx::rgb;

namespace {

// Every layer starts this colour, so any pixel a draw leaves alone still compares equal to it.
constexpr Color kBlack = 0;
// Each helper keeps one channel per sheet part, so colour cells, number dots and digits never
// share a colour.
Color iconColour(int attribute) { return rgb(attribute * 3 + 1, 50, 60); }
Color zoneColour(int v) { return rgb(v * 10 + 5, 1, 2); }
Color numberColour(int v) { return rgb(v * 10 + 5, 3, 4); }
Color digitColour(int d) { return rgb(d * 20 + 5, 5, 6); }

// A 3 x 2 map over a 4 x 2 tileset:
//   tiles    0 (back)   1 (front)   2 (hidden)
//            5 (back)   6 (front)   3 (no attribute)
//   zones    0  3  12 / 8  9  100
class MapLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table is global, so it is saved here and restored in TearDown; otherwise later tests
        // would see these rows.
        savedTable = g_TileTypeTable;
        g_TileTypeTable = {};
        // Attributes 1 and 2 are shown and 2 and 3 are front, so attribute 1 is back, 2 is front,
        // 3 is front but hidden and 0 is neither.
        g_TileTypeTable[tolva::model::kTileTypeShownRow][1] = true;
        g_TileTypeTable[tolva::model::kTileTypeShownRow][2] = true;
        g_TileTypeTable[tolva::model::kTileTypeFrontRow][2] = true;
        g_TileTypeTable[tolva::model::kTileTypeFrontRow][3] = true;   // front but not shown

        // The list holds one attribute per tile of the 4 x 2 tileset: tile 0 has 1, tile 5 has 1,
        // tile 6 has 2, tile 3 has 0, which gives the roles in the class comment.
        f.writeTileset("Cave", 4, 2, {1, 2, 3, 0, 0, 1, 2, 0});
        ASSERT_TRUE(map.tileset.Load(f.mod.path, "Cave"));
        ASSERT_TRUE(map.resize(3, 2));
        const int tiles[] = {0, 1, 2, 5, 6, 3};
        // Index i fills cell (i % 3, i / 3); for example, i = 4 sets cell (1, 1) to tile 6.
        for (int i = 0; i < 6; ++i)
            map.setTile(i % 3, i / 3, tiles[i]);
        // Zones cover a colour-and-number cell (0, 3, 8), two-digit values (9, 12) and one past
        // the 14 colour cells (100).
        map.zoneLayer = {0, 3, 12, 8, 9, 100};

        // Icon sheets with known colours (the map's tileset loaded the built-in ones first).
        savedIcons = g_TileTypeIcons.bitmap();
        savedGrid = g_NetGridIcons.bitmap();
        // Attribute a gets the 16 x 16 cell at column a % 16, row a / 16, filled with its own
        // colour.
        Bitmap icons(256, 256, 32);
        for (int a = 0; a < 256; ++a)
            tolva::gfx::fillRect(icons, {(a % 16) * 16, (a / 16) * 16, 16, 16}, iconColour(a));
        g_TileTypeIcons.bitmap() = icons;
        // The zone sheet is transparent but for its cells' opaque parts: whole colour cells,
        // a 2 x 2 dot at (6, 6) of each number, whole 8 x 8 digits.
        Bitmap grid(224, 32, 32);
        grid.setHasAlpha(true);
        // The top row holds 14 colour cells of 16 dots, which is the sheet's full 224-dot width.
        for (int v = 0; v < 14; ++v)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    grid.setPixel(v * 16 + x, y, zoneColour(v));
        // Numbers 0 to 8 sit in the lower row's first nine cells, each opaque only in a 2 x 2 dot.
        for (int v = 0; v <= 8; ++v)
            for (int y = 6; y < 8; ++y)
                for (int x = 6; x < 8; ++x)
                    grid.setPixel(v * 16 + x, 16 + y, numberColour(v));
        // Digits start at x = 144, just after the nine number cells, and ten 8-wide digits reach
        // the sheet's 224-dot edge.
        for (int d = 0; d < 10; ++d)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    grid.setPixel(144 + d * 8 + x, 16 + y, digitColour(d));
        g_NetGridIcons.bitmap() = grid;
    }
    void TearDown() override
    {
        g_TileTypeTable = savedTable;
        g_TileTypeIcons.bitmap() = savedIcons;
        g_NetGridIcons.bitmap() = savedGrid;
    }

    // One black 16 x 16 cell per map cell, so expected pixels fall at cell * 16.
    Bitmap layer() const
    {
        Bitmap b(map.width * 16, map.height * 16, 32);
        tolva::gfx::fillRect(b, b.rect(), kBlack);
        return b;
    }
    // The colour of a whole 16 x 16 cell, or a marker when it is not one colour.
    static Color cellColour(const Bitmap& b, int cx, int cy, int ox = 0, int oy = 0)
    {
        // Every dot is compared with the cell's top-left one; ox and oy move the cell grid for
        // canvases drawn away from the origin.
        const Color c = b.pixel(ox + cx * 16, oy + cy * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (b.pixel(ox + cx * 16 + x, oy + cy * 16 + y) != c)
                    return 0xFFFFFFFF;
        return c;
    }

    MapFixture f;
    TolvaMap map;
    TileTypeTable savedTable;
    Bitmap savedIcons, savedGrid;
};

} // namespace

TEST_F(MapLayers, BackAndFrontTilesFollowTheTileTypeTable)
{
    Bitmap back = layer(), front = layer(), all = layer();
    map.drawBackTiles(back);
    map.drawFrontTiles(front);
    map.drawTiles(all, 0, 0);
    // Back holds only tiles with shown, non-front attributes (0 and 5), front only shown front
    // ones (1 and 6); tiles 2 and 3 appear in neither.
    const Color expectBack[2][3] = {{tileColour(0), kBlack, kBlack}, {tileColour(5), kBlack, kBlack}};
    const Color expectFront[2][3] = {{kBlack, tileColour(1), kBlack}, {kBlack, tileColour(6), kBlack}};
    const int tiles[2][3] = {{0, 1, 2}, {5, 6, 3}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(cellColour(back, x, y), expectBack[y][x]);
            EXPECT_EQ(cellColour(front, x, y), expectFront[y][x]);
            // drawTiles ignores the table, so every cell shows its own tile, hidden or not.
            EXPECT_EQ(cellColour(all, x, y), tileColour(tiles[y][x]));
        }
}

TEST_F(MapLayers, TileTypesShowTheAttributeIconOfEveryCell)
{
    Bitmap types = layer();
    map.drawTileTypes(types);
    // Each cell shows the icon of its tile's attribute, even where the tile itself is not drawn.
    const int attrs[2][3] = {{1, 2, 3}, {1, 2, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(cellColour(types, x, y), iconColour(attrs[y][x])) << x << "," << y;
}

TEST_F(MapLayers, ZonesShowColourAndNumber)
{
    Bitmap zones = layer();
    map.drawZones(zones);
    struct Case {
        int cx, cy, v;
    } cases[] = {{0, 0, 0}, {1, 0, 3}, {2, 0, 12}, {0, 1, 8}, {1, 1, 9}, {2, 1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        const int ox = c.cx * 16, oy = c.cy * 16;
        // For 12 the cell is zoneColour(12), then tens digit 1 and units digit 2; for 100 there is
        // no colour cell, and both digits are 0.
        const Color colour = c.v < 14 ? zoneColour(c.v) : kBlack;   // cells past the sheet draw nothing
        EXPECT_EQ(zones.pixel(ox, oy), colour);
        EXPECT_EQ(zones.pixel(ox + 15, oy + 15), colour);
        // Only values up to 8 have a number cell; its dot leaves the colour visible at (8, 8).
        if (c.v <= 8) {
            EXPECT_EQ(zones.pixel(ox + 6, oy + 6), numberColour(c.v));
            EXPECT_EQ(zones.pixel(ox + 7, oy + 7), numberColour(c.v));
            EXPECT_EQ(zones.pixel(ox + 8, oy + 8), colour);
        } else {
            // Tens digit at (+1, +4), units digit at (+7, +4), 8 x 8 each.
            EXPECT_EQ(zones.pixel(ox + 0, oy + 4), colour);
            // The tens digit spans x 1 to 8 and the units digit x 7 to 14, so the units digit,
            // drawn over it, covers the shared columns 7 and 8.
            EXPECT_EQ(zones.pixel(ox + 1, oy + 4), digitColour((c.v / 10) % 10));
            EXPECT_EQ(zones.pixel(ox + 6, oy + 11), digitColour((c.v / 10) % 10));
            EXPECT_EQ(zones.pixel(ox + 7, oy + 4), digitColour(c.v % 10));
            EXPECT_EQ(zones.pixel(ox + 14, oy + 11), digitColour(c.v % 10));
            EXPECT_EQ(zones.pixel(ox + 15, oy + 4), colour);
            EXPECT_EQ(zones.pixel(ox + 7, oy + 12), colour);
        }
    }
}

TEST_F(MapLayers, BackgroundRepeatsFromItsOffsetCorner)
{
    Bitmap picture(24, 20, 32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
            picture.setPixel(x, y, rgb(x * 10, y * 10, 99));
    picture.savePng(f.mod.path + "/bkGrad.png");
    ASSERT_TRUE(map.background.Load(f.mod.path + "/bkGrad.png"));
    // The map is 80 x 48 dots against a 24 x 20 picture, so neither side holds a whole number of
    // copies.
    ASSERT_TRUE(map.resize(5, 3));   // 80 x 48 dots: several copies each way
    Bitmap bk = layer();
    map.drawBackground(bk);
    // The expected column is (x + 16) % 24 and the row (y + 12) % 20: x = 79 gives column 23 and y
    // = 47 gives row 19, so a copy ends exactly at the map's bottom-right corner.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(bk.pixel(x, y), rgb(((x + 16) % 24) * 10, ((y + 12) % 20) * 10, 99)) << x << "," << y;

    // Without a picture there is nothing to repeat.
    map.background = TolvaBitMap();
    Bitmap none = layer();
    map.drawBackground(none);
    EXPECT_EQ(none.pixel(0, 0), kBlack);
}

TEST_F(MapLayers, RectangleFormsDrawOnlyTheirCellsAtTheOrigin)
{
    Bitmap canvas(200, 200, 32);
    tolva::gfx::fillRect(canvas, canvas.rect(), kBlack);
    // Only cell (0, 1), tile 5, is asked for; the dots just left of it and just past its 16
    // columns stay black.
    map.drawBackTilesInRect(canvas, 100, 50, 0, 1, 0, 1);
    EXPECT_EQ(cellColour(canvas, 0, 0, 100, 50), tileColour(5));
    EXPECT_EQ(canvas.pixel(99, 50), kBlack);
    EXPECT_EQ(canvas.pixel(116, 50), kBlack);

    // Edges below 0 are raised to 0 and the cells start at the origin; edges beyond the map are cut.
    Bitmap cut(200, 200, 32);
    tolva::gfx::fillRect(cut, cut.rect(), kBlack);
    // The range is raised to (0, 0) and cut to the 3 x 2 map, so cell (1, 0) lands at 10 + 16, and
    // the fourth column, past the map, stays black.
    map.drawFrontTilesInRect(cut, 10, 10, -4, -4, 99, 99);
    EXPECT_EQ(cellColour(cut, 1, 0, 10, 10), tileColour(1));
    EXPECT_EQ(cellColour(cut, 1, 1, 10, 10), tileColour(6));
    EXPECT_EQ(cellColour(cut, 3, 0, 10, 10), kBlack);
    map.drawTileTypesInRect(cut, 150, 150, 2, 0, 2, 0);
    EXPECT_EQ(cellColour(cut, 0, 0, 150, 150), iconColour(3));
    // Zone 3 shows its colour at the cell corner and its number dot at +6, +6.
    map.drawZonesInRect(cut, 150, 100, 1, 0, 1, 0);
    EXPECT_EQ(cut.pixel(150, 100), zoneColour(3));
    EXPECT_EQ(cut.pixel(156, 106), numberColour(3));
}

TEST_F(MapLayers, OneCellRedrawMatchesAFullRedraw)
{
    Bitmap layers[4] = {layer(), layer(), layer(), layer()};
    map.drawBackTiles(layers[0]);
    map.drawFrontTiles(layers[1]);
    map.drawTileTypes(layers[2]);
    map.drawZones(layers[3]);
    // Edit one cell, then redraw just that cell as the map editor does.
    map.setTile(2, 0, 6);
    map.setZone(2, 0, 4);
    // Clearing the cell first gives it the black start of a fresh layer, so nothing from the old
    // tile can remain where the new draw leaves dots alone.
    for (Bitmap& b : layers)
        tolva::gfx::fillRect(b, {32, 0, 16, 16}, kBlack);
    map.drawBackTilesInRect(layers[0], 32, 0, 2, 0, 2, 0);
    map.drawFrontTilesInRect(layers[1], 32, 0, 2, 0, 2, 0);
    map.drawTileTypesInRect(layers[2], 32, 0, 2, 0, 2, 0);
    map.drawZonesInRect(layers[3], 32, 0, 2, 0, 2, 0);

    Bitmap fresh[4] = {layer(), layer(), layer(), layer()};
    map.drawBackTiles(fresh[0]);
    map.drawFrontTiles(fresh[1]);
    map.drawTileTypes(fresh[2]);
    map.drawZones(fresh[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layers[i].image(), fresh[i].image()) << "layer " << i + 1;
    EXPECT_EQ(cellColour(layers[1], 2, 0), tileColour(6));
}

TEST_F(MapLayers, ScaledTileAndBackgroundBlocks)
{
    Bitmap canvas(64, 64, 32);
    tolva::gfx::fillRect(canvas, canvas.rect(), kBlack);
    // The expected tile is 5, which matches column 1, row 1 of the 4-wide tileset (1 + 1 * 4); map
    // cell (1, 1) holds tile 6. At scale 2 it covers dots 8 to 39.
    map.drawTileScaled(canvas, 8, 8, 1, 1, 2);   // tile 5, 32 x 32 dots
    EXPECT_EQ(canvas.pixel(8, 8), tileColour(5));
    EXPECT_EQ(canvas.pixel(39, 39), tileColour(5));
    EXPECT_EQ(canvas.pixel(40, 40), kBlack);

    ASSERT_TRUE(map.background.Load(f.mod.path + "/bkBlue.png"));   // 24 x 20, one colour
    Bitmap bk(64, 64, 32);
    tolva::gfx::fillRect(bk, bk.rect(), kBlack);
    // The expected pixels show 16 x 16 blocks at x 16 and 40 and at y 0 and 20, with black between
    // them.
    map.drawBackgroundInRect(bk, 1, 0, 2, 2);   // dots 16..47 x 0..31, blocks every 24 x 20
    EXPECT_EQ(bk.pixel(16, 0), rgb(0, 0, 200));
    EXPECT_EQ(bk.pixel(31, 15), rgb(0, 0, 200));
    EXPECT_EQ(bk.pixel(32, 0), kBlack);   // the block is 16 wide, the step 24
    EXPECT_EQ(bk.pixel(40, 20), rgb(0, 0, 200));
    EXPECT_EQ(bk.pixel(15, 0), kBlack);
}

// The five layers of a larger map drawn with the built-in icon sheets (partly transparent),
// pinned to the digests of a renderer known to be right: however the layers are drawn, the
// pixels stay these.
TEST_F(MapLayers, FiveLayersWithTheBuiltInSheetsKeepTheirPixels)
{
    // SetUp replaced the sheets, so these copies are the built-in ones; the widths confirm both
    // loaded.
    ASSERT_EQ(savedIcons.width(), 256);
    ASSERT_EQ(savedGrid.width(), 224);
    g_TileTypeIcons.bitmap() = savedIcons;
    g_NetGridIcons.bitmap() = savedGrid;
    for (int a = 0; a < 256; ++a) {
        // Roughly two thirds of the attributes are shown and one fifth are front, so all four
        // mixes of the two rows occur.
        g_TileTypeTable[tolva::model::kTileTypeShownRow][a] = a % 3 != 0;
        g_TileTypeTable[tolva::model::kTileTypeFrontRow][a] = a % 5 == 0;
    }
    Bitmap bk(40, 24, 32);
    bk.setHasAlpha(true);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            bk.setPixel(x, y, rgb(x * 6, y * 10, (x ^ y) * 8));
    map.background.bitmap() = bk;
    ASSERT_TRUE(map.resize(24, 17));
    uint32_t seed = 99;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 24; ++x) {
            // A fixed-seed linear congruential step gives the same map on every run, which the
            // stored digests require.
            seed = seed * 1103515245 + 12345;
            map.setTile(x, y, int((seed >> 16) % 8));
            // Values 0 to 129 reach colour cells, number cells, two-digit values and values past
            // the sheet.
            map.zoneLayer[size_t(x + y * 24)] = uint16_t((seed >> 8) % 130);
        }
    Bitmap layers[5] = {layer(), layer(), layer(), layer(), layer()};
    map.drawBackground(layers[0]);
    map.drawBackTiles(layers[1]);
    map.drawFrontTiles(layers[2]);
    map.drawTileTypes(layers[3]);
    map.drawZones(layers[4]);
    const char* expected[5] = {"45b377d80d5645a5", "cbdac00f7312bf25", "7623a80bba31a325", "f16b242e25412e55",
                              "ab75c1db6f760214"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The stored pixels, alpha byte included.
        const Bitmap::Pixels32 p = layers[i].pixels32();
        uint64_t h = 0xCBF29CE484222325ull;
        // Each row is hashed from its start using the stride, and only width * 4 bytes are taken,
        // so any row padding never enters the digest.
        for (int y = 0; y < layers[i].height(); ++y)
            h = digestBytes(p.bits + size_t(y) * size_t(p.stride), size_t(layers[i].width()) * 4, h);
        EXPECT_EQ(digestHex(h), expected[i]);
    }
}
