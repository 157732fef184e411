// A compiled map built from a map's separate files (.qvm, .qve, .qvpr, .qvn, .tsc) and
// written back out as them.
#include "model/CompiledMapResource.h"

#include "model/EditorSettings.h"
#include "model/MapFileFormats.h"
#include "model/SharedBitStream.h"
#include "model/TolvaMap.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

namespace tolva::model {

namespace {
// Joins the parts as modPath/Stage/name plus the extension, so modPath "M", name "x" and ".qvm"
// give "M/Stage/x.qvm".
std::string stageFile(const std::string& modPath, const std::string& name, const char* extension)
{
    return modPath + "/Stage/" + name + extension;
}

// Always returns false, so a caller can print the message and fail in one `return damaged(...)`.
bool damaged(const char* kind, const std::string& path)
{
    tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Damaged %s file @ \"%s\"!\r\n", kind,
                           path.c_str());
    return false;
}
} // namespace

bool CompiledMapResource::CompileMap(const std::string& modPath, const std::string& name)
{
    // The name is checked before it is joined into any path.
    if (!tolva::fs::isSafeName(name)) {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - \"%s\" is not a valid map file name\r\n",
                               name.c_str());
        return false;
    }
    CompiledMapResource map;

    // Tiles.
    std::string path = stageFile(modPath, name, ".qvm");
    std::optional<std::vector<uint8_t>> qvm = tolva::fs::readFile(path, tolva::fs::FileKind::MapLayout);
    if (!qvm) {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Unable to open qvm file @ \"%s\"!\r\n",
                               path.c_str());
        return false;
    }
    mapfile::Tiles tiles;
    // The callback sees the decoded header before the cells are read, so an out-of-range size is
    // refused without decoding the grid. Returning false yields Refused, whose message is already
    // printed; that case therefore returns without a second one.
    switch (mapfile::decodeQvm(*qvm, tiles, [&](const mapfile::Tiles& header) {
        const int w = header.width, h = header.height;
        if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize) {
            tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - The map \"%s\" is %d x %d tiles; a "
                                   "compiled map holds 1 to %d each way\r\n",
                                   path.c_str(), w, h, kMaxSize);
            return false;
        }
        return true;
    })) {
    case mapfile::QvmStatus::Ok:
        break;
    case mapfile::QvmStatus::Refused:
        return false;
    case mapfile::QvmStatus::ShortHeader:
    case mapfile::QvmStatus::ShortCells:
        return damaged("qvm", path);
    }
    // The cell count is saved here because `tiles.cells` is moved into the map below, and the .qvn
    // decode later needs the count to match the zone layer to the grid.
    const int w = tiles.width, h = tiles.height;
    const size_t cells = tiles.cells.size();
    // Create resets the fresh object and sets its size. setGrid then replaces the zero-filled grid
    // with the decoded cells, keeping the same width and height.
    map.Create(w, h);
    map.setGrid(static_cast<uint16_t>(w), static_cast<uint16_t>(h), std::move(tiles.cells));

    // Entities.
    path = stageFile(modPath, name, ".qve");
    std::optional<std::vector<uint8_t>> qve = tolva::fs::readFile(path, tolva::fs::FileKind::MapEntities);
    if (!qve) {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Unable to open qve file @ \"%s\"!\r\n",
                               path.c_str());
        return false;
    }
    mapfile::Entities decoded;
    switch (mapfile::decodeQve(*qve, decoded, {.countIn16Bits = true})) {   // the count is kept in 16 bits
    case mapfile::QveStatus::Ok:
        break;
    case mapfile::QveStatus::BadMagic:
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Unable to open qve file @ \"%s\"! "
                               "(INVALID VERSION)\r\n",
                               path.c_str());
        return false;
    case mapfile::QveStatus::NoCount:
    case mapfile::QveStatus::ShortRecords:
        return damaged("qve", path);
    }
    // Fields are copied one by one from MapEntity to CompiledEntity. Each entity's property list
    // stays empty until the .qvpr step fills it.
    map.entities.resize(decoded.list.size());
    for (size_t i = 0; i < decoded.list.size(); ++i) {
        const MapEntity& from = decoded.list[i];
        CompiledEntity& e = map.entities[i];
        e.x = from.x;
        e.y = from.y;
        e.flagId = from.flagId;
        e.event = from.event;
        e.type = from.type;
        e.flags = from.flags;
    }

    // Properties (optional).
    path = stageFile(modPath, name, ".qvpr");
    if (std::optional<std::vector<uint8_t>> qvpr = tolva::fs::readFile(path, tolva::fs::FileKind::MapProperties)) {
        SharedBitStream s;
        s.LoadFromMemory(qvpr->data(), qvpr->size());
        uint32_t announced = 0;
        mapfile::QvprStatus status = mapfile::QvprStatus::Truncated;
        size_t properties = 0;
        try {
            // A row whose entity index is past the entity list is dropped. Because of the
            // short-circuit, only in-range rows advance the counter. Rows past kMaxProperties are
            // not stored but are still counted, so the error below reports the file's full
            // in-range total.
            status = mapfile::decodeQvpr(s, announced, [&](const EntityProperty& row) {
                const uint32_t entity = static_cast<uint32_t>(row.entity);
                if (entity >= map.entities.size() || ++properties > kMaxProperties)
                    return;
                CompiledEntityProperty p;
                p.name = row.name;
                p.value = row.value;
                // HashPropertyName lower-cases at most kMaxText characters before hashing, so
                // FindEntityPropertyByHash matches names regardless of letter case.
                p.hash = HashPropertyName(p.name);
                map.entities[entity].properties.push_back(std::move(p));
            });
        } catch (const std::bad_alloc&) {
            tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - \"%s\" does not fit in memory\r\n",
                                   path.c_str());
            return false;
        }
        // Going over the limit fails the whole compile rather than keeping a cut list.
        if (properties > kMaxProperties) {
            tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - \"%s\" gives its entities %zu "
                                   "properties; a compiled map holds at most %zu\r\n",
                                   path.c_str(), properties, kMaxProperties);
            return false;
        }
        // A wrong version only warns and the compile goes on. A truncated file fails it.
        if (status == mapfile::QvprStatus::BadMagic)
            tolva::console::printf("WARNING: CompiledMapResource::CompileMap() - Unable to open qvpr file @ \"%s\"! "
                                   "(INVALID VERSION\r\n)",
                                   path.c_str());
        else if (status == mapfile::QvprStatus::Truncated)
            return damaged("qvpr", path);
    }

    // Zones (optional): covered with rectangles of one zone value each.
    path = stageFile(modPath, name, ".qvn");
    if (std::optional<std::vector<uint8_t>> qvn = tolva::fs::readFile(path, tolva::fs::FileKind::MapZones)) {
        // Only the cells count here: the names are checked and skipped, and the values are
        // taken as they are.
        mapfile::Zones zones;
        // The zone layer must hold exactly `cells` values, the grid size taken from the .qvm.
        if (mapfile::decodeQvn(*qvn, cells, zones,
                               {.keepZones = false, .limitZoneCount = false, .bareMagicIsCells = true}) !=
            mapfile::QvnStatus::Ok)
            return damaged("qvn", path);
        // A temporary TolvaMap is used only for buildNetGroups, which turns the zone layer into
        // rectangles of one value each. Those are then copied as 16-bit fields into the compiled
        // map.
        TolvaMap cover;
        cover.width = w;
        cover.height = h;
        cover.zoneLayer = std::move(zones.cells);
        std::vector<NetGroupRect> found;
        int maximum = 0;
        cover.buildNetGroups(found, maximum);
        for (const NetGroupRect& r : found)
            map.AddNetGroupRect(static_cast<uint16_t>(r.value), static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y),
                                static_cast<uint16_t>(r.width), static_cast<uint16_t>(r.height));
    }

    // Script (required).
    path = stageFile(modPath, name, ".tsc");
    std::optional<std::vector<uint8_t>> tsc = tolva::fs::readFile(path, tolva::fs::FileKind::Script);
    if (!tsc) {
        tolva::console::printf("ERROR: CompiledMapResource::CompileMap() - Unable to open tsc file @ \"%s\"!\r\n",
                               path.c_str());
        return false;
    }
    // scrambledScript keeps the .tsc bytes exactly as read, and plainScript is the decoded copy.
    // Saving later rebuilds scrambledScript from plainScript with the compiled-map scrambling.
    map.scrambledScript.assign(tsc->begin(), tsc->end());
    map.plainScript = map.scrambledScript;
    DecodeTscInPlace(map.plainScript);

    // With no zone file, or zones that gave no rectangle, the whole map becomes one rectangle of
    // value 0. This matches the default the save path applies.
    if (map.rects.empty())
        map.AddNetGroupRect(0, 0, 0, map.width(), map.height());
    *this = std::move(map);
    return true;
}

