#include "model/MapUndo.h"

#include "model/TolvaMap.h"

#include <algorithm>
#include <cstring>

namespace {

// A quick 64-bit fingerprint of a layer, to tell whether it is still the one a copy was
// packed against.
uint64_t fingerprint(const std::vector<uint16_t>& cells)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(cells.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(cells.data());
    const size_t size = cells.size() * sizeof(uint16_t);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < size; ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

// Unchanged cells shorter than this between two changed ones are kept in the same span: a
// span costs about as much as that many cells.
constexpr size_t kGapToMerge = 8;
constexpr size_t kMaxBlock = 0x8000;

std::string formatName(const char* format, const std::string& name)
{
    std::string text(format);
    text.replace(text.find("%s"), 2, name);
    return text;
}

// The zone layer brought to a new size, keeping the cells that both sizes hold.
std::vector<uint16_t> fitLayer(const std::vector<uint16_t>& old, int oldW, int oldH, int newW, int newH)
{
    std::vector<uint16_t> fitted(size_t(std::max(newW, 0)) * size_t(std::max(newH, 0)), 0);
    if (old.size() != size_t(std::max(oldW, 0)) * size_t(std::max(oldH, 0)))
        return fitted;
    const int keepW = std::min(oldW, newW), keepH = std::min(oldH, newH);
    for (int y = 0; y < keepH; ++y)
        std::copy_n(old.begin() + ptrdiff_t(size_t(y) * size_t(oldW)), std::max(keepW, 0),
                    fitted.begin() + ptrdiff_t(size_t(y) * size_t(newW)));
    return fitted;
}

}  // namespace

// ---- PackedLayer ----

void PackedLayer::appendValues(const uint16_t* values, size_t count)
{
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < kMaxBlock && values[i + run] == values[i])
            ++run;
        if (run >= 3) {
            m_values.push_back(uint16_t(0x8000 | (run - 1)));
            m_values.push_back(values[i]);
            i += run;
            continue;
        }
        // A literal block up to the next run of three equal values.
        size_t end = i;
        while (end < count && end - i < kMaxBlock) {
            if (end + 2 < count && values[end] == values[end + 1] && values[end] == values[end + 2])
                break;
            ++end;
        }
        m_values.push_back(uint16_t(end - i - 1));
        m_values.insert(m_values.end(), values + i, values + end);
        i = end;
    }
}

void PackedLayer::pack(const std::vector<uint16_t>& cells)
{
    m_spans.clear();
    m_values.clear();
    m_cells = cells.size();
    m_delta = false;
    m_referenceHash = 0;
    if (!cells.empty()) {
        m_spans.push_back({0, cells.size()});
        appendValues(cells.data(), cells.size());
    }
    m_spans.shrink_to_fit();
    m_values.shrink_to_fit();
}

void PackedLayer::packAgainst(const std::vector<uint16_t>& cells, const std::vector<uint16_t>& reference)
{
    if (cells.size() != reference.size()) {
        pack(cells);
        return;
    }
    m_spans.clear();
    m_values.clear();
    m_cells = cells.size();
    m_delta = true;
    m_referenceHash = fingerprint(reference);
    const size_t n = cells.size();
    size_t i = 0;
    while (i < n) {
        if (cells[i] == reference[i]) {
            ++i;
            continue;
        }
        const size_t start = i;
        size_t end = i + 1;   // one past the last differing cell of the span
        size_t j = end;
        while (j < n) {
            if (cells[j] != reference[j]) {
                end = ++j;
                continue;
            }
            if (j - end >= kGapToMerge)
                break;
            ++j;
        }
        m_spans.push_back({start, end - start});
        appendValues(cells.data() + start, end - start);
        i = end;
    }
    m_spans.shrink_to_fit();
    m_values.shrink_to_fit();
}

bool PackedLayer::matches(const std::vector<uint16_t>& layer) const
{
    if (layer.size() != m_cells)
        return false;
    return !m_delta || fingerprint(layer) == m_referenceHash;
}

std::vector<uint16_t> PackedLayer::unpack(const std::vector<uint16_t>& reference) const
{
    std::vector<uint16_t> out;
    if (m_delta && reference.size() == m_cells)
        out = reference;
    else
        out.assign(m_cells, 0);
    size_t v = 0;
    for (const Span& span : m_spans) {
        size_t pos = span.start;
        const size_t end = span.start + span.length;
        while (pos < end && v < m_values.size()) {
            const uint16_t header = m_values[v++];
            const size_t count = size_t(header & 0x7FFF) + 1;
            const size_t take = std::min(count, end - pos);
            if (header & 0x8000) {
                const uint16_t value = v < m_values.size() ? m_values[v] : 0;
                ++v;
                std::fill_n(out.begin() + ptrdiff_t(pos), take, value);
            } else {
                const size_t have = std::min(take, m_values.size() - v);
                std::copy_n(m_values.begin() + ptrdiff_t(v), have, out.begin() + ptrdiff_t(pos));
                v += count;
            }
            pos += take;
        }
    }
    return out;
}

