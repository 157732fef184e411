#pragma once
// One map of the open mod in memory: its size in tiles, a 16-bit tile layer and a 16-bit
// zone layer, its zones, entities and entity properties, its tileset and the pictures the
// map editor draws it with, and the record that describes it in the mod.
//
// A map is stored in the mod's Stage folder in four files named after the map: .qvm
// (tiles), .qve (entities), .qvpr (entity properties) and .qvn (zones); its script (.tsc)
// and compiled form (.qvcm) sit beside them.
#include "model/MapFileFormats.h"
#include "model/PropertyList.h"
#include "model/StageRecord.h"
#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::gfx {
class Bitmap;
}

namespace tolva::model {

// A rectangle of cells of one zone value, in tiles.
struct NetGroupRect {
    int32_t value = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const NetGroupRect&) const = default;
};

// Load result codes.
enum MapLoadResult : int {
    MAP_LOAD_OK = 0,
    MAP_LOAD_NO_QVM = 1,          // .qvm missing or unreadable
    MAP_LOAD_NO_QVE = 2,          // .qve missing
    MAP_LOAD_BAD_QVE = 3,         // .qve not recognised or malformed
    MAP_LOAD_NO_TILESET = 4,
    MAP_LOAD_NO_BACKGROUND = 5,
    MAP_LOAD_NO_SPRITESHEET1 = 6,
    MAP_LOAD_NO_SPRITESHEET2 = 7,
    MAP_LOAD_TILES_CLEARED = 8,   // loaded; tiles beyond the tileset were set to 0
};

class TolvaMap {
public:
    static constexpr int kTileSize = 16;
    // The most entities a map holds: all a compiled map carries (its count has 16 bits).
    static constexpr int kMaxEntities = 0xFFFF;
    // The map editor draws each map into five layer pictures of 16 dots per tile at 32
    // bits; a map whose layers would not fit the largest picture cannot be shown, so it is
    // refused on load, creation and resize.
    static bool sizeFits(int64_t width, int64_t height);
    // The widest (and tallest) map whose layer pictures stay within the largest picture side.
    static constexpr int kMaxSideTiles = tolva::gfx::kMaxSide / kTileSize;
    // Bytes of one 32-bit layer picture of a map of that size.
    static int64_t layerPictureBytes(int64_t width, int64_t height) { return width * height * 16 * 16 * 4; }

    TolvaMap() = default;
    TolvaMap(const TolvaMap&) = delete;
    TolvaMap& operator=(const TolvaMap&) = delete;

    // --- Files ---

    // Loads the map the record names from the open mod's folder; a MapLoadResult. Results
    // 1 to 3 leave the map as it was; 4 to 7 leave the new map without its later pictures.
    // A save of the Stage folder that a kill cut short is finished first; one that cannot
    // be finished and concerns this map refuses it (loadRefusal says so).
    int load(const StageRecord& record);
    int load(const StageRecord& record, const std::string& modFolder);
    // The text of a load result code (negative: that of 0; above 7: that of 7).
    static void getLoadErrorText(int code, char* buffer, size_t size);
    // Why the last load failed where its result code would mislead (a map refused for its
    // size has its '.qvm' file all the same); empty otherwise.
    const std::string& loadRefusal() const { return m_loadRefusal; }
    // Loads the tileset named in info (re-checking the tiles against it) and the background.
    bool loadTilesetAndBackground();
    bool loadTilesetAndBackground(const std::string& modFolder);
    // An empty map of that size under the record, saved at once with a compile asked for.
    bool createEmpty(const StageRecord& record, int width, int height);
    bool save(bool compile);
    // Writes the four map files under the name as one set: a failure or a kill at any step
    // leaves the old four or the new four (a kill past the point of no return is finished by
    // the next load or save in the Stage folder). Refused before anything is written when a
    // file would be more than its reader takes, or would replace a part the last load
    // dropped. A changed name deletes the old .qvm and .qve and moves the old script. True
    // only when all four files were written.
    bool saveAs(const std::string& name, bool compile);
    bool saveAs(const std::string& name, bool compile, const std::string& modFolder);
    // Why the last save failed, as a sentence naming the file that was not written and why;
    // empty after a save that wrote.
    const std::string& saveFailure() const { return m_saveFailure; }
    // A file of the map that is there but that the last load could not take (a property or
    // zone file over its limit or malformed): the map came without it.
    struct DroppedPart {
        std::string path;        // the file a save under the loaded name would replace
        const char* extension;   // ".qvpr" or ".qvn"
        std::string what;        // "its entity properties, because its file \"...\" is ..."
    };
    // What the last load dropped; a save never replaces such a file until
    // acceptDroppedParts() says the user agreed to lose it.
    const std::vector<DroppedPart>& droppedParts() const { return m_dropped; }
    void acceptDroppedParts() { m_dropped.clear(); }
    // Renames all six files of a map (.qvm .qve .qvpr .qvn .tsc .qvcm) in the mod's Stage
    // folder; files that do not exist are skipped. Refused, with nothing renamed, when a
    // name is not a safe file name or any target file exists; a rename that fails half way
    // is undone. Does not change a loaded map's loadedName.
    static bool renameFiles(const std::string& modFolder, const std::string& oldName,
                            const std::string& newName);
    // "<modFolder>/Stage/<name><extension>".
    static std::string stagePath(const std::string& modFolder, const std::string& name,
                                 const char* extension);

