// libFuzzer target: any bytes through the tile file (.qvm) decoder. Tiles that decode must
// encode and decode again to the same cells.
#include "model/MapFileFormats.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mapfile::Tiles tiles;
    // The map model's own limit keeps a hostile size from asking for gigabytes.
    auto accept = [](const mapfile::Tiles& t) { return uint64_t(t.width) * t.height <= 4u << 20; };
    if (mapfile::decodeQvm({data, size}, tiles, accept) != mapfile::QvmStatus::Ok)
        return 0;
    std::vector<uint8_t> bytes = mapfile::encodeQvm(tiles.width, tiles.height, tiles.cells);
    mapfile::Tiles again;
    if (mapfile::decodeQvm(bytes, again, accept) != mapfile::QvmStatus::Ok || again.cells != tiles.cells)
        std::abort();
    return 0;
}
