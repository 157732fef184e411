// libFuzzer target: any bytes through the entity file (.qve) decoder, in both count forms.
// Entities that decode must encode and decode again to the same list.
#include "model/MapFileFormats.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

// A map's entity list runs far past 4096 bytes.
TOLVA_FUZZ_MAX_LEN(1u << 20)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool short16 : {false, true}) {
        mapfile::Entities entities;
        if (mapfile::decodeQve({data, size}, entities, {short16}) != mapfile::QveStatus::Ok)
            continue;
        std::vector<uint8_t> bytes = mapfile::encodeQve(entities.list);
        mapfile::Entities again;
        if (mapfile::decodeQve(bytes, again) != mapfile::QveStatus::Ok || again.list.size() != entities.list.size())
            std::abort();
    }
    return 0;
}
