// libFuzzer target: any bytes through the tile file (.qvm) decoder. Tiles that decode must
// encode and decode again to the same size and cells (a size read the other way round
// keeps the cell count), and encoding that again must give the same bytes. The sizes
// taken are the map editor's own.
#include "model/MapFileFormats.h"
#include "model/TolvaMap.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

// Room for the largest map the editor opens (a million cells of two bytes).
TOLVA_FUZZ_MAX_LEN((2u << 20) + 64)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mapfile::Tiles tiles;
    // The map model's own limit keeps a hostile size from asking for gigabytes.
    auto accept = [](const mapfile::Tiles& t) { return TolvaMap::sizeFits(t.width, t.height); };
    if (mapfile::decodeQvm({data, size}, tiles, accept) != mapfile::QvmStatus::Ok)
        return 0;
    std::vector<uint8_t> bytes = mapfile::encodeQvm(tiles.width, tiles.height, tiles.cells);
    mapfile::Tiles again;
    if (mapfile::decodeQvm(bytes, again, accept) != mapfile::QvmStatus::Ok)
        fuzz::fail("encoded tiles do not decode");
    if (again.width != tiles.width || again.height != tiles.height)
        fuzz::fail("encoded tiles decode to another size");
    if (again.cells != tiles.cells)
        fuzz::fail("encoded tiles decode to other cells");
    if (mapfile::encodeQvm(again.width, again.height, again.cells) != bytes)
        fuzz::fail("tiles encoded twice give other bytes");
    return 0;
}
