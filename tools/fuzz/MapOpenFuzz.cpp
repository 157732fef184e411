// libFuzzer target: the whole map open. An input holds the four map files, the tileset's
// attribute file, the map's script and a choice byte, joined as fuzz::splitParts reads them
// (.qvm, .qve, .qvpr, .qvn, .qva, .tsc, choice); an empty part is a missing file. They go
// into a scratch mod beside fixed pictures, and the map opens as the editor opens it
// (TolvaMap::load: the size limits, zones from cells, clamping, renumbering, tiles against
// the tileset). A map that opens must hold only tiles of its tileset and zone cells that
// name one of its zones, save and open again with the same fields, and compile (when it
// fits a compiled map) to the same tiles, entities and properties, with every zone
// rectangle over cells of its own value, and read back as it was written. The compile
// job (Compile Maps, over a mod naming the map) writes the very compiled map of the saved
// files. The raw files themselves, compiled as a mod without a compiled map is (the zone
// cells read with the compile's own options), give the tiles, entities and script the
// files hold, and rectangles that cover every zone cell with its own value.
#include "model/CompiledMapResource.h"
#include "model/MapJobs.h"
#include "model/ModConfigResource.h"
#include "model/TscFile.h"
#include "model/TolvaMap.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/ui.h"
#include "tools/fuzz/QuietUi.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace tolva::tools;
using namespace tolva::model;

