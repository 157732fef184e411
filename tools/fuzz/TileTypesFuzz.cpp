// libFuzzer target: any bytes as the tile-type catalogue (TE_Tiles.ini). A file that does
// not read leaves the table as it was; a table that reads, written out again as a plain
// catalogue of its 256 rows, reads to the same table.
#include "model/TileTypeTable.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tolva::tools;
using namespace tolva::model;

// A whole catalogue of 256 attributes runs past 9 KB.
TOLVA_FUZZ_MAX_LEN(64u << 10)

namespace {
void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    // A pattern no file of few lines gives, so that a table changed by a failed read shows.
    TileTypeTable before{};
    for (int row = 0; row < 5; ++row)
        for (int k = 0; k < 256; ++k)
            before[size_t(row)][size_t(k)] = (k * 7 + row) % 3 == 0;
    g_TileTypeTable = before;
    if (!LoadTileTypes(fuzz::scratchFile(data, size, ".ini"))) {
        if (g_TileTypeTable != before)
            fail("a catalogue that does not read changed the table");
        return 0;
    }
    const TileTypeTable table = g_TileTypeTable;
    std::string again = "Tile types\n";
    for (int k = 0; k < 256; ++k) {
        again += std::to_string(k) + " t 0 0 0 0 0 0 0 0";
        for (int row = 0; row < 5; ++row)
            again += table[size_t(row)][size_t(k)] ? " 1" : " 0";
        again += "\n";
    }
    g_TileTypeTable = before;
    if (!LoadTileTypes(fuzz::scratchFile(reinterpret_cast<const uint8_t*>(again.data()), again.size(), ".ini")))
        fail("the table written out again does not read");
    if (g_TileTypeTable != table)
        fail("the table written out again reads to another table");
    return 0;
}
