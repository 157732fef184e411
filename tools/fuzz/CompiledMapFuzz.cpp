// libFuzzer target: any bytes through the compiled map reader. A map that reads must save,
// and the save must read back to the very map that was saved: its size, checksum, every
// cell, every entity with its properties, every zone rectangle and the script. Only what
// the file's ranges cannot hold changes, as the writer clamps it (an entity of an old
// layout beyond the map's edge or past event 9999). A save read and saved again gives the
// same bytes. Extracted to the separate map files (as Extract Maps writes them), the map's
// files read back to its size and cells, its entities, their properties (cut to what the
// property file holds) and its script, with one zone a rectangle and each cell of the value
// of the last rectangle over it.
#include "model/CompiledMapResource.h"
#include "model/MapFileFormats.h"
#include "model/SharedBitStream.h"
#include "model/TscFile.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace tolva::tools;
using namespace tolva::model;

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
        e.x = std::min(e.x, map.width());
        e.y = std::min(e.y, map.height());
        e.flagId = std::min<uint16_t>(e.flagId, 9999);
        e.event = std::min<uint16_t>(e.event, 9999);
    }
    return map;
}

void expectSameMap(const CompiledMapResource& saved, const CompiledMapResource& read)
{
    if (saved.width() != read.width() || saved.height() != read.height())
        fail("a saved map reads back with another size");
    if (saved.crc != read.crc)
        fail("a saved map reads back with another checksum");
    if (saved.tiles() != read.tiles()) {
        const auto at = std::mismatch(saved.tiles().begin(), saved.tiles().end(), read.tiles().begin(), read.tiles().end());
        fail("a saved map reads back with other cells", size_t(at.first - saved.tiles().begin()));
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

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string textOf(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The text as the property file keeps it.
std::string stored(const std::string& text)
{
    return text.substr(0, std::min(text.find('\0'), size_t(mapfile::kTextMax - 1)));
}

void expectExported(const CompiledMapResource& map)
{
    static const std::string folder = fuzz::scratchFolder("export");
    const std::string base = folder + "/Map";
    if (!map.ExportToFiles(base))
        fail("a compiled map is not extracted");

    mapfile::Tiles tiles;
    if (mapfile::decodeQvm(fileBytes(base + ".qvm"), tiles, [](const mapfile::Tiles&) { return true; }) !=
        mapfile::QvmStatus::Ok)
        fail("an extracted tile file does not read");
    if (tiles.width != map.width() || tiles.height != map.height())
        fail("an extracted tile file reads with another size");
    if (tiles.cells != map.tiles())
        fail("an extracted tile file reads with other cells");

    mapfile::Entities entities;
    if (mapfile::decodeQve(fileBytes(base + ".qve"), entities) != mapfile::QveStatus::Ok)
        fail("an extracted entity file does not read");
    if (entities.list.size() != map.entities.size())
        fail("an extracted entity file reads with another count", entities.list.size());
    for (size_t i = 0; i < map.entities.size(); ++i) {
        const CompiledEntity& c = map.entities[i];
        const MapEntity& e = entities.list[i];
        if (e.x != c.x || e.y != c.y || e.flagId != c.flagId || e.event != c.event || e.type != c.type ||
            e.flags != c.flags)
            fail("an extracted entity reads back otherwise", i);
    }

    std::vector<std::pair<size_t, size_t>> owners;   // (entity, property) in file order
    for (size_t i = 0; i < map.entities.size(); ++i)
        for (size_t k = 0; k < map.entities[i].properties.size(); ++k)
            owners.emplace_back(i, k);
    const std::vector<uint8_t> qvpr = fileBytes(base + ".qvpr");
    SharedBitStream in;
    in.LoadFromMemory(qvpr.data(), qvpr.size());
    in.SetCursor(0);
    uint32_t announced = 0;
    size_t row = 0;
    const mapfile::QvprStatus status = mapfile::decodeQvpr(in, announced, [&](const EntityProperty& p) {
        if (row >= owners.size())
            fail("an extracted property file holds more properties", row);
        const auto [entity, k] = owners[row];
        const CompiledEntityProperty& q = map.entities[entity].properties[k];
        if (size_t(p.entity) != entity || textOf(p.name, sizeof p.name) != stored(q.name) ||
            textOf(p.value, sizeof p.value) != stored(q.value))
            fail("an extracted property reads back otherwise", row);
        ++row;
    });
    if (status != mapfile::QvprStatus::Ok || announced != owners.size() || row != owners.size())
        fail("an extracted property file reads with another count", row);

    mapfile::Zones zones;
    const uint64_t cells = uint64_t(map.width()) * map.height();
    if (mapfile::decodeQvn(fileBytes(base + ".qvn"), cells, zones) != mapfile::QvnStatus::Ok)
        fail("an extracted zone file does not read");
    if (zones.list.size() != map.rects.size())
        fail("an extracted zone file reads with another zone count", zones.list.size());
    std::vector<uint16_t> expected(size_t(cells), 0);
    for (size_t i = 0; i < map.rects.size(); ++i) {
        const CompiledRect& r = map.rects[i];
        if (zones.list[i].id != r.value || textOf(zones.list[i].name, sizeof zones.list[i].name) != "Zone # " + std::to_string(i))
            fail("an extracted zone reads back otherwise", i);
        if (r.value == 0)
            continue;
        for (int y = r.y; y < std::min<int>(r.y + r.h, map.height()); ++y)
            for (int x = r.x; x < std::min<int>(r.x + r.w, map.width()); ++x)
                expected[size_t(y) * map.width() + size_t(x)] = r.value;
    }
    if (zones.cells != expected)
        fail("an extracted zone file reads with other cells");

    const std::vector<uint8_t> tsc = fileBytes(base + ".tsc");
    if (DecodeTsc(std::string_view(reinterpret_cast<const char*>(tsc.data()), tsc.size())) != map.plainScript)
        fail("an extracted script reads back to another text");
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
    expectExported(read);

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
