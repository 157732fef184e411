// libFuzzer target: any bytes through the entity file (.qve) decoder, in both count forms.
// Entities that decode must encode and decode again to the same list, every field of every
// entity, and encode again to the same bytes.
#include "model/MapFileFormats.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tolva::model;

// A map's entity list runs far past 4096 bytes.
TOLVA_FUZZ_MAX_LEN(1u << 20)

namespace {
void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool short16 : {false, true}) {
        mapfile::Entities entities;
        if (mapfile::decodeQve({data, size}, entities, {short16}) != mapfile::QveStatus::Ok)
            continue;
        if (entities.list.size() > entities.room)
            fail("more entities than the file holds");
        if (entities.version != 1 && entities.version != 2)
            fail("entities decoded without a recognised magic");
        if (entities.version == 1)
            for (const MapEntity& e : entities.list)
                if (e.flags > 0xFFFF)
                    fail("an entity of the older form has flags beyond 16 bits");
        std::vector<uint8_t> bytes = mapfile::encodeQve(entities.list);
        mapfile::Entities again;
        if (mapfile::decodeQve(bytes, again) != mapfile::QveStatus::Ok)
            fail("encoded entities do not decode");
        if (again.list != entities.list)
            fail("encoded entities decode to another list");
        if (mapfile::encodeQve(again.list) != bytes)
            fail("entities encoded, decoded and encoded again give other bytes");
    }
    return 0;
}
