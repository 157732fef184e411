#pragma once
// The tile-type table: for each tile attribute value (0..255) five flags read from
// TE_Tiles.ini. Row 3 means "front" (the tile is drawn in the front-tiles layer, else in
// the back-tiles layer), row 4 means "shown" (a tile without it is drawn in neither tile
// layer). Rows 0 to 2 are read and not used.
#include <array>
#include <string>

namespace tolva::model {

using TileTypeTable = std::array<std::array<bool, 256>, 5>;

inline constexpr int kTileTypeFrontRow = 3;
inline constexpr int kTileTypeShownRow = 4;

extern TileTypeTable g_TileTypeTable;

// Reads TE_Tiles.ini from the start folder (the current folder while g_StartDirectory is
// still empty) into g_TileTypeTable. Call once at start-up.
bool LoadTileTypes();
// Reads the catalogue at that path. The first line is skipped; line k + 1 describes
// attribute k: an integer, a word, eight integers and then the five row flags (nonzero is
// true), the rest of the line ignored; attributes beyond the file's lines stay false.
// A missing file leaves every row false; a malformed line prints an ERROR line naming it
// and leaves the table as it was. False in both cases.
bool LoadTileTypes(const std::string& path);

} // namespace tolva::model