size_t PackedLayer::memoryBytes() const
{
    return m_spans.capacity() * sizeof(Span) + m_values.capacity() * sizeof(uint16_t);
}

// ---- UndoTileSnapshot ----

std::unique_ptr<UndoTileSnapshot> UndoTileSnapshot::take(const TolvaMap& map, bool withZones)
{
    auto snapshot = std::make_unique<UndoTileSnapshot>();
    snapshot->width = map.width;
    snapshot->height = map.height;
    snapshot->m_fullTiles = map.tileLayer;
    snapshot->m_hasZones = withZones;
    if (withZones)
        snapshot->m_fullZones = map.zoneLayer;
    return snapshot;
}

std::vector<uint16_t> UndoTileSnapshot::tiles(const TolvaMap& current) const
{
    return m_compact ? m_tiles.unpack(current.tileLayer) : m_fullTiles;
}

void UndoTileSnapshot::restoreInto(TolvaMap& map) const
{
    std::vector<uint16_t> tiles = m_compact ? m_tiles.unpack(map.tileLayer) : m_fullTiles;
    std::vector<uint16_t> zones;
    if (m_hasZones)
        zones = m_compact ? m_zones.unpack(map.zoneLayer) : m_fullZones;
    else if (map.width != width || map.height != height)
        zones = fitLayer(map.zoneLayer, map.width, map.height, width, height);
    else
        zones = map.zoneLayer;
    const size_t cells = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    tiles.resize(cells, 0);
    zones.resize(cells, 0);
    map.width = width;
    map.height = height;
    map.tileLayer = std::move(tiles);
    map.zoneLayer = std::move(zones);
}

void UndoTileSnapshot::compactAgainst(const TolvaMap& map)
{
    if (m_compact)
        return;
    m_tiles.packAgainst(m_fullTiles, map.tileLayer);
    std::vector<uint16_t>().swap(m_fullTiles);
    if (m_hasZones) {
        m_zones.packAgainst(m_fullZones, map.zoneLayer);
        std::vector<uint16_t>().swap(m_fullZones);
    }
    m_compact = true;
}

size_t UndoTileSnapshot::memoryBytes() const
{
    return sizeof(*this) + (m_fullTiles.capacity() + m_fullZones.capacity()) * sizeof(uint16_t) +
           m_tiles.memoryBytes() + m_zones.memoryBytes();
}

// ---- MapUndoRing ----

void MapUndoRing::reset()
{
    m_UndoCur = m_UndoOldest = m_UndoTop = 0;
}

UndoEntityChange* MapUndoRing::push(bool tileSnapshot, std::string_view name, const TolvaMap& map, bool withZones)
{
    // The step that was newest keeps from now on only what the coming one will change.
    if (MapUndoEntry& previous = m_UndoRing[size_t(m_UndoCur)]; previous.snapshot && canUndo())
        previous.snapshot->compactAgainst(map);

    m_UndoCur = (m_UndoCur + 1) % kSlots;
    m_UndoTop = m_UndoCur;
    MapUndoEntry& entry = m_UndoRing[size_t(m_UndoCur)];
    entry.release();
    entry.name = std::string(name);
    if (m_UndoCur == m_UndoOldest)
        m_UndoOldest = (m_UndoOldest + 1) % kSlots;
    if (tileSnapshot) {
        entry.snapshot = UndoTileSnapshot::take(map, withZones);
        return nullptr;
    }
    entry.change = std::make_unique<UndoEntityChange>();
    return entry.change.get();
}

