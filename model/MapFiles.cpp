// The four map files (.qvm tiles, .qve entities, .qvpr entity properties, .qvn zones):
// loading, saving under a name, creation and renaming.
//
// Every reader checks each count and size against the bytes that remain before it
// allocates or copies, and parses into temporaries, so a file that fails the load leaves
// the map in memory as it was.
#include "model/TolvaMap.h"

#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/MapCompiler.h"
#include "model/MapFileFormats.h"
#include "model/ModConfigResource.h"
#include "model/OpenModSource.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

using namespace tolva;

namespace tolva::model {

namespace {

MapCompiler* g_compiler = nullptr;

// Larger files than these are not map files of any size the editor can show.
constexpr uint64_t kMaxQvmBytes = fs::sizeLimit(fs::FileKind::MapLayout).maxBytes;
constexpr uint64_t kMaxQveBytes = fs::sizeLimit(fs::FileKind::MapEntities).maxBytes;
constexpr uint64_t kMaxQvnBytes = fs::sizeLimit(fs::FileKind::MapZones).maxBytes;
constexpr uint64_t kMaxQvprBytes = fs::sizeLimit(fs::FileKind::MapProperties).maxBytes;

std::string fieldText(const char* field, size_t size) { return std::string(text::fieldText(field, size)); }

// A whole map file: nothing when it cannot be read, and why.
std::optional<std::vector<uint8_t>> readMapFile(const std::string& path, uint64_t maxBytes, fs::FileProblem& why)
{
    return fs::readFile(fs::resolveCaseInsensitive(path), maxBytes, &why);
}

// Why a map file was not taken, as the end of a sentence about the map, naming the file.
std::string fileRefusal(const std::string& path, fs::FileProblem why, uint64_t maxBytes)
{
    return "its file \"" + path + "\" " +
           fs::problemText(why, maxBytes, why == fs::FileProblem::TooLarge ? fs::fileSize(fs::resolveCaseInsensitive(path))
                                                                           : std::nullopt);
}

// What the four files gave, before it replaces the map's content.
struct ParsedMap {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> tiles, zoneCells;
    std::vector<MapZone> zones;
    PropertyList properties;
    std::vector<MapEntity> entities;
    std::string refusal;   // why a '.qvm' or '.qve' that is there was not taken
    std::vector<TolvaMap::DroppedPart> dropped;
};

// A file that is there but was not taken: the map loads without what it holds.
void dropPart(ParsedMap& out, const std::string& path, const char* extension, const char* what,
              const std::string& why)
{
    out.dropped.push_back({path, extension, std::string(what) + ", because its file \"" + path + "\" " + why});
}

int parseQvm(const std::string& path, ParsedMap& out)
{
    fs::FileProblem why = fs::FileProblem::None;
    auto bytes = readMapFile(path, kMaxQvmBytes, why);
    if (!bytes) {
        if (why == fs::FileProblem::TooLarge)
            console::printf("ERROR: TolvaMap::load() - \"%s\" is larger than any map file\r\n", path.c_str());
        else
            console::printf("ERROR: TolvaMap::load() - Failed to open \"%s\"\r\n", path.c_str());
        // A file that is there but refused is no missing file: the user is told which and why.
        if (why != fs::FileProblem::Missing)
            out.refusal = fileRefusal(path, why, kMaxQvmBytes);
        return MAP_LOAD_NO_QVM;
    }
    mapfile::Tiles tiles;
    const mapfile::QvmStatus status = mapfile::decodeQvm(*bytes, tiles, [&](const mapfile::Tiles& header) {
        console::printf("TolvaMap::load() - QVM Version = %d\r\n", header.version);
        const int32_t w = header.width, h = header.height;
        if (w == 0 || h == 0) {
            console::printf("ERROR: TolvaMap::load() - \"%s\" has no cells (%d x %d tiles)\r\n", path.c_str(), w, h);
            out.refusal = "it has no cells (" + std::to_string(w) + " x " + std::to_string(h) + " tiles)";
            return false;
        }
        if (!TolvaMap::sizeFits(w, h)) {
            console::printf("ERROR: TolvaMap::load() - \"%s\" is %d x %d tiles; its layer pictures would need "
                            "%lld bytes each, more than the largest picture the editor can draw\r\n",
                            path.c_str(), w, h, static_cast<long long>(TolvaMap::layerPictureBytes(w, h)));
            out.refusal = "it is " + std::to_string(w) + " x " + std::to_string(h) +
                          " tiles, larger than the editor can draw";
            return false;
        }
        return true;
    });
    switch (status) {
    case mapfile::QvmStatus::Ok:
        break;
    case mapfile::QvmStatus::ShortHeader:
        console::printf("ERROR: TolvaMap::load() - \"%s\" is truncated: %zu bytes, no room for its header\r\n",
                        path.c_str(), bytes->size());
        return MAP_LOAD_NO_QVM;
    case mapfile::QvmStatus::Refused:
        return MAP_LOAD_NO_QVM;
    case mapfile::QvmStatus::ShortCells:
        console::printf("ERROR: TolvaMap::load() - \"%s\" is truncated: %d x %d tiles need %llu bytes, "
                        "the file has %zu\r\n",
                        path.c_str(), int(tiles.width), int(tiles.height),
                        static_cast<unsigned long long>(mapfile::qvmFileSize(tiles)), bytes->size());
        return MAP_LOAD_NO_QVM;
    }
    out.width = tiles.width;
    out.height = tiles.height;
    out.tiles = std::move(tiles.cells);
    return MAP_LOAD_OK;
}

// A malformed property file is ignored as if it were missing (the map loads without
// properties), as a missing one is.
void parseQvpr(const std::string& path, ParsedMap& out)
{
    const std::string resolved = fs::resolveCaseInsensitive(path);
    if (auto size = fs::fileSize(resolved); size && *size > kMaxQvprBytes) {
        console::printf("WARNING: TolvaMap::load() - \"%s\" is larger than any property file; "
                        "the map loads without entity properties\r\n", path.c_str());
        dropPart(out, path, ".qvpr", "its entity properties", fs::problemText(fs::FileProblem::TooLarge, kMaxQvprBytes, size));
        return;
    }
    SharedBitStream stream;
    if (!stream.LoadFromFile(resolved, false))
        return;
    uint32_t count = 0;
    PropertyList list;
    // Room for every row the file can hold (each takes at least 48 bits), not for what its
    // count says.
    list.reserve(size_t(std::min<uint64_t>(stream.bitsRemaining() / 48, 0xFFFFFFFFu)));
    switch (mapfile::decodeQvpr(stream, count, [&](const EntityProperty& property) { list.push_back(property); })) {
    case mapfile::QvprStatus::Ok:
        out.properties = std::move(list);
        return;
    case mapfile::QvprStatus::BadMagic:
        dropPart(out, path, ".qvpr", "its entity properties", "is not a property file");
        return;
    case mapfile::QvprStatus::Truncated:
        console::printf("WARNING: TolvaMap::load() - \"%s\" is truncated (%u properties announced); "
                        "the map loads without entity properties\r\n", path.c_str(), count);
        dropPart(out, path, ".qvpr", "its entity properties",
                 "is truncated (" + std::to_string(count) + " properties announced)");
        return;
    }
}

// A malformed zone file is ignored as if it were missing: an all-0 zone layer.
void parseQvn(const std::string& path, ParsedMap& out)
{
    const uint64_t cells = uint64_t(out.width) * uint64_t(out.height);
    out.zoneCells.assign(cells, 0);
    fs::FileProblem why = fs::FileProblem::None;
    auto bytes = readMapFile(path, kMaxQvnBytes, why);
    if (!bytes) {
        if (why == fs::FileProblem::TooLarge) {
            console::printf("WARNING: TolvaMap::load() - \"%s\" is larger than any zone file; "
                            "its zones are ignored\r\n", path.c_str());
            dropPart(out, path, ".qvn", "its zones",
                     fs::problemText(why, kMaxQvnBytes, fs::fileSize(fs::resolveCaseInsensitive(path))));
        }
        return;
    }
    auto malformed = [&](const char* why) {
        console::printf("WARNING: TolvaMap::load() - \"%s\" is malformed (%s); its zones are ignored\r\n",
                        path.c_str(), why);
        dropPart(out, path, ".qvn", "its zones", std::string("is malformed (") + why + ")");
    };

    mapfile::Zones decoded;
    const mapfile::QvnStatus status = mapfile::decodeQvn(*bytes, cells, decoded);
    if (status == mapfile::QvnStatus::ShortHeader) {
        malformed("truncated header");
        return;
    }
    if (decoded.headerless)
        console::write("TolvaMap::load() - QVN Version = 0 (Primitive)\r\n");
    else
        console::printf("TolvaMap::load() - QVN Version = %d\r\n", decoded.version);
    switch (status) {
    case mapfile::QvnStatus::Ok:
    case mapfile::QvnStatus::ShortHeader:
        break;
    case mapfile::QvnStatus::TooManyZones:
        malformed("zone count beyond the file");
        return;
    case mapfile::QvnStatus::ShortZoneList:
        malformed("truncated zone list");
        return;
    case mapfile::QvnStatus::ShortZoneName:
        malformed("truncated zone name");
        return;
    case mapfile::QvnStatus::ShortCells:
        malformed("truncated zone layer");
        return;
    }
    out.zoneCells = std::move(decoded.cells);
    // Cells name zones by their position in the list.
    if (!decoded.list.empty()) {
        const uint16_t last = static_cast<uint16_t>(decoded.list.size() - 1);
        for (uint16_t& v : out.zoneCells)
            v = std::min(v, last);
    }
    // A new zone takes the id after the largest, so the largest id an int holds would
    // leave it none: such a zone gets the smallest unused id instead. The ids in use are
    // sorted once and walked along, since each id handed out is larger than the one before:
    // a search of the whole list for each candidate would take hours for a list of such zones.
    std::vector<int32_t> used;
    used.reserve(decoded.list.size());
    for (const MapZone& zone : decoded.list)
        used.push_back(zone.id);
    std::sort(used.begin(), used.end());
    auto passed = std::lower_bound(used.begin(), used.end(), 0);
    int32_t next = 0;
    for (MapZone& zone : decoded.list) {
        if (zone.id != std::numeric_limits<int32_t>::max())
            continue;
        for (; passed != used.end() && *passed <= next; ++passed)
            if (*passed == next)
                ++next;
        const int32_t id = next++;
        console::printf("WARNING: TolvaMap::load() - \"%s\": zone \"%s\" has the id %d, which leaves no id for "
                        "a new zone; it gets the id %d\r\n",
                        path.c_str(), zone.name, int(zone.id), int(id));
        zone.id = id;
    }
    out.zones = std::move(decoded.list);
}

int parseQve(const std::string& path, ParsedMap& out)
{
    fs::FileProblem why = fs::FileProblem::None;
    auto bytes = readMapFile(path, kMaxQveBytes, why);
    if (!bytes) {
        if (why != fs::FileProblem::Missing)
            out.refusal = fileRefusal(path, why, kMaxQveBytes);
        if (why == fs::FileProblem::TooLarge) {
            console::printf("ERROR: TolvaMap::load() - \"%s\" is larger than any entity file\r\n", path.c_str());
            return MAP_LOAD_BAD_QVE;
        }
        console::printf("ERROR: TolvaMap::load() - Failed to open \"%s\"\r\n", path.c_str());
        return MAP_LOAD_NO_QVE;
    }
    mapfile::Entities decoded;
    const mapfile::QveStatus status = mapfile::decodeQve(*bytes, decoded);
    if (status == mapfile::QveStatus::BadMagic) {
        console::printf("Failed to load file \"%s\"; \"not a valid QVE file\"\r\n", path.c_str());
        return MAP_LOAD_BAD_QVE;
    }
    console::printf("Opening QVE file \"%s\" (version = %d)\r\n", path.c_str(), decoded.version);
    switch (status) {
    case mapfile::QveStatus::Ok:
    case mapfile::QveStatus::BadMagic:
        break;
    case mapfile::QveStatus::NoCount:
        console::printf("ERROR: TolvaMap::load() - \"%s\" is truncated: no entity count\r\n", path.c_str());
        return MAP_LOAD_BAD_QVE;
    case mapfile::QveStatus::ShortRecords:
        console::printf("ERROR: TolvaMap::load() - \"%s\" announces %u entities but holds bytes for %zu\r\n",
                        path.c_str(), decoded.announced, decoded.room);
        return MAP_LOAD_BAD_QVE;
    }
    // A compiled map keeps its entity count in 16 bits: more are entities the game never sees.
    if (decoded.list.size() > size_t(TolvaMap::kMaxEntities)) {
        console::printf("ERROR: TolvaMap::load() - \"%s\" holds %zu entities; a map holds at most %d\r\n",
                        path.c_str(), decoded.list.size(), TolvaMap::kMaxEntities);
        out.refusal = "its file \"" + path + "\" holds " + std::to_string(decoded.list.size()) +
                      " entities; a map holds at most " + std::to_string(TolvaMap::kMaxEntities);
        return MAP_LOAD_BAD_QVE;
    }
    out.entities = std::move(decoded.list);
    return MAP_LOAD_OK;
}

// A picture file named from a prefix, a name from the mod and ".png": only when the
// whole file name is a single safe path component.
bool loadNamedPicture(TolvaBitMap& picture, const std::string& folder, const std::string& prefix,
                      const std::string& name, std::string* refusal = nullptr)
{
    const std::string file = prefix + name + ".png";
    if (!fs::isSafeName(file)) {
        console::printf("ERROR: TolvaMap::load() - \"%s\" is not a valid picture name\r\n", name.c_str());
        picture = TolvaBitMap();
        return false;
    }
    // A map's pictures are the open mod's: they come out of its one budget.
    const std::string path = fs::resolveCaseInsensitive(folder + "/" + file);
    std::string why;
    if (picture.Load(path, g_OpenMod.pictureBudget, &why))
        return true;
    if (!why.empty() && refusal)
        *refusal = "its picture \"" + path + "\" " + why;
    return false;
}


// Why a file about to be written would not come back whole through the load: over its
// reader's size limit, or holding more than the reader takes. Empty when all would.
std::string unreadableOnLoad(std::span<const fs::TogetherFile> files)
{
    for (const fs::TogetherFile& file : files) {
        const std::string extension = file.path.substr(file.path.rfind('.'));
        const uint64_t limit = extension == ".qvm"    ? kMaxQvmBytes
                               : extension == ".qve"  ? kMaxQveBytes
                               : extension == ".qvn"  ? kMaxQvnBytes
                                                      : kMaxQvprBytes;
        if (file.bytes.size() > limit)
            return "\"" + file.path + "\" would be " + fs::shortSizeText(file.bytes.size()) + " (" +
                   std::to_string(file.bytes.size()) + " bytes), larger than the " + fs::shortSizeText(limit) +
                   " the editor reads back.";
    }
    return {};
}
} // namespace

void setMapCompiler(MapCompiler* compiler) { g_compiler = compiler; }
MapCompiler* mapCompiler() { return g_compiler; }

namespace {
// The open mod's folder, or empty (with a message) when no mod is open.
std::string requireOpenModFolder(const char* caller)
{
    std::string folder = model::openModFolder();
    if (folder.empty())
        console::printf("ERROR: TolvaMap::%s() - No mod is open\r\n", caller);
    return folder;
}
} // namespace

bool TolvaMap::sizeFits(int64_t w, int64_t h)
{
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return false;
    if (w > kMaxSideTiles || h > kMaxSideTiles)
        return false;
    return layerPictureBytes(w, h) <= gfx::kMaxCreatedPixelBytes;
}

std::string TolvaMap::stagePath(const std::string& modFolder, const std::string& name, const char* extension)
{
    return modFolder + "/Stage/" + name + extension;
}

void TolvaMap::getLoadErrorText(int code, char* buffer, size_t size)
{
    static constexpr std::array<const char*, 8> kTexts = {
        "Unhandled error.",
        "Failed to locate this stage's '.QVM' file.",
        "Failed to locate this stage's '.QVE' file.",
        "The included '.QVE' file is newer than we expected.",
        "Failed to load the stage tileset.",
        "Failed to load the background.",
        "Failed to load the NPC spritesheet # 1.",
        "Failed to load the NPC spritesheet # 2.",
    };
    if (!buffer || size == 0)
        return;
    const int index = std::clamp(code, 0, 7);
    text::copyToField(buffer, size, kTexts[size_t(index)]);
}

int TolvaMap::load(const StageRecord& record)
{
    const std::string folder = requireOpenModFolder("load");
    if (folder.empty())
        return MAP_LOAD_NO_QVM;
    return load(record, folder);
}

int TolvaMap::load(const StageRecord& record, const std::string& modFolder)
{
    const std::string name = fieldText(record.file, sizeof record.file);
    if (modFolder.empty()) {
        console::write("ERROR: TolvaMap::load() - No mod folder\r\n");
        return MAP_LOAD_NO_QVM;
    }
    if (!fs::isSafeName(name)) {
        console::printf("ERROR: TolvaMap::load() - \"%s\" is not a valid map file name\r\n", name.c_str());
        return MAP_LOAD_NO_QVM;
    }

    m_loadRefusal.clear();
    // A save of the folder that a kill cut short is finished before anything is read, so
    // that the files read are one set.
    for (const std::string& target : fs::tidyFolderOnce(modFolder + "/Stage")) {
        for (const char* extension : {".qvm", ".qve", ".qvpr", ".qvn"}) {
            if (target == stagePath(modFolder, name, extension)) {
                console::printf("ERROR: TolvaMap::load() - An earlier save of \"%s\" was cut short and cannot be "
                                "finished\r\n", name.c_str());
                m_loadRefusal = "an earlier save of it was cut short, and its file \"" + target +
                                "\" cannot take its place";
                return MAP_LOAD_NO_QVM;
            }
        }
    }

    ParsedMap parsed;
    // Files within their limits can still ask for more memory than the machine has: that
    // is a refusal of the map, never the end of the editor.
    try {
        if (int result = parseQvm(stagePath(modFolder, name, ".qvm"), parsed); result != MAP_LOAD_OK) {
            m_loadRefusal = std::move(parsed.refusal);
            return result;
        }
        parseQvpr(stagePath(modFolder, name, ".qvpr"), parsed);
        parseQvn(stagePath(modFolder, name, ".qvn"), parsed);
        if (int result = parseQve(stagePath(modFolder, name, ".qve"), parsed); result != MAP_LOAD_OK) {
            m_loadRefusal = std::move(parsed.refusal);
            return result;
        }
    } catch (const std::bad_alloc&) {
        console::printf("ERROR: TolvaMap::load() - The files of \"%s\" do not fit in memory\r\n", name.c_str());
        m_loadRefusal = "its files do not fit in memory";
        return MAP_LOAD_NO_QVM;
    }

    // The files are whole: they replace the map's content.
    loadedName = name;
    info = record;
    width = parsed.width;
    height = parsed.height;
    tileLayer = std::move(parsed.tiles);
    zoneLayer = std::move(parsed.zoneCells);
    zones = std::move(parsed.zones);
    properties = std::move(parsed.properties);
    setEntities(std::move(parsed.entities));
    m_dropped = std::move(parsed.dropped);

    // A zone for every value the cells use, so that no cell refers to a missing zone;
    // done before the pictures so that a map whose pictures fail is still consistent.
    if (zones.empty()) {
        // The rectangle lines show how the compiler will group the cells.
        std::vector<NetGroupRect> rects;
        int maximum = 0;
        buildNetGroups(rects, maximum);
        const uint16_t largest = zoneLayer.empty() ? 0 : *std::max_element(zoneLayer.begin(), zoneLayer.end());
        zones.resize(size_t(largest) + 1);
        for (size_t i = 0; i < zones.size(); ++i) {
            zones[i].id = int32_t(i);
            zones[i].setName(i == 0 ? std::string("Main") : "Zone # " + std::to_string(i));
        }
    }

    int result = MAP_LOAD_OK;
    if (!loadPictures(modFolder, result))
        return result;
    return checkTilesAgainstTileset() ? MAP_LOAD_TILES_CLEARED : MAP_LOAD_OK;
}

bool TolvaMap::loadPictures(const std::string& modFolder, int& result)
{
    std::string why;
    if (!tileset.Load(modFolder, fieldText(info.tileset, sizeof info.tileset), &g_OpenMod.pictureBudget, &why)) {
        if (!why.empty())
            m_loadRefusal = "its picture \"" + tileset.picture.path + "\" " + why;
        result = MAP_LOAD_NO_TILESET;
        return false;
    }
    if (!loadNamedPicture(background, modFolder, "bk", fieldText(info.background, sizeof info.background),
                          &m_loadRefusal)) {
        result = MAP_LOAD_NO_BACKGROUND;
        return false;
    }
    if (!loadNamedPicture(spritesheet1, modFolder + "/Npc", "Npc",
                          fieldText(info.spritesheet1, sizeof info.spritesheet1), &m_loadRefusal)) {
        result = MAP_LOAD_NO_SPRITESHEET1;
        return false;
    }
    if (!loadNamedPicture(spritesheet2, modFolder + "/Npc", "Npc",
                          fieldText(info.spritesheet2, sizeof info.spritesheet2), &m_loadRefusal)) {
        result = MAP_LOAD_NO_SPRITESHEET2;
        return false;
    }
    return true;
}

bool TolvaMap::checkTilesAgainstTileset()
{
    const int columns = tileset.Columns();
    bool replaced = false;
    for (uint16_t& tile : tileLayer) {
        const int index = TolvaTileset::IndexFromStored(tile, columns);
        if (index < 0 || index >= tileset.tileCount) {
            tile = 0;
            replaced = true;
        }
    }
    if (replaced)
        ui::messageBox(nullptr,
                       "Found out-of-bounds tile IDs when loading this map! Ensure the tileset hasn't been changed!",
                       "Warning ~ TolvaEditor 2", ui::Buttons::Ok, ui::Icon::Warning);
    return replaced;
}

bool TolvaMap::loadTilesetAndBackground()
{
    const std::string folder = requireOpenModFolder("loadTilesetAndBackground");
    return !folder.empty() && loadTilesetAndBackground(folder);
}

bool TolvaMap::loadTilesetAndBackground(const std::string& modFolder)
{
    // A changed tileset may hold fewer tiles than the map uses.
    const bool tilesetLoaded =
        tileset.Load(modFolder, fieldText(info.tileset, sizeof info.tileset), &g_OpenMod.pictureBudget, nullptr);
    if (tilesetLoaded)
        checkTilesAgainstTileset();
    const bool backgroundLoaded =
        loadNamedPicture(background, modFolder, "bk", fieldText(info.background, sizeof info.background));
    return tilesetLoaded && backgroundLoaded;
}

bool TolvaMap::createEmpty(const StageRecord& record, int newWidth, int newHeight)
{
    if (!sizeFits(newWidth, newHeight)) {
        console::printf("ERROR: TolvaMap::createEmpty() - A map of %d x %d tiles cannot be made\r\n", newWidth,
                        newHeight);
        return false;
    }
    loadedName = fieldText(record.file, sizeof record.file);
    info = record;
    width = newWidth;
    height = newHeight;
    tileLayer.assign(size_t(width) * size_t(height), 0);
    zoneLayer.assign(size_t(width) * size_t(height), 0);
    zones.clear();
    properties.clear();
    m_dropped.clear();
    findOrAddZone("Everything");
    setEntities(std::vector<MapEntity>(1));
    return save(true);
}

bool TolvaMap::save(bool compile) { return saveAs(fieldText(info.file, sizeof info.file), compile); }

bool TolvaMap::saveAs(const std::string& name, bool compile)
{
    const std::string folder = requireOpenModFolder("saveAs");
    return !folder.empty() && saveAs(name, compile, folder);
}

bool TolvaMap::saveAs(const std::string& name, bool compile, const std::string& modFolder)
{
    m_saveFailure.clear();
    if (modFolder.empty()) {
        console::write("ERROR: TolvaMap::saveAs() - No mod folder\r\n");
        m_saveFailure = "No mod folder is open.";
        return false;
    }
    if (!fs::isSafeName(name)) {
        console::printf("ERROR: TolvaMap::saveAs() - \"%s\" is not a valid map file name\r\n", name.c_str());
        m_saveFailure = "\"" + name + "\" is not a valid map file name.";
        return false;
    }

    // A part of the map its load could not take stays on disk until the user agrees to
    // replace it: saving the rest over it would lose it without a word.
    for (const DroppedPart& part : m_dropped) {
        if (part.path == stagePath(modFolder, name, part.extension)) {
            console::printf("ERROR: TolvaMap::saveAs() - \"%s\" was not loaded; it is not replaced\r\n",
                            part.path.c_str());
            m_saveFailure = "Part of the map was not loaded: " + part.what + ". Nothing was saved.";
            return false;
        }
    }

    // What the readers take at most; more would be refused or dropped when the map is loaded.
    if (entities.size() > size_t(kMaxEntities) || zones.size() > size_t(0xFFFF) + 1) {
        m_saveFailure = entities.size() > size_t(kMaxEntities)
                            ? "The map holds " + std::to_string(entities.size()) + " entities; a map holds at most " +
                                  std::to_string(kMaxEntities) + "."
                            : "The map has " + std::to_string(zones.size()) + " zones; a map has at most " +
                                  std::to_string(0xFFFF + 1) + ".";
        console::printf("ERROR: TolvaMap::saveAs() - %s\r\n", m_saveFailure.c_str());
        m_saveFailure += " Nothing was saved.";
        return false;
    }
    const std::vector<uint8_t> qvm = mapfile::encodeQvm(uint16_t(width), uint16_t(height), tileLayer);

    // Entity properties.
    std::vector<mapfile::PropertyRow> rows;
    rows.reserve(properties.size());
    // The file's strings hold at most kTextMax - 1 characters; a longer text read from a
    // file is cut, and the cut is named.
    constexpr size_t kStored = mapfile::kTextMax - 1;
    for (size_t i = 0; i < properties.size(); ++i) {
        const std::string_view name = properties.name(i), value = properties.value(i);
        const int32_t entity = properties.entity(i);
        if (name.size() > kStored || value.size() > kStored)
            console::printf("WARNING: TolvaMap::saveAs() - The %s of the property \"%.*s\" of entity %d is longer "
                            "than %d characters; it is stored cut to %d\r\n",
                            name.size() > kStored ? (value.size() > kStored ? "name and value" : "name") : "value",
                            int(std::min<size_t>(name.size(), 32)), name.data(), int(entity), int(kStored),
                            int(kStored));
        rows.push_back({uint32_t(entity), name, value});
    }
    SharedBitStream stream;
    mapfile::encodeQvpr(stream, rows);
    rows = {};

    // Zones.
    std::vector<mapfile::ZoneRow> zoneRows;
    zoneRows.reserve(zones.size());
    for (const MapZone& zone : zones)
        zoneRows.push_back({zone.id, std::string_view(zone.name, strnlen(zone.name, sizeof zone.name))});
    const std::vector<uint8_t> qvn = mapfile::encodeQvn(zoneRows, zoneLayer);

    // Entities.
    const std::vector<uint8_t> qve = mapfile::encodeQve(entities);

    const bool clearRO = g_Options.clearReadOnly;
    const std::array<fs::TogetherFile, 4> files = {{
        {stagePath(modFolder, name, ".qvm"), qvm, clearRO},
        {stagePath(modFolder, name, ".qvpr"),
         std::span<const uint8_t>(stream.GetData(), size_t(stream.GetBytesInUse())), false},
        {stagePath(modFolder, name, ".qvn"), qvn, false},
        {stagePath(modFolder, name, ".qve"), qve, clearRO},
    }};
    // The editor never writes what its own load would refuse or drop: the map would come
    // back without it, and the next save would write that loss over the file.
    if (std::string why = unreadableOnLoad(files); !why.empty()) {
        console::printf("ERROR: TolvaMap::saveAs() - %s\r\n", why.c_str());
        m_saveFailure = why + " Nothing was saved.";
        return false;
    }
    // The four files go to disk as one: a failure or a kill at any step leaves the old set
    // or the new one, never properties paired with the wrong entities.
    // The box the user sees says why, not only the console.
    fs::TogetherFailure failure;
    if (!fs::replaceFilesTogether(files, &failure)) {
        if (failure.index < files.size()) {
            const fs::TogetherFile& file = files[failure.index];
            console::printf("ERROR: TolvaMap::saveAs() - Failed to write \"%s\"\r\n", file.path.c_str());
            m_saveFailure = "\"" + file.path + "\" " +
                            (failure.committed ? std::string("could not take its place")
                                               : fs::writeProblemText(file.path, file.clearReadOnly)) +
                            ".";
        } else {
            const std::string stage = fs::parentFolder(files[0].path);
            console::printf("ERROR: TolvaMap::saveAs() - Failed to write the files of \"%s\" in \"%s\"\r\n",
                            name.c_str(), stage.c_str());
            m_saveFailure = failure.error == EBUSY
                                ? "An earlier save in \"" + stage + "\" was cut short and cannot be finished."
                                : "The files of the map cannot be written in \"" + stage + "\".";
        }
        if (failure.committed)
            m_saveFailure += " The new files are ready; the save is finished the next time the map is loaded or saved.";
        return false;
    }

    // Saved under a new name: the old tiles and entities go, the script moves along.
    // Only the exact old names are touched, never a file found by letter case.
    if (loadedName != name && fs::isSafeName(loadedName)) {
        for (const char* extension : {".qvm", ".qve"}) {
            const std::string old = stagePath(modFolder, loadedName, extension);
            if (fs::exists(old) && !fs::removeFile(old))
                console::printf("WARNING: TolvaMap::saveAs() - Failed to delete \"%s\"\r\n", old.c_str());
        }
        const std::string oldScript = stagePath(modFolder, loadedName, ".tsc");
        const std::string newScript = stagePath(modFolder, name, ".tsc");
        if (fs::exists(oldScript) && !fs::renameNoReplace(oldScript, newScript))
            console::printf("WARNING: TolvaMap::saveAs() - Failed to move \"%s\" to \"%s\"; both are kept\r\n",
                            oldScript.c_str(), newScript.c_str());
    }
    loadedName = name;

    if (compile) {
        const ModConfigResource* mod = model::openModConfig();
        MapCompiler* compiler = mapCompiler();
        if (mod && compiler) {
            for (size_t i = 0; i < mod->maps.size(); ++i) {
                if (fieldText(mod->maps[i].file, sizeof mod->maps[i].file) == name) {
                    compiler->CompileMaps(int(i), 1);
                    break;
                }
            }
        }
    }
    return true;
}

bool TolvaMap::renameFiles(const std::string& modFolder, const std::string& oldName, const std::string& newName)
{
    static constexpr std::array<const char*, 6> kExtensions = {".qvm", ".qve", ".qvpr", ".qvn", ".tsc", ".qvcm"};
    if (modFolder.empty() || !fs::isSafeName(oldName) || !fs::isSafeName(newName)) {
        console::printf("ERROR: TolvaMap::renameFiles() - Cannot rename \"%s\" to \"%s\": not a valid map file "
                        "name\r\n", oldName.c_str(), newName.c_str());
        return false;
    }
    if (oldName == newName)
        return true;
    for (const char* extension : kExtensions) {
        const std::string target = stagePath(modFolder, newName, extension);
        if (fs::exists(target)) {
            console::printf("ERROR: TolvaMap::renameFiles() - \"%s\" already exists; nothing was renamed\r\n",
                            target.c_str());
            return false;
        }
    }
    std::vector<std::pair<std::string, std::string>> done;
    for (const char* extension : kExtensions) {
        const std::string source = fs::resolveCaseInsensitive(stagePath(modFolder, oldName, extension));
        if (!fs::isRegularFile(source))
            continue;
        const std::string target = stagePath(modFolder, newName, extension);
        if (!fs::renameNoReplace(source, target)) {
            console::printf("ERROR: TolvaMap::renameFiles() - Failed to rename \"%s\" to \"%s\"\r\n",
                            source.c_str(), target.c_str());
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                fs::renameNoReplace(it->second, it->first);
            return false;
        }
        done.emplace_back(source, target);
    }
    return true;
}

} // namespace tolva::model
