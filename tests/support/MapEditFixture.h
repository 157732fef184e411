#pragma once
// An open mod (g_OpenMod) in a temporary folder with a small tileset, a background, two
// sprite sheets and maps made on request, plus a tile-type table in which attribute 1 draws
// in the back-tiles layer and attribute 2 in the front-tiles layer. Everything it changes
// is put back when it goes.
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/TileTypeTable.h"
#include "model/TolvaMap.h"
#include "platform/gfx.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <string>
#include <vector>

class MapEditFixture {
public:
    // Tileset "Cave": 4 columns x 2 rows; tile i is a flat colour, tileColour(i), with a
    // black dot at its (3, 3) so that keyed copies show what lies below; attributes below.
    static constexpr int kTilesetColumns = 4, kTilesetRows = 2;
    static inline const std::vector<uint8_t> kAttributes = {0, 1, 1, 2, 2, 1, 0x41, 2};

    MapEditFixture();
    ~MapEditFixture();
    MapEditFixture(const MapEditFixture&) = delete;
    MapEditFixture& operator=(const MapEditFixture&) = delete;

    static tolva::gfx::Color tileColour(int index) { return tolva::gfx::rgb(30 + index * 25, 220 - index * 20, 90); }
    static tolva::gfx::Color backgroundColour() { return tolva::gfx::rgb(0, 0, 150); }

    // A map of that size in the mod's list, saved with tiles from the function (a stored
    // tile number per cell; null leaves every tile 0) and exactly these entities; its position
    // in the list.
    int addMap(const std::string& file, const std::string& caption, int width, int height,
               const std::function<int(int x, int y)>& tile = {}, const std::vector<tolva::model::MapEntity>& entities = {});
    std::string stage(const std::string& file) const { return modPath + "/Stage/" + file; }

    TempDir dir;
    std::string modPath;

private:
    tolva::model::TileTypeTable m_savedTypes;
    tolva::model::EditorOptions m_savedOptions;
    std::string m_savedCwd;
};