void MapUndoRing::applyChange(TolvaMap& map, const UndoEntityChange& change, int& selectedEntity,
                              UndoEntityChange* inverse)
{
    const int index = change.index;
    const bool present = index >= 0 && index < map.entityCount;
    switch (change.kind) {
    case UNDO_ENTITY_MOVE:
    case UNDO_ENTITY_TYPE:
    case UNDO_ENTITY_FLAGS:
    case UNDO_ENTITY_FLAG_ID:
    case UNDO_ENTITY_EVENT: {
        if (!present)
            return;
        MapEntity& e = map.entities[size_t(index)];
        if (inverse) {
            inverse->kind = change.kind;
            inverse->entity = change.entity;
            inverse->index = index;
        }
        switch (change.kind) {
        case UNDO_ENTITY_MOVE:
            if (inverse) {
                inverse->entity.x = e.x;
                inverse->entity.y = e.y;
            }
            e.x = change.entity.x;
            e.y = change.entity.y;
            break;
        case UNDO_ENTITY_TYPE:
            if (inverse)
                inverse->entity.type = e.type;
            e.type = change.entity.type;
            break;
        case UNDO_ENTITY_FLAGS:
            if (inverse)
                inverse->entity.flags = e.flags;
            e.flags = change.entity.flags;
            break;
        case UNDO_ENTITY_FLAG_ID:
            if (inverse)
                inverse->entity.flagId = e.flagId;
            e.flagId = change.entity.flagId;
            break;
        default:
            if (inverse)
                inverse->entity.event = e.event;
            e.event = change.entity.event;
            break;
        }
        return;
    }
    case UNDO_ENTITY_DELETED: {
        const int at = std::clamp(index, 0, map.entityCount);
        map.insertEntity(change.entity, at);
        for (EntityProperty row : change.properties) {
            row.entity = at;
            map.properties.push_back(row);
        }
        if (inverse) {
            inverse->kind = UNDO_ENTITY_ADDED;
            inverse->entity = change.entity;
            inverse->index = at;
        }
        return;
    }
    case UNDO_ENTITY_ADDED: {
        if (!present)
            return;
        if (inverse) {
            inverse->kind = UNDO_ENTITY_DELETED;
            inverse->entity = map.entities[size_t(index)];
            inverse->index = index;
            inverse->properties.clear();
            for (const EntityProperty& row : map.properties)
                if (row.entity == index)
                    inverse->properties.push_back(row);
        }
        map.deleteEntity(index);
        if (selectedEntity == map.entityCount)
            selectedEntity = -1;
        return;
    }
    default:
        return;
    }
}

bool MapUndoRing::undoIsTileStep() const
{
    return canUndo() && m_UndoRing[size_t(m_UndoCur)].snapshot != nullptr;
}

bool MapUndoRing::redoIsTileStep() const
{
    return canRedo() && m_RedoRing[size_t((m_UndoCur + 1) % kSlots)].snapshot != nullptr;
}

bool MapUndoRing::undo(TolvaMap& map, int& selectedEntity)
{
    if (!canUndo())
        return false;
    const MapUndoEntry& entry = m_UndoRing[size_t(m_UndoCur)];
    MapUndoEntry& redoEntry = m_RedoRing[size_t(m_UndoCur)];
    redoEntry.release();
    if (entry.snapshot) {
        redoEntry.snapshot = UndoTileSnapshot::take(map, entry.snapshot->holdsZones());
        entry.snapshot->restoreInto(map);
        // Redoing starts from the layer as it is now.
        redoEntry.snapshot->compactAgainst(map);
    } else if (entry.change) {
        redoEntry.change = std::make_unique<UndoEntityChange>();
        redoEntry.change->entity = entry.change->entity;
        redoEntry.change->index = entry.change->index;
        redoEntry.change->kind = entry.change->kind;
        applyChange(map, *entry.change, selectedEntity, redoEntry.change.get());
    }
    m_UndoCur = (m_UndoCur + kSlots - 1) % kSlots;
    return true;
}

bool MapUndoRing::redo(TolvaMap& map, int& selectedEntity)
{
    if (!canRedo())
        return false;
    m_UndoCur = (m_UndoCur + 1) % kSlots;
    const MapUndoEntry& redoEntry = m_RedoRing[size_t(m_UndoCur)];
    if (redoEntry.snapshot)
        redoEntry.snapshot->restoreInto(map);
    else if (redoEntry.change)
        applyChange(map, *redoEntry.change, selectedEntity, nullptr);
    return true;
}

std::string MapUndoRing::undoMenuText() const
{
    if (!canUndo())
        return "Undo (Ctrl+Z)";
    return formatName("Undo %s (Ctrl+Z)", m_UndoRing[size_t(m_UndoCur)].name);
}

std::string MapUndoRing::redoMenuText() const
{
    if (!canRedo())
        return "Redo (Ctrl+Y)";
    return formatName("Redo %s (Ctrl+Y)", m_UndoRing[size_t((m_UndoCur + 1) % kSlots)].name);
}

size_t MapUndoRing::memoryBytes() const
{
    size_t total = 0;
    for (const auto* ring : {&m_UndoRing, &m_RedoRing})
        for (const MapUndoEntry& entry : *ring) {
            total += entry.name.capacity();
            if (entry.snapshot)
                total += entry.snapshot->memoryBytes();
            if (entry.change)
                total += sizeof(UndoEntityChange) + entry.change->properties.capacity() * sizeof(EntityProperty);
        }
    return total;
}
