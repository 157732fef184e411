// libFuzzer target: any bytes through the zone file (.qvn) decoder, for a few map sizes and
// every option. Zones that decode must encode and decode again to the same cells.
#include "model/MapFileFormats.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

// The zone layer of a large map runs far past 4096 bytes.
TOLVA_FUZZ_MAX_LEN(1u << 20)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (uint64_t cells : {uint64_t(0), uint64_t(1), uint64_t(12), uint64_t(size), uint64_t(1) << 40}) {
        for (int form = 0; form < 4; ++form) {
            mapfile::QvnOptions options;
            options.keepZones = form != 1;
            options.limitZoneCount = form != 2;
            options.bareMagicIsCells = form == 3;
            mapfile::Zones zones;
            if (mapfile::decodeQvn({data, size}, cells, zones, options) != mapfile::QvnStatus::Ok)
                continue;
            if (!options.keepZones || !options.limitZoneCount)
                continue;
            std::vector<mapfile::ZoneRow> rows;
            for (const MapZone& z : zones.list)
                rows.push_back({z.id, z.name});
            std::vector<uint8_t> bytes = mapfile::encodeQvn(rows, zones.cells);
            mapfile::Zones again;
            if (mapfile::decodeQvn(bytes, zones.cells.size(), again) != mapfile::QvnStatus::Ok ||
                again.cells != zones.cells || again.list.size() != zones.list.size())
                std::abort();
        }
    }
    return 0;
}
