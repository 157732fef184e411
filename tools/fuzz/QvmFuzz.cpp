// libFuzzer target: any bytes through the tile file (.qvm) decoder. Tiles that decode must
// encode and decode again to the same size and cells (a size read the other way round
// keeps the cell count), and encoding that again must give the same bytes. The sizes
// taken are the map editor's own.
#include "model/MapFileFormats.h"
#include "model/TolvaMap.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

using namespace tolva::tools;
using namespace tolva::model;

// Room for the largest map the editor opens (a million cells of two bytes).
TOLVA_FUZZ_MAX_LEN((2u << 20) + 64)

namespace {
// Maps of the largest size the editor opens, square and not, with every cell its own.
fuzz::GeneratedSeeds largestMaps()
{
    fuzz::GeneratedSeeds seeds;
    for (const auto& [w, h] : {std::pair<uint16_t, uint16_t>{1000, 1000}, {2000, 500}}) {
        std::vector<uint16_t> cells(size_t(w) * h);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = uint16_t(i * 2654435761u >> 16);
        seeds.emplace_back("largest_" + std::to_string(w) + "x" + std::to_string(h) + ".qvm",
                           mapfile::encodeQvm(w, h, cells));
    }
    return seeds;
}
} // namespace

TOLVA_FUZZ_GENERATED_SEEDS(largestMaps)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decode holds the cells once and the encodes twice: a few times the file.
    const fuzz::InputCost cost(size, {.fixedBytes = 16u << 20, .bytesPerByte = 8});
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