// ---------------------------------------------------------------------------------------
// Export

namespace {
// Bytes as a std::string or as unsigned bytes.
template <class Bytes>
bool writeFile(const std::string& path, const Bytes& bytes, bool clearReadOnly)
{
    // Bytes may be a std::string or a byte vector. The message names ExportToFiles whichever
    // export failed.
    if (tolva::fs::replaceFileAtomically(path, bytes, clearReadOnly))
        return true;
    tolva::console::printf("ERROR: CompiledMapResource::ExportToFiles() - Failed to write \"%s\"\r\n", path.c_str());
    return false;
}
} // namespace

bool CompiledMapResource::ExportTsc(const std::string& path) const
{
    // The plain script is encoded back into .tsc form. This file never has a read-only flag
    // cleared, unlike .qvm and .qve, which follow g_Options.clearReadOnly.
    return writeFile(path, EncodeTsc(plainScript), false);
}

std::vector<uint8_t> CompiledMapResource::qveBytes() const
{
    std::vector<MapEntity> rows(entities.size());
    for (size_t i = 0; i < entities.size(); ++i) {
        const CompiledEntity& e = entities[i];
        // The field order mirrors the MapEntity copy in CompileMap, so an export followed by a
        // compile gives back the same entities. Properties go to the .qvpr file instead.
        rows[i] = {e.x, e.y, e.flagId, e.event, e.type, e.flags};
    }
    return mapfile::encodeQve(rows);
}

