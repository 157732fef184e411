#pragma once
// A TolvaTileset is a picture of 16 x 16 tiles with one attribute byte per tile, kept beside
// it in a .qva file.
#include "model/TolvaBitMap.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tolva::model {

// The icon sheets: tile-type icons (16 x 16, attribute a at ((a mod 16) * 16,
// (a div 16) * 16)) and zone cells (colour cell v at (v * 16, 0); the numbers 0 to 8 at
// (v * 16, 16); the 8 x 8 digits 0 to 9 at (144 + d * 8, 16)). The first TolvaTileset
// loads them, each from its file in the current folder or else from the built-in sheet.
extern TolvaBitMap g_TileTypeIcons;
extern TolvaBitMap g_NetGridIcons;
extern const char* const g_TileTypeIconsFile;   // "TE_Tiles.png"
extern const char* const g_NetGridIconsFile;    // "TE_NetGrid.png"

class TolvaTileset {
public:
    static constexpr int kTileSize = 16;
    static constexpr int kMaxColumns = 16;   // the map numbering and the .qva have 16 columns

    TolvaTileset();
    ~TolvaTileset();
    TolvaTileset(const TolvaTileset&) = delete;
    TolvaTileset& operator=(const TolvaTileset&) = delete;

    // Loads "<modFolder>/Stage/Prt<name>.png" and the attributes from
    // "<modFolder>/Stage/<name>.qva". False when the name is not a safe file name, the
    // picture does not load or is smaller than one tile (then tileCount is 0 and there are
    // no attributes and no picture), or when the .qva file cannot be opened (then the picture and zeroed
    // attributes stay). A .qva shorter than the tileset leaves the rest 0; one longer is
    // read as far as the tileset goes; either prints a WARNING.
    bool Load(const std::string& modFolder, const std::string& name);
    // As Load, the picture taken from the budget when one is given (TolvaBitMap::Load).
    bool Load(const std::string& modFolder, const std::string& name, PictureBudget* budget, std::string* refusal);
    // SaveAttributes under its own name.
    bool Save();
    // Saves the picture to the path it was loaded from and the attributes as
    // "<folder>/Stage/<name>.qva" (the folder of the last Load); false when either write
    // fails or the name is not a safe file name.
    bool SaveAttributes(const std::string& newName);
    // Why the last save failed, as a sentence naming the file that was not written and why;
    // empty after a save that wrote.
    const std::string& saveFailure() const { return m_saveFailure; }

    // Draws tile `index` (the tileset's own numbering) to (x, y); nothing for an index
    // outside the tileset.
    void DrawTile(int index, int x, int y, tolva::gfx::Bitmap& dc, bool transparent);
    // Draws the icon of the tile's attribute from g_TileTypeIcons to (x, y).
    void DrawTileType(int index, int x, int y, tolva::gfx::Bitmap& dc, bool transparent);
    // Sets the tile count (rounded up to whole rows), keeping the attributes of the first
    // tiles and zeroing new ones, and resizes the picture to count * 256 / width dots of
    // height. Refused for a count of 0 or below, an empty tileset or one that would exceed
    // the largest picture, or, for a picture of a budget, when the new picture does not fit
    // in what is left beside the old one (then why in refusal, as ResizeRefusal gives it).
    bool Resize(int count, std::string* refusal = nullptr);
    // Why the picture cannot take its share of its budget for that many tiles (a sentence
    // naming its file); empty when it can, when it holds no share, or when the count is
    // refused for another reason.
    std::string ResizeRefusal(int count) const;

    // Tiles per row of the picture (width div 16), 0 for an empty picture.
    int Columns() const;
    // A map stores a tile as row * 16 + column of its cell, whatever the tileset's width.
    static int IndexFromStored(int stored, int columns);
    static int StoredFromIndex(int index, int columns);

    uint8_t Attribute(int index) const;   // 0 outside the tileset

    TolvaBitMap picture;
    int32_t tileCount = 0;
    std::vector<uint8_t> attributes;   // tileCount bytes, row-major in the picture's own columns
    std::string name;
    std::string folder;   // the mod folder of the last Load

private:
    static int s_liveCount;
    std::string m_saveFailure;
};

// The .qva layout: 16 bytes per tile row of the picture, column c of row r at r * 16 + c;
// columns at or beyond the picture's width in tiles are 0 in the file and skipped on reading.
std::vector<uint8_t> EncodeTileAttributes(std::span<const uint8_t> attributes, int columns, int rows);
// Fills attributes (columns * rows bytes, zeroed first) from file bytes; returns the number
// of file bytes that were used (at most rows * 16).
size_t DecodeTileAttributes(std::span<const uint8_t> file, int columns, int rows,
                            std::vector<uint8_t>& attributes);

}   // namespace tolva::model
