// libFuzzer target: any bytes through the zone file (.qvn) decoder, for a few map sizes and
// every option. Zones that decode must encode and decode again to the same cells and the
// same zones (ids and names, in order), and encode again to the same bytes.
#include "model/MapFileFormats.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace tolva::tools;
using namespace tolva::model;

// The zone layer of a large map runs far past 4096 bytes.
TOLVA_FUZZ_MAX_LEN(1u << 20)

namespace {
void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A zone's name as the map keeps it: the text up to its first NUL, at most 255 bytes.
std::string_view nameOf(const MapZone& z)
{
    return std::string_view(z.name, strnlen(z.name, sizeof z.name));
}
// A zone file at its length: tens of thousands of named zones over the cells of a map.
fuzz::GeneratedSeeds manyZones()
{
    std::vector<std::string> names;
    std::vector<mapfile::ZoneRow> zones;
    for (int i = 0; i < 60000; ++i)
        names.push_back("Zone " + std::to_string(i));
    for (int i = 0; i < 60000; ++i)
        zones.push_back({i * 7 - 3, names[size_t(i)]});
    std::vector<uint16_t> cells(200 * 120);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = uint16_t(i / 40 % 60000);
    return {{"many_zones.qvn", mapfile::encodeQvn(zones, cells)}};
}
} // namespace

TOLVA_FUZZ_GENERATED_SEEDS(manyZones)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The cells of a headerless file are a byte each: decoded as 16-bit cells with their
    // zones, and encoded again, they take a few times the file.
    const fuzz::InputCost cost(size, {.fixedBytes = 16u << 20, .bytesPerByte = 32});
    for (uint64_t cells : {uint64_t(0), uint64_t(1), uint64_t(12), uint64_t(size), uint64_t(1) << 40}) {
        for (int form = 0; form < 4; ++form) {
            mapfile::QvnOptions options;
            options.keepZones = form != 1;
            options.limitZoneCount = form != 2;
            options.bareMagicIsCells = form == 3;
            mapfile::Zones zones;
            if (mapfile::decodeQvn({data, size}, cells, zones, options) != mapfile::QvnStatus::Ok)
                continue;
            if (zones.cells.size() != cells)
                fail("the cells decoded are not the map's cell count");
            for (const MapZone& z : zones.list)
                if (nameOf(z).size() > size_t(mapfile::kTextMax))
                    fail("a zone name is longer than 255 bytes");
            if (!options.keepZones && !zones.list.empty())
                fail("zones kept although they were to be skipped");
            if (!options.keepZones || !options.limitZoneCount)
                continue;
            std::vector<mapfile::ZoneRow> rows;
            for (const MapZone& z : zones.list)
                rows.push_back({z.id, nameOf(z)});
            std::vector<uint8_t> bytes = mapfile::encodeQvn(rows, zones.cells);
            mapfile::Zones again;
            if (mapfile::decodeQvn(bytes, zones.cells.size(), again) != mapfile::QvnStatus::Ok)
                fail("encoded zones do not decode");
            if (again.cells != zones.cells)
                fail("encoded zones decode to other cells");
            if (again.list.size() != zones.list.size())
                fail("encoded zones decode to another number of zones");
            for (size_t i = 0; i < zones.list.size(); ++i)
                if (again.list[i].id != zones.list[i].id || nameOf(again.list[i]) != nameOf(zones.list[i]))
                    fail("encoded zones decode to another id or name");
            std::vector<mapfile::ZoneRow> rowsAgain;
            for (const MapZone& z : again.list)
                rowsAgain.push_back({z.id, nameOf(z)});
            if (mapfile::encodeQvn(rowsAgain, again.cells) != bytes)
                fail("zones encoded, decoded and encoded again give other bytes");
        }
    }
    return 0;
}