bool CompiledMapResource::ExportQve(const std::string& path) const
{
    return writeFile(path, qveBytes(), g_Options.clearReadOnly);
}

std::vector<uint8_t> CompiledMapResource::qvmBytes() const { return mapfile::encodeQvm(m_width, m_height, m_tiles); }

bool CompiledMapResource::ExportQvm(const std::string& path) const
{
    return writeFile(path, qvmBytes(), g_Options.clearReadOnly);
}

std::vector<uint8_t> CompiledMapResource::qvnBytes() const
{
    // Each rectangle stands as a zone named by its position, its value as the id.
    std::vector<std::string> names(rects.size());
    // There is one zone row per rectangle, named by its position ("Zone # 0", "Zone # 1", ...).
    // Two rectangles with the same value therefore give two rows with the same id.
    std::vector<mapfile::ZoneRow> zones(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        names[i] = "Zone # " + std::to_string(i);
        zones[i] = {rects[i].value, names[i]};
    }
    // Cells start at 0, so value-0 rectangles are skipped as writing nothing new. Where rectangles
    // overlap, the later one wins. Each rectangle is clipped at the grid edge: x=3 with w=5 on a
    // width of 6 gives x1 = min(8, 6) = 6, so cells 3 to 5 are filled.
    std::vector<uint16_t> cells(m_tiles.size(), 0);
    for (const CompiledRect& r : rects) {
        if (r.value == 0)
            continue;
        int x1 = std::min<int>(r.x + r.w, m_width), y1 = std::min<int>(r.y + r.h, m_height);
        for (int y = r.y; y < y1; ++y)
            for (int x = r.x; x < x1; ++x)
                cells[static_cast<size_t>(x) + static_cast<size_t>(y) * m_width] = r.value;
    }
    return mapfile::encodeQvn(zones, cells);
}

bool CompiledMapResource::ExportQvn(const std::string& path) const { return writeFile(path, qvnBytes(), false); }

std::vector<uint8_t> CompiledMapResource::qvprBytes() const
{
    std::vector<mapfile::PropertyRow> rows;
    for (size_t i = 0; i < entities.size(); ++i)
        for (const CompiledEntityProperty& p : entities[i].properties) {
            // The property file keeps at most 254 characters of each text.
            constexpr size_t kStored = mapfile::kTextMax - 1;
            // Only a warning is printed here. The row below still carries the full text.
            if (p.name.size() > kStored || p.value.size() > kStored)
                tolva::console::printf("WARNING: CompiledMapResource::ExportQvpr() - A property of entity %zu is "
                                       "longer than %zu characters; it is stored cut to %zu\r\n",
                                       i, kStored, kStored);
            // The row's index is the entity's position in the list, which is how CompileMap maps
            // rows back onto entities.
            rows.push_back({static_cast<uint32_t>(i), p.name, p.value});
        }
    SharedBitStream s;
    mapfile::encodeQvpr(s, rows);
    const std::span<const uint8_t> bytes = s.GetBytes();
    // The bytes are copied out because the span points into the local stream, which is destroyed
    // on return.
    return {bytes.begin(), bytes.end()};
}

bool CompiledMapResource::ExportQvpr(const std::string& path) const { return writeFile(path, qvprBytes(), false); }

bool CompiledMapResource::ExportMapFiles(const std::string& basePath) const
{
    // All four images are built before anything is written, so the set is handed to
    // replaceFilesTogether as one group. The .tsc file is not part of the group.
    const std::vector<uint8_t> qvm = qvmBytes(), qvpr = qvprBytes(), qvn = qvnBytes(), qve = qveBytes();
    const bool clearRO = g_Options.clearReadOnly;
    const tolva::fs::TogetherFile files[] = {
        {basePath + ".qvm", qvm, clearRO},
        {basePath + ".qvpr", qvpr, false},
        {basePath + ".qvn", qvn, false},
        {basePath + ".qve", qve, clearRO},
    };
    tolva::fs::TogetherFailure failure;
    if (tolva::fs::replaceFilesTogether(files, &failure))
        return true;
    tolva::console::printf("ERROR: CompiledMapResource::ExportToFiles() - Failed to write \"%s\"\r\n",
                           failure.index < std::size(files) ? files[failure.index].path.c_str() : basePath.c_str());
    return false;
}

bool CompiledMapResource::ExportToFiles(const std::string& basePath) const
{
    // The .tsc file is written first and its result is held, so the other four files are still
    // attempted when it fails. The call reports success only if both parts succeed.
    bool ok = ExportTsc(basePath + ".tsc");
    return ExportMapFiles(basePath) && ok;
}

} // namespace tolva::model
