// Cells, zones, zone rectangles and entities of a map.
#include "model/TolvaMap.h"

#include "platform/console.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

using namespace tolva;

// ---- Cells ---------------------------------------------------------------------------------

namespace tolva::model {

int64_t TolvaMap::cellIndex(int x, int y) const
{
    const int64_t cells = int64_t(width) * height;
    if (cells <= 0 || tileLayer.size() != size_t(cells) || zoneLayer.size() != size_t(cells))
        return -1;
    const int64_t n = int64_t(x) + int64_t(y) * width;
    if (n < 0)
        return -1;
    return n % cells;
}

void TolvaMap::setTile(int x, int y, int tilesetIndex)
{
    const int64_t cell = cellIndex(x, y);
    if (cell < 0 || tilesetIndex < 0)
        return;
    tileLayer[size_t(cell)] = uint16_t(TolvaTileset::StoredFromIndex(tilesetIndex, tileset.Columns()));
}

int TolvaMap::getTile(int x, int y) const
{
    const int64_t cell = cellIndex(x, y);
    return cell < 0 ? 0 : tileLayer[size_t(cell)];
}

void TolvaMap::setZone(int x, int y, int value)
{
    const int64_t cell = cellIndex(x, y);
    if (cell >= 0)
        zoneLayer[size_t(cell)] = uint16_t(value);
}

int TolvaMap::getZone(int x, int y) const
{
    const int64_t cell = cellIndex(x, y);
    return cell < 0 ? 0 : zoneLayer[size_t(cell)];
}

bool TolvaMap::isSolid(int x, int y) const
{
    const int64_t cell = cellIndex(x, y);
    if (cell < 0)
        return false;
    const int a = tileset.Attribute(TolvaTileset::IndexFromStored(tileLayer[size_t(cell)], tileset.Columns()));
    return a == 0x41 || (a >= 0x47 && a <= 0x4F) || (a >= 0x58 && a <= 0x5F) || a == 0x61 || a == 0x63 ||
           (a >= 0x65 && a <= 0x6F) || (a >= 0x78 && a <= 0x7F);
}

// ---- Zones ---------------------------------------------------------------------------------

int TolvaMap::findOrAddZone(std::string_view name)
{
    int32_t largest = -1;
    for (const MapZone& zone : zones) {
        if (text::equalsNoCase(std::string_view(zone.name, strnlen(zone.name, sizeof zone.name)), name))
            return zone.id;
        largest = std::max(largest, zone.id);
    }
    MapZone zone;
    zone.id = zones.empty() ? 0 : largest + 1;
    zone.setName(name.empty() ? "New Zone # " + std::to_string(zone.id) : std::string(name));
    zones.push_back(zone);
    return zone.id;
}

bool TolvaMap::removeZoneById(int id)
{
    auto it = std::find_if(zones.begin(), zones.end(), [id](const MapZone& z) { return z.id == id; });
    if (it == zones.end())
        return false;
    // Cells name zones by position: the removed zone's cells fall back to zone 0 and
    // every later zone moves down one place, so its cells follow it.
    const uint32_t position = uint32_t(it - zones.begin());
    for (uint16_t& v : zoneLayer) {
        if (v == position)
            v = 0;
        else if (v > position)
            --v;
    }
    zones.erase(it);
    return true;
}

bool TolvaMap::removeZone(std::string_view name)
{
    for (const MapZone& zone : zones)
        if (text::equalsNoCase(std::string_view(zone.name, strnlen(zone.name, sizeof zone.name)), name))
            return removeZoneById(zone.id);
    return false;
}

MapZone* TolvaMap::findZoneById(int id)
{
    for (MapZone& zone : zones)
        if (zone.id == id)
            return &zone;
    return nullptr;
}

// The rectangles form an exact partition: each holds only cells of its value that no
// earlier rectangle covers, so every cell of the layer lies in exactly one rectangle.
// Each rectangle is first grown as the stored maps' own rule grows it (right along the
// start row, down along the start column, then shrunk until its bottom row and right
// column hold only its value), so maps whose rectangles that rule already gets right
// compile to the same rectangles. Only where that rectangle would take in a cell of
// another value or one already covered is it replaced by one grown over free cells alone.
namespace {
// The rectangles named a console line each; one more line counts the rest.
constexpr int kShownNetGroupRects = 1000;
} // namespace

bool TolvaMap::buildNetGroups(std::vector<NetGroupRect>& rects, int& maximum) const
{
    const int64_t cells = int64_t(width) * height;
    if (cells <= 0 || zoneLayer.size() != size_t(cells)) {
        console::write("TolvaMap::buildNetGroups() - Created 0 NetGroup RECTs.\r\n");
        return true;
    }
    const int w = width, h = height;
    std::vector<uint8_t> marked(size_t(cells), 0);
    auto at = [&](int x, int y) { return size_t(x) + size_t(y) * size_t(w); };
    int64_t covered = 0;
    int found = 0;
    // The search goes column by column; everything before the last start cell is
    // covered, so each search resumes there (the maximum sees the same cells).
    int sx = 0, sy = 0;
    while (covered < cells) {
        bool have = false;
        for (; sx < w && !have; ++sx, sy = 0) {
            for (; sy < h; ++sy) {
                const size_t i = at(sx, sy);
                if (!marked[i]) {
                    have = true;
                    break;
                }
                maximum = std::max(maximum, int(zoneLayer[i]));
            }
            if (have)
                break;
        }
        if (!have)
            break;
        const int x0 = sx, y0 = sy;
        const uint16_t v = zoneLayer[at(x0, y0)];
        auto same = [&](int x, int y) { return zoneLayer[at(x, y)] == v; };

        int x1 = x0, y1 = y0;
        while (x1 + 1 < w && same(x1 + 1, y0))
            ++x1;
        while (y1 + 1 < h && same(x0, y1 + 1))
            ++y1;
        for (bool shrunk = true; shrunk;) {
            shrunk = false;
            for (int x = x0; x <= x1 && !shrunk; ++x)
                for (int y = y0; y <= y1 && !shrunk; ++y) {
                    if (!same(x, y1)) {
                        --y1;
                        shrunk = true;
                    } else if (!same(x1, y)) {
                        --x1;
                        shrunk = true;
                    }
                }
        }

        auto free = [&](int x, int y) { return !marked[at(x, y)] && same(x, y); };
        bool clean = true;
        for (int y = y0; y <= y1 && clean; ++y)
            for (int x = x0; x <= x1 && clean; ++x)
                clean = free(x, y);
        if (!clean) {
            x1 = x0;
            while (x1 + 1 < w && free(x1 + 1, y0))
                ++x1;
            y1 = y0;
            for (bool rowFree = true; rowFree && y1 + 1 < h;) {
                for (int x = x0; x <= x1 && rowFree; ++x)
                    rowFree = free(x, y1 + 1);
                if (rowFree)
                    ++y1;
            }
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                marked[at(x, y)] = 1;
        covered += int64_t(x1 - x0 + 1) * (y1 - y0 + 1);
        rects.push_back({v, x0, y0, x1 - x0 + 1, y1 - y0 + 1});
        // A layer of many small zones makes a rectangle of nearly every cell: a line for each
        // of a million would cost more than the grouping itself and tell the reader nothing.
        if (++found <= kShownNetGroupRects)
            console::printf("TolvaMap::buildNetGroups() -    RECT! (%04d, %04d)<%04d, %04d> of NetGroup # %d\r\n", x0,
                            y0, x1 - x0 + 1, y1 - y0 + 1, int(v));
    }
    if (found > kShownNetGroupRects)
        console::printf("TolvaMap::buildNetGroups() -    ... and %d more RECTs\r\n", found - kShownNetGroupRects);
    console::printf("TolvaMap::buildNetGroups() - Created %d NetGroup RECT%s.\r\n", found, found == 1 ? "" : "s");
    return true;
}

// ---- Entities ------------------------------------------------------------------------------

void TolvaMap::setEntities(std::vector<MapEntity> list)
{
    entities = std::move(list);
    entityCount = int32_t(entities.size());
}

int TolvaMap::appendEmptyEntity() { return appendEntity(MapEntity{}); }

int TolvaMap::appendEntity(const MapEntity& entity)
{
    // One more would make a map the editor refuses to open.
    if (entityCount >= kMaxEntities) {
        console::printf("WARNING: TolvaMap::appendEntity() - The map holds %d entities, the most a map holds; "
                        "no entity was added\r\n", int(entityCount));
        return -1;
    }
    entities.push_back(entity);
    entityCount = int32_t(entities.size());
    return entityCount - 1;
}

int TolvaMap::insertEntity(const MapEntity& entity, int index)
{
    const int oldCount = entityCount;
    if (oldCount >= kMaxEntities)
        return oldCount;
    index = std::clamp(index, 0, oldCount);
    entities.insert(entities.begin() + index, entity);
    entityCount = int32_t(entities.size());
    // The rows of the entities that moved up one place follow them.
    properties.shiftEntities(index, 1);
    return oldCount;
}

int TolvaMap::addEntityAt(int x, int y, int type, int event, int flagId, int flags)
{
    if (uint16_t(x) >= width || uint16_t(y) >= height)
        return -1;
    MapEntity e;
    e.x = uint16_t(x);
    e.y = uint16_t(y);
    e.type = uint16_t(type);
    e.event = uint16_t(event);
    e.flagId = uint16_t(flagId);
    e.flags = uint16_t(flags);
    return appendEntity(e);
}

int TolvaMap::duplicateEntity(int index)
{
    if (index < 0 || index >= entityCount)
        return -1;
    const MapEntity copy = entities[size_t(index)];
    return appendEntity(copy);
}

int TolvaMap::duplicateEntityAt(int index, int x, int y)
{
    if (index < 0 || index >= entityCount || x < 0 || y < 0 || x >= width || y >= height)
        return -1;
    MapEntity copy = entities[size_t(index)];
    copy.x = uint16_t(x);
    copy.y = uint16_t(y);
    return appendEntity(copy);
}

int TolvaMap::deleteEntity(int index)
{
    if (index < 0 || index >= entityCount)
        return -1;
    properties.eraseEntity(index);
    properties.shiftEntities(index + 1, -1);
    entities.erase(entities.begin() + index);
    entityCount = int32_t(entities.size());
    return entityCount;
}

} // namespace tolva::model