namespace {

[[noreturn]] void broken(const char* rule)
{
    std::fprintf(stderr, "map open: %s\n", rule);
    std::abort();
}

std::string text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The fields a save and an open again must keep.
void expectSame(const TolvaMap& a, const TolvaMap& b)
{
    if (a.width != b.width || a.height != b.height)
        broken("the size changed through a save");
    if (a.tileLayer != b.tileLayer)
        broken("the tiles changed through a save");
    if (a.zoneLayer != b.zoneLayer)
        broken("the zone cells changed through a save");
    if (a.entities != b.entities)
        broken("the entities changed through a save");
    if (a.zones.size() != b.zones.size())
        broken("the zone count changed through a save");
    for (size_t i = 0; i < a.zones.size(); ++i)
        if (a.zones[i].id != b.zones[i].id ||
            text(a.zones[i].name, sizeof a.zones[i].name) != text(b.zones[i].name, sizeof b.zones[i].name))
            broken("a zone changed through a save");
    if (a.properties.size() != b.properties.size())
        broken("the property count changed through a save");
    for (size_t i = 0; i < a.properties.size(); ++i) {
        const EntityProperty &p = a.properties[i], &q = b.properties[i];
        // A text of the longest length is stored cut by one character, with a warning.
        const std::string name = text(p.name, sizeof p.name).substr(0, mapfile::kTextMax - 1);
        const std::string value = text(p.value, sizeof p.value).substr(0, mapfile::kTextMax - 1);
        if (p.entity != q.entity || name != text(q.name, sizeof q.name) || value != text(q.value, sizeof q.value))
            broken("a property changed through a save");
    }
}

void expectConsistent(const TolvaMap& map)
{
    const size_t cells = size_t(map.width) * size_t(map.height);
    if (!TolvaMap::sizeFits(map.width, map.height) || map.tileLayer.size() != cells || map.zoneLayer.size() != cells)
        broken("a map of a refused size or with layers of another size");
    if (map.entityCount != int32_t(map.entities.size()))
        broken("the entity count differs from the list");
    const int columns = map.tileset.Columns();
    for (uint16_t tile : map.tileLayer) {
        const int index = TolvaTileset::IndexFromStored(tile, columns);
        if (index < 0 || index >= map.tileset.tileCount)
            broken("a tile outside the tileset stayed");
    }
    if (map.zones.empty())
        broken("a map without zones");
    for (uint16_t value : map.zoneLayer)
        if (value >= map.zones.size())
            broken("a zone cell names no zone");
}

void expectCompiled(const TolvaMap& map, const CompiledMapResource& compiled)
{
    if (compiled.width() != map.width || compiled.height() != map.height || compiled.tiles() != map.tileLayer)
        broken("the compiled tiles differ from the map's");
    if (compiled.entities.size() != map.entities.size())
        broken("the compiled entity count differs");
    std::vector<size_t> seen(map.entities.size(), 0);
    for (size_t i = 0; i < map.entities.size(); ++i) {
        const MapEntity& e = map.entities[i];
        const CompiledEntity& c = compiled.entities[i];
        if (c.x != e.x || c.y != e.y || c.flagId != e.flagId || c.event != e.event || c.type != e.type ||
            c.flags != e.flags)
            broken("a compiled entity differs from the map's");
    }
    for (const EntityProperty& p : map.properties) {
        if (p.entity < 0 || size_t(p.entity) >= map.entities.size())
            continue;
        const std::vector<CompiledEntityProperty>& list = compiled.entities[size_t(p.entity)].properties;
        size_t& at = seen[size_t(p.entity)];
        if (at >= list.size() || list[at].name != text(p.name, sizeof p.name).substr(0, mapfile::kTextMax - 1) ||
            list[at].value != text(p.value, sizeof p.value).substr(0, mapfile::kTextMax - 1))
            broken("a compiled property differs from the map's");
        ++at;
    }
    for (const CompiledRect& r : compiled.rects) {
        if (r.x + r.w > compiled.width() || r.y + r.h > compiled.height())
            broken("a zone rectangle leaves the map");
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (map.zoneLayer[size_t(y) * size_t(map.width) + size_t(x)] != r.value)
                    broken("a zone rectangle covers a cell of another value");
    }
}

struct Mod {
    std::string folder;
    Mod() : folder(fuzz::scratchFolder("map"))
    {
        std::filesystem::create_directories(folder + "/Stage");
        std::filesystem::create_directories(folder + "/Npc");
        // Tileset A: the full 16 columns, 4 rows; tileset B: 5 columns, 3 rows, so that the
        // stored numbers (16 to a row) differ from the tileset's own.
        tolva::gfx::Bitmap(256, 64, 8).savePng(folder + "/Stage/PrtA.png");
        tolva::gfx::Bitmap(80, 48, 8).savePng(folder + "/Stage/PrtB.png");
        tolva::gfx::Bitmap(16, 16, 24).savePng(folder + "/bkSky.png");
        tolva::gfx::Bitmap(32, 32, 8).savePng(folder + "/Npc/NpcOne.png");
    }
    std::string stage(const std::string& name) const { return folder + "/Stage/" + name; }
    void put(const std::string& name, std::string_view bytes) const
    {
        std::error_code ec;
        std::filesystem::remove(stage(name), ec);
        if (!bytes.empty())
            fuzz::writeFile(stage(name), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

// The raw files of the input compiled as they stand.
void expectRawCompile(const Mod& mod, const std::vector<std::string_view>& parts)
{
    CompiledMapResource raw;
    if (!raw.CompileMap(mod.folder, "Open"))
        return;
    const auto bytes = [](std::string_view part) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    };
    mapfile::Tiles tiles;
    if (mapfile::decodeQvm(bytes(parts[0]), tiles, [](const mapfile::Tiles&) { return true; }) != mapfile::QvmStatus::Ok)
        broken("a compile took a tile file that does not read");
    if (raw.width() != tiles.width || raw.height() != tiles.height || raw.tiles() != tiles.cells)
        broken("a compile of the raw files holds other tiles than the tile file");
    mapfile::Entities entities;
    if (mapfile::decodeQve(bytes(parts[1]), entities, {.countIn16Bits = true}) != mapfile::QveStatus::Ok)
        broken("a compile took an entity file that does not read");
    if (raw.entities.size() != entities.list.size())
        broken("a compile of the raw files holds another entity count");
    for (size_t i = 0; i < raw.entities.size(); ++i) {
        const CompiledEntity& c = raw.entities[i];
        const MapEntity& e = entities.list[i];
        if (c.x != e.x || c.y != e.y || c.flagId != e.flagId || c.event != e.event || c.type != e.type ||
            c.flags != e.flags)
            broken("a compile of the raw files holds another entity");
    }
    if (raw.plainScript != DecodeTsc(parts[5]))
        broken("a compile of the raw files holds another script");
    const size_t cells = size_t(raw.width()) * raw.height();
    std::vector<uint16_t> zoneCells(cells, 0);
    if (!parts[3].empty()) {
        mapfile::Zones zones;
        if (mapfile::decodeQvn(bytes(parts[3]), cells, zones,
                               {.keepZones = false, .limitZoneCount = false, .bareMagicIsCells = true}) !=
            mapfile::QvnStatus::Ok)
            broken("a compile took a zone file that does not read");
        zoneCells = zones.cells;
    }
    std::vector<bool> covered(cells, false);
    for (const CompiledRect& r : raw.rects) {
        if (r.w == 0 || r.h == 0 || r.x + r.w > raw.width() || r.y + r.h > raw.height())
            broken("a compile of the raw files has a zone rectangle outside the map");
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const size_t at = size_t(y) * raw.width() + size_t(x);
                if (zoneCells[at] != r.value)
                    broken("a compile of the raw files has a zone rectangle over a cell of another value");
                covered[at] = true;
            }
    }
    for (size_t at = 0; at < cells; ++at)
        if (!covered[at] && zoneCells[at] != 0)
            broken("a compile of the raw files leaves a zone cell without its rectangle");
}

// A mod naming the map "Again" on either tileset, as Compile Maps sees one.
const ModConfigResource& jobMod(const Mod& mod, const std::string& tileset)
{
    static ModConfigResource mods[2];
    ModConfigResource& m = mods[tileset == "B"];
    if (m.maps.empty()) {
        m.path = mod.folder;
        if (m.AddMap("Again", "Again", tileset, "One", "One", "Sky", 0, 0, -1) != 0)
            broken("the job's mod does not take its map");
    }
    return m;
}

} // namespace

TOLVA_FUZZ_MAX_LEN(1u << 20)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every warning box is answered at once (tiles beyond the tileset).
    static fuzz::QuietUi ui;
    static const Mod mod;
    tolva::console::Capture quiet; // the readers' lines would flood the run

