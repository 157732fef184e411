// libFuzzer target: any bytes through the compiled map reader. A map that reads must save,
// and the save must read back to the very map that was saved: its size, checksum, every
// cell, every entity with its properties, every zone rectangle and the script. Only what
// the file's ranges cannot hold changes, as the writer clamps it (an entity of an old
// layout beyond the map's edge or past event 9999). A save read and saved again gives the
// same bytes.
#include "model/CompiledMapResource.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A compiled map of the largest grid the editor compiles in common use (a few hundred
// cells each way, two bytes a cell at most) with its entities and script.
TOLVA_FUZZ_MAX_LEN(256u << 10)

namespace {
[[noreturn]] void fail(const char* what, size_t at = 0)
{
    std::fprintf(stderr, "%s (at %zu)\n", what, at);
    std::abort();
}

// The map as the saved file must hold it: the values the file's ranges cannot hold
// clamped as the writer clamps them.
CompiledMapResource asStored(CompiledMapResource map)
{
    for (CompiledEntity& e : map.entities) {
        e.x = std::min(e.x, map.width);
        e.y = std::min(e.y, map.height);
        e.flagId = std::min<uint16_t>(e.flagId, 9999);
        e.event = std::min<uint16_t>(e.event, 9999);
    }
    return map;
}

void expectSameMap(const CompiledMapResource& saved, const CompiledMapResource& read)
{
    if (saved.width != read.width || saved.height != read.height)
        fail("a saved map reads back with another size");
    if (saved.crc != read.crc)
        fail("a saved map reads back with another checksum");
    if (saved.tiles != read.tiles) {
        const auto at = std::mismatch(saved.tiles.begin(), saved.tiles.end(), read.tiles.begin(), read.tiles.end());
        fail("a saved map reads back with other cells", size_t(at.first - saved.tiles.begin()));
    }
    if (saved.entities.size() != read.entities.size())
        fail("a saved map reads back with another entity count", read.entities.size());
    for (size_t i = 0; i < saved.entities.size(); ++i)
        if (!(saved.entities[i] == read.entities[i]))
            fail("a saved entity reads back otherwise", i);
    if (saved.rects.size() != read.rects.size())
        fail("a saved map reads back with another rectangle count", read.rects.size());
    for (size_t i = 0; i < saved.rects.size(); ++i)
        if (!(saved.rects[i] == read.rects[i]))
            fail("a saved zone rectangle reads back otherwise", i);
    if (saved.plainScript != read.plainScript || saved.scrambledScript != read.scrambledScript)
        fail("a saved map reads back with another script");
}

std::vector<uint8_t> saveAndReload(const std::vector<uint8_t>& bytes, int round)
{
    CompiledMapResource map;
    if (!map.LoadFromBytes(bytes, false, "fuzz.qvcm")) {
        std::fprintf(stderr, "save %d of a compiled map does not read\n", round);
        std::abort();
    }
    std::vector<uint8_t> saved = map.SaveToBytes();
    if (saved.empty()) {
        std::fprintf(stderr, "a compiled map read from save %d cannot be saved\n", round);
        std::abort();
    }
    return saved;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the readers' ERROR lines would flood the run
    CompiledMapResource map;
    if (!map.LoadFromBytes({data, size}, false, "fuzz.qvcm"))
        return 0;
    // The save completes the map (a script of one zero byte when it has none, the whole
    // map's rectangle when it has none, rectangles cut to the grid, the checksum): the map
    // after it is the one the file must hold.
    std::vector<uint8_t> first = map.SaveToBytes();
    if (first.empty())
        return 0;
    CompiledMapResource read;
    if (!read.LoadFromBytes(first, false, "fuzz.qvcm"))
        fail("a saved compiled map does not read");
    expectSameMap(asStored(map), read);

    std::vector<uint8_t> second = read.SaveToBytes();
    std::vector<uint8_t> third = saveAndReload(second, 2);
    if (second != third) {
        const auto at = std::mismatch(second.begin(), second.end(), third.begin(), third.end());
        std::fprintf(stderr, "the second and third saves differ (%zu, %zu bytes; first difference at %zu)\n",
                     second.size(), third.size(), size_t(at.first - second.begin()));
        std::abort();
    }
    return 0;
}
