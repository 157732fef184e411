/*
 * Sets up the fixture's mod folder on disk and makes it the open mod (g_OpenMod). The constructor
 * first saves the global tile-type table, editor options and working folder, and the destructor
 * puts them back. addMap then creates each map through g_OpenMod, loads it, fills its tiles and
 * entities, and saves it.
 */
#include "tests/support/MapEditFixture.h"

#include "model/MapCompiler.h"
#include "model/StageRecord.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::model;

// The copies are taken in the initializer list, before the body changes any of these globals, so
// the destructor restores what the test started with.
MapEditFixture::MapEditFixture()
    : m_savedTypes(g_TileTypeTable), m_savedOptions(g_Options), m_savedCwd(fs::currentFolder())
{
    g_Options = EditorOptions();
    modPath = dir.path() + "/Mod";
    fs::makeDirectories(modPath + "/Stage");
    fs::makeDirectories(modPath + "/Npc");
    gfx::Bitmap tiles(kTilesetColumns * 16, kTilesetRows * 16, 32);
    for (int i = 0; i < kTilesetColumns * kTilesetRows; ++i) {
        const int x = (i % kTilesetColumns) * 16, y = (i / kTilesetColumns) * 16;
        gfx::fillRect(tiles, {x, y, 16, 16}, tileColour(i));
        gfx::fillRect(tiles, {x + 3, y + 3, 1, 1}, gfx::rgb(0, 0, 0));
    }
    EXPECT_TRUE(tiles.savePng(stage("PrtCave.png")));
    // The attribute file holds 16 bytes per tileset row, whatever the column count, so attribute i
    // goes to byte row*16+column: index 5 is row 1, column 1, byte 17.
    std::string qva(size_t(kTilesetRows) * 16, '\0');
    for (size_t i = 0; i < kAttributes.size(); ++i)
        qva[(i / kTilesetColumns) * 16 + i % kTilesetColumns] = char(kAttributes[i]);
    EXPECT_TRUE(writeBytes(stage("Cave.qva"), qva));
    gfx::Bitmap bk(24, 20, 32);
    gfx::fillRect(bk, bk.rect(), backgroundColour());
    gfx::fillRect(bk, {0, 0, 4, 4}, gfx::rgb(200, 200, 0));
    EXPECT_TRUE(bk.savePng(modPath + "/bkBlue.png"));
    for (const char* sheet : {"One", "Two"}) {
        gfx::Bitmap s(64, 64, 32);
        gfx::fillRect(s, s.rect(), gfx::rgb(250, 120, 10));
        EXPECT_TRUE(s.savePng(modPath + "/Npc/Npc" + sheet + ".png"));
    }
    // Every entry is cleared first, so only attributes 1, 2 and 0x41 get a type; attribute 2 is
    // set in both the shown and front rows.
    for (auto& row : g_TileTypeTable)
        row.fill(false);
    g_TileTypeTable[tolva::model::kTileTypeShownRow][1] = true;
    g_TileTypeTable[tolva::model::kTileTypeShownRow][2] = true;
    g_TileTypeTable[tolva::model::kTileTypeFrontRow][2] = true;
    g_TileTypeTable[tolva::model::kTileTypeShownRow][0x41] = true;
    // The mod is cleared before its path is set, so no earlier test's maps remain in the list.
    g_OpenMod.Clear();
    g_OpenMod.config.path = modPath;
}

MapEditFixture::~MapEditFixture()
{
    setMapCompiler(nullptr);   // a test's recording compiler goes with it
    g_OpenMod.Clear();
    // Clearing the mod before restoring the tables means nothing of the test's mod is left once
    // the globals are back.
    g_TileTypeTable = m_savedTypes;
    g_Options = m_savedOptions;
    fs::setCurrentFolder(m_savedCwd);
}

int MapEditFixture::addMap(const std::string& file, const std::string& caption, int width, int height,
                           const std::function<int(int, int)>& tile, const std::vector<MapEntity>& entities)
{
    // Console output is held while this runs and printed only in a failing check's message.
    console::Capture quiet;
    StageRecord r;
    r.setFile(file);
    r.setCaption(caption);
    r.setTileset("Cave");
    r.setBackground("Blue");
    r.setSpritesheet1("One");
    r.setSpritesheet2("Two");
    EXPECT_TRUE(g_OpenMod.CreateMap(r, width, height));
    TolvaMap map;
    EXPECT_EQ(map.load(r), MAP_LOAD_OK) << quiet.text();
    if (tile)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                map.tileLayer[size_t(y) * size_t(width) + size_t(x)] = uint16_t(tile(x, y));
    // Exactly the entities asked for (a new map starts with one at 0, 0).
    map.entities.clear();
    // The count and properties are reset together with the list, so the saved map holds only the
    // appended entities.
    map.entityCount = 0;
    map.properties.clear();
    for (const MapEntity& e : entities)
        map.appendEntity(e);
    EXPECT_TRUE(map.save(false)) << quiet.text();
    // The new map is taken to be the last entry of the mod's list.
    return int(g_OpenMod.config.maps.size()) - 1;
}