    // Replaces every tile at or beyond the tileset's tile count by 0; when any was
    // replaced, warns in a message box and returns true.
    bool checkTilesAgainstTileset();

    // --- Layers (MapLayers.cpp); a cell (x, y) lands at (x * 16, y * 16) ---
    void drawBackground(tolva::gfx::Bitmap& dc);
    void drawBackTiles(tolva::gfx::Bitmap& dc);
    void drawFrontTiles(tolva::gfx::Bitmap& dc);
    void drawTileTypes(tolva::gfx::Bitmap& dc);
    void drawZones(tolva::gfx::Bitmap& dc);
    // The cells x0..x1 x y0..y1 (inclusive, cut to the map), cell (x, y) at
    // ((x - x0) * 16 + originX, (y - y0) * 16 + originY).
    void drawBackTilesInRect(tolva::gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1);
    void drawFrontTilesInRect(tolva::gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1);
    void drawTileTypesInRect(tolva::gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1);
    void drawZonesInRect(tolva::gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1);
    // Every tile, transparent, whatever the tile-type table says.
    void drawTiles(tolva::gfx::Bitmap& dc, int originX, int originY);
    void drawTilesInRect(tolva::gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1);
    // The tileset cell (column, row) stretched to zoom * 16 dots at the origin.
    void drawTileScaled(tolva::gfx::Bitmap& dc, int originX, int originY, int column, int row, int zoom);
    // The background's top-left 16 x 16 block at each step of the background's size
    // across the rectangle of cells.
    void drawBackgroundInRect(tolva::gfx::Bitmap& dc, int x, int y, int widthInCells, int heightInCells);

    // --- Cells (positions in tiles, inside the map) ---
    void setTile(int x, int y, int tilesetIndex);
    int getTile(int x, int y) const;
    void setZone(int x, int y, int value);
    int getZone(int x, int y) const;
    // Whether the cell's tile has one of the solid attributes.
    bool isSolid(int x, int y) const;

    // --- Size and position (MapEdits.cpp) ---
    // New layers of the new size keeping the cells inside both sizes; false (nothing
    // changed) for sizes that do not fit.
    bool resize(int newWidth, int newHeight);
    void shift(int dx, int dy, bool wrap);
    // Copies the columns left of the centre column (-1: width div 2) onto its right.
    void mirror(int center, bool withEntities);

    // --- Zones ---
    int findOrAddZone(std::string_view name);
    bool removeZoneById(int id);
    bool removeZone(std::string_view name);
    MapZone* findZoneById(int id);
    // Covers the zone layer with rectangles of one value each, appended to the list, and
    // raises the maximum to the values of the covered cells the search passes over.
    bool buildNetGroups(std::vector<NetGroupRect>& rects, int& maximum) const;

    // --- Entities ---
    // The adds give the new entity's index, or -1 (nothing added) when the map already
    // holds kMaxEntities; an insert into such a map does nothing.
    int appendEmptyEntity();
    int appendEntity(const MapEntity& entity);
    // Inserts at the index (clamped to 0..count); property rows of the entities at or
    // after the index move with them. Returns the old count.
    int insertEntity(const MapEntity& entity, int index);
    int addEntityAt(int x, int y, int type, int event, int flagId, int flags);
    int duplicateEntity(int index);
    int duplicateEntityAt(int index, int x, int y);
    int deleteEntity(int index);

    // --- Fields ---
    TolvaBitMap background;
    TolvaBitMap spritesheet1, spritesheet2;
    std::vector<MapZone> zones;
    PropertyList properties;
    std::string loadedName;
    StageRecord info;
    int32_t width = 0, height = 0;
    TolvaTileset tileset;
    std::vector<uint16_t> tileLayer;   // width * height tile numbers, row-major
    std::vector<uint16_t> zoneLayer;   // width * height zone values, row-major
    int32_t entityCount = 0;           // always entities.size()
    std::vector<MapEntity> entities;

private:
    std::string m_loadRefusal;
    std::string m_saveFailure;
    std::vector<DroppedPart> m_dropped;
    // The cell index of (x, y), or -1 when the map has no cells or the number is negative.
    int64_t cellIndex(int x, int y) const;
    bool loadPictures(const std::string& modFolder, int& result);
    void setEntities(std::vector<MapEntity> list);
    template <class DrawCell>
    void forCellsInRect(int x0, int y0, int x1, int y1, DrawCell draw) const;
};

} // namespace tolva::model
