#pragma once
// The base game's mod: the one embedded in the editor (written as the game's
// data/dbg-mod.qvmod when that is missing) and the one the sample game folder holds.
#include "model/ModConfigResource.h"

namespace tolva::res {

// The base mod's names, areas, maps and NPC types. full: the whole base game (110 maps and
// every asset); otherwise a small one of four maps for test fixtures. The path is empty.
model::ModConfigResource MakeBaseMod(bool full);

// The number of 16-dot tile rows of a base tileset picture.
int BaseTilesetRows(std::string_view tileset);

} // namespace tolva::res
