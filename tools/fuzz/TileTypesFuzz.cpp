// libFuzzer target: any bytes as the tile-type catalogue (TE_Tiles.ini).
#include "model/TileTypeTable.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    LoadTileTypes(fuzz::scratchFile(data, size, ".ini"));
    return 0;
}