    const std::vector<std::string_view> parts = fuzz::splitParts(data, size, 7);
    const bool narrow = !parts[6].empty() && (parts[6][0] & 1);
    const std::string tileset = narrow ? "B" : "A";
    mod.put("Open.qvm", parts[0]);
    mod.put("Open.qve", parts[1]);
    mod.put("Open.qvpr", parts[2]);
    mod.put("Open.qvn", parts[3]);
    mod.put(tileset + ".qva", parts[4]);
    mod.put("Open.tsc", parts[5]);
    for (const char* old : {"Again.qvm", "Again.qve", "Again.qvpr", "Again.qvn", "Again.tsc"})
        mod.put(old, {});

    expectRawCompile(mod, parts);

    StageRecord record;
    record.setFile("Open");
    record.setTileset(tileset);
    record.setBackground("Sky");
    record.setSpritesheet1("One");
    record.setSpritesheet2("One");

    TolvaMap map;
    const int result = map.load(record, mod.folder);
    if (result != MAP_LOAD_OK && result != MAP_LOAD_TILES_CLEARED)
        return 0;
    expectConsistent(map);

    // Saved under another name (the script moves along) and opened again.
    if (!map.saveAs("Again", false, mod.folder))
        broken("a map that opened does not save");
    TolvaMap again;
    StageRecord saved = record;
    saved.setFile("Again");
    if (const int r = again.load(saved, mod.folder); r != MAP_LOAD_OK)
        broken("a saved map does not open again as it was");
    expectSame(map, again);

    if (map.width > CompiledMapResource::kMaxSize || map.height > CompiledMapResource::kMaxSize)
        return 0;
    if (parts[5].empty())
        mod.put("Again.tsc", "\n");   // a compile needs the script
    CompiledMapResource compiled;
    if (!compiled.CompileMap(mod.folder, "Again"))
        broken("a saved map of a compilable size does not compile");
    expectCompiled(map, compiled);
    std::vector<uint8_t> bytes = compiled.SaveToBytes();
    if (bytes.empty())
        return 0;
    CompiledMapResource read;
    if (!read.LoadFromBytes(bytes, false, "Again.qvcm"))
        broken("a compiled map does not read back");
    if (read.tiles() != compiled.tiles() || read.width() != compiled.width() || read.height() != compiled.height())
        broken("a compiled map reads back with other tiles");
    // The file keeps positions inside the map and flag and event numbers of 0..9999: values
    // beyond are stored at the nearest end.
    std::vector<CompiledEntity> stored = compiled.entities;
    for (CompiledEntity& e : stored) {
        e.x = std::min(e.x, compiled.width());
        e.y = std::min(e.y, compiled.height());
        e.flagId = std::min<uint16_t>(e.flagId, 9999);
        e.event = std::min<uint16_t>(e.event, 9999);
    }
    if (read.entities != stored)
        broken("a compiled map reads back with other entities");
    // The game reads the first 64 rectangles; the save warns of the rest.
    const size_t kept = std::min<size_t>(compiled.rects.size(), CompiledMapResource::kMaxFileRects);
    if (!std::equal(read.rects.begin(), read.rects.end(), compiled.rects.begin(), compiled.rects.begin() + ptrdiff_t(kept)))
        broken("a compiled map reads back with other zone rectangles");
    if (read.plainScript != compiled.plainScript)
        broken("a compiled map reads back with another script");

    // Compile Maps over a mod naming the saved map writes the same compiled map.
    if (!CompileMapToFile(jobMod(mod, tileset), 0, false))
        broken("the compile job does not compile a map that compiles");
    CompiledMapResource job;
    if (!job.Load(mod.stage("Again.qvcm")))
        broken("the compile job's file does not read");
    if (job.width() != read.width() || job.height() != read.height() || job.tiles() != read.tiles())
        broken("the compile job writes other tiles");
    // The job adds at most the entities AddEntity takes, and a property of a name an entity
    // has already gives that one its value.
    std::vector<CompiledEntity> expected(read.entities.begin(),
                                         read.entities.begin() + std::min<ptrdiff_t>(ptrdiff_t(read.entities.size()),
                                                                                     CompiledMapResource::kMaxAddedEntities));
    for (CompiledEntity& e : expected) {
        std::vector<CompiledEntityProperty> merged;
        for (const CompiledEntityProperty& p : e.properties) {
            auto same = std::find_if(merged.begin(), merged.end(), [&](const CompiledEntityProperty& q) { return q.hash == p.hash; });
            if (same != merged.end())
                same->value = p.value;
            else
                merged.push_back(p);
        }
        e.properties = std::move(merged);
    }
    if (job.entities != expected)
        broken("the compile job writes other entities");
    if (job.rects != read.rects)
        broken("the compile job writes other zone rectangles");
    if (job.plainScript != read.plainScript)
        broken("the compile job writes another script");
    mod.put("Again.qvcm", {});
    return 0;
}
