/*
 * Keeps the map editor's undo history in two rings of kSlots slots, one of undo records and one of
 * redo records, both indexed by the same slot. PackedLayer stores a 16-bit layer as spans of
 * cells, and packs each span into repeat blocks and literal blocks. UndoTileSnapshot first holds
 * whole copies of the layers. It becomes PackedLayer deltas once compactAgainst runs, which
 * happens when a later step is pushed or when the snapshot is first swapped. MapUndoRing::push
 * takes a snapshot or hands back an entity change to fill. undo writes the recorded state and
 * leaves its inverse in the redo ring, and redo replays that inverse or swaps the undo record
 * back. Each slot also gets a serial number, so the save point is still recognised after slots are
 * reused.
 */
#include "model/MapUndo.h"

#include "model/TolvaMap.h"

#include <algorithm>
#include <cstring>

namespace tolva::model {

namespace {

// Unchanged cells shorter than this between two changed ones are kept in the same span: a
// span costs about as much as that many cells.
constexpr size_t kGapToMerge = 8;
// The largest count one block header can hold. The header keeps n - 1 in its low 15 bits, so n
// runs from 1 to 0x8000, and both repeat and literal blocks are cut at this length.
constexpr size_t kMaxBlock = 0x8000;

// Replaces the first "%s" in format with name, inserting the name as is, even if it holds '%'. The
// format must contain "%s", as both menu texts here do.
std::string formatName(const char* format, const std::string& name)
{
    std::string text(format);
    text.replace(text.find("%s"), 2, name);
    return text;
}

// The zone layer brought to a new size, keeping the cells that both sizes hold.
std::vector<uint16_t> fitLayer(const std::vector<uint16_t>& old, int oldW, int oldH, int newW, int newH)
{
    // The result is zero-filled at the new size, and a negative width or height counts as zero.
    std::vector<uint16_t> fitted(size_t(std::max(newW, 0)) * size_t(std::max(newH, 0)), 0);
    // An old layer whose length does not match its stated size is not copied from, so the result
    // stays all zeros and no row is read out of range.
    if (old.size() != size_t(std::max(oldW, 0)) * size_t(std::max(oldH, 0)))
        return fitted;
    // Only the top-left overlap is copied, row by row. For example, going from 10x4 to 6x8 copies
    // 4 rows of 6 cells, each from offset y*10 to offset y*6, and every other cell stays 0.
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
    // Appends count values to m_values as blocks. A run of three or more equal values becomes a
    // two-word repeat block, and anything else goes into a literal block. For example, 5 5 5 5 7 8
    // gives 0x8003 5, then 0x0001 7 8.
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < kMaxBlock && values[i + run] == values[i])
            ++run;
        // A repeat block always costs two words, so only runs of three or more save space. Pairs
        // stay inside literal blocks.
        if (run >= 3) {
            m_values.push_back(uint16_t(0x8000 | (run - 1)));
            m_values.push_back(values[i]);
            i += run;
            continue;
        }
        // A literal block up to the next run of three equal values.
        size_t end = i;
        // The literal block stops before a position that starts three equal values, at the end of
        // the input, or at kMaxBlock values. It never breaks at end == i, because three equal
        // values at i were already taken as a run, so the block holds at least one value.
        while (end < count && end - i < kMaxBlock) {
            if (end + 2 < count && values[end] == values[end + 1] && values[end] == values[end + 2])
                break;
            ++end;
        }
        // A header of n - 1 with the top bit clear marks a literal block of n values.
        m_values.push_back(uint16_t(end - i - 1));
        m_values.insert(m_values.end(), values + i, values + end);
        i = end;
    }
}

// Decodes the blocks span by span into one reused buffer and calls fn(start, values, length) for
// each span. The pointer is only valid during that call. Blocks are read in order, as appendValues
// wrote one set per span. If m_values runs out, the rest of the span stays 0.
template <class Fn>
void PackedLayer::forEachSpan(Fn&& fn) const
{
    std::vector<uint16_t> buffer;
    size_t v = 0;
    for (const Span& span : m_spans) {
        buffer.assign(size_t(span.length), 0);
        size_t pos = 0;
        while (pos < span.length && v < m_values.size()) {
            const uint16_t header = m_values[v++];
            // The low 15 bits hold n - 1, so the block covers n cells, of which take fall inside
            // this span.
            const size_t count = size_t(header & 0x7FFF) + 1;
            const size_t take = std::min<size_t>(count, size_t(span.length) - pos);
            if (header & 0x8000) {
                const uint16_t value = v < m_values.size() ? m_values[v] : 0;
                ++v;
                std::fill_n(buffer.begin() + ptrdiff_t(pos), take, value);
            } else {
                // v moves past the block's full count even when the copy is clipped to the span,
                // so the next header is read where appendValues wrote it.
                const size_t have = std::min(take, m_values.size() - v);
                std::copy_n(m_values.begin() + ptrdiff_t(v), have, buffer.begin() + ptrdiff_t(pos));
                v += count;
            }
            pos += take;
        }
        fn(size_t(span.start), buffer.data(), size_t(span.length));
    }
}

// Drops spare capacity, so memoryBytes, which counts capacity, reports only the stored data.
void PackedLayer::finish()
{
    m_spans.shrink_to_fit();
    m_values.shrink_to_fit();
}

// Packs every cell as one span starting at 0, and the copy is not a delta. An empty layer gets no
// span and unpacks to an empty vector.
PackedLayer PackedLayer::whole(const std::vector<uint16_t>& cells)
{
    PackedLayer p;
    p.m_cells = cells.size();
    if (!cells.empty()) {
        p.m_spans.push_back({0, cells.size()});
        p.appendValues(cells.data(), cells.size());
    }
    p.finish();
    return p;
}

// Walks both layers together. Each differing cell opens a span, and the span grows while another
// difference follows within kGapToMerge cells of its last one, so the unchanged cells in between
// are stored too. For example, differences at 2, 5 and 20 give spans [2,6) and [20,21).
PackedLayer PackedLayer::delta(const std::vector<uint16_t>& cells, const std::vector<uint16_t>& reference)
{
    // Layers of different sizes cannot be compared cell by cell, so the whole layer is kept
    // instead, and that copy is not a delta.
    if (cells.size() != reference.size())
        return whole(cells);
    PackedLayer p;
    p.m_cells = cells.size();
    p.m_delta = true;
    const size_t n = cells.size();
    const uint16_t* a = cells.data();
    const uint16_t* b = reference.data();
    size_t i = 0;
    while (i < n) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        const size_t start = i;
        size_t end = i + 1;   // one past the last differing cell of the span
        for (size_t j = end; j < n && j - end < kGapToMerge; ++j)
            if (a[j] != b[j])
                end = j + 1;
        p.m_spans.push_back({start, end - start});
        p.appendValues(a + start, end - start);
        i = end;
    }
    p.finish();
    return p;
}

// A delta is laid over a copy of reference only when reference has the recorded cell count.
// Otherwise, and always for a whole copy, the base is zeros and only the stored spans are filled
// in.
std::vector<uint16_t> PackedLayer::unpack(const std::vector<uint16_t>& reference) const
{
    std::vector<uint16_t> out;
    if (m_delta && reference.size() == m_cells)
        out = reference;
    else
        out.assign(m_cells, 0);
    forEachSpan([&](size_t start, const uint16_t* values, size_t length) {
        // Each span's copy is clipped to out's length, so cells past the end are dropped.
        std::copy_n(values, std::min(length, out.size() - std::min(start, out.size())), out.begin() + ptrdiff_t(start));
    });
    return out;
}

// For each span, saves the layer's current cells, writes the stored ones, and adds the saved cells
// as a span of the returned delta, so swapping that delta in restores the layer. Spans starting
// past the layer's end are skipped and others are clipped. changed gets only indices whose value
// differed, in span order.
PackedLayer PackedLayer::swapInto(std::vector<uint16_t>& layer, std::vector<uint32_t>* changed) const
{
    PackedLayer inverse;
    inverse.m_cells = layer.size();
    inverse.m_delta = true;
    std::vector<uint16_t> old;
    forEachSpan([&](size_t start, const uint16_t* values, size_t length) {
        if (start >= layer.size())
            return;
        length = std::min(length, layer.size() - start);
        uint16_t* cells = layer.data() + start;
        old.assign(cells, cells + length);
        for (size_t k = 0; k < length; ++k)
            if (cells[k] != values[k]) {
                cells[k] = values[k];
                if (changed)
                    changed->push_back(uint32_t(start + k));
            }
        // The inverse keeps every cell of the span, changed or not, so its spans line up with this
        // one's.
        inverse.m_spans.push_back({start, length});
        inverse.appendValues(old.data(), length);
    });
    inverse.finish();
    return inverse;
}

size_t PackedLayer::memoryBytes() const
{
    return m_spans.capacity() * sizeof(Span) + m_values.capacity() * sizeof(uint16_t);
}

// ---- UndoTileSnapshot ----

std::unique_ptr<UndoTileSnapshot> UndoTileSnapshot::take(const TolvaMap& map, bool withZones)
{
    // The layers are copied whole here. Packing waits until compactAgainst, when the map the
    // deltas should refer to is known.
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
    // A compacted copy holds only the cells it stored, so the rest come from current's tile layer.
    return m_compact ? m_tiles.unpack(current.tileLayer) : m_fullTiles;
}

std::unique_ptr<UndoTileSnapshot> UndoTileSnapshot::applyTo(TolvaMap& map, std::vector<uint32_t>* changed,
                                                            bool* resized) const
{
    const size_t cells = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    // sameSize also requires both layers to hold width*height cells, so the in-place swap below
    // stays within them.
    const bool sameSize = map.width == width && map.height == height && map.tileLayer.size() == cells &&
                          map.zoneLayer.size() == cells;
    if (resized)
        *resized = !sameSize;
    auto inverse = std::make_unique<UndoTileSnapshot>();
    inverse->width = map.width;
    inverse->height = map.height;
    inverse->m_hasZones = m_hasZones;
    // The inverse never holds whole vectors: it holds deltas when the size matches, or packed
    // whole copies of the map's layers when the size changes.
    inverse->m_compact = true;

    if (sameSize) {
        // Only the cells that differ are written, and the inverse keeps what they held.
        auto swapLayer = [&](std::vector<uint16_t>& layer, const std::vector<uint16_t>& full, const PackedLayer& packed) {
            // There are three cases. A whole copy is diffed against the layer first. A delta is
            // swapped in directly. A compacted copy that is not a delta, packed when the sizes
            // differed, is unpacked and then diffed. Each case returns the replaced cells as the
            // inverse delta.
            if (!m_compact)
                return PackedLayer::delta(full, layer).swapInto(layer, changed);
            if (packed.isDelta())
                return packed.swapInto(layer, changed);
            return PackedLayer::delta(packed.unpack(layer), layer).swapInto(layer, changed);
        };
        inverse->m_tiles = swapLayer(map.tileLayer, m_fullTiles, m_tiles);
        // Without held zones the zone layer is left untouched, and the inverse records no zones
        // either.
        if (m_hasZones)
            inverse->m_zones = swapLayer(map.zoneLayer, m_fullZones, m_zones);
        return inverse;
    }

    // When the size changes, both layers are rebuilt whole. Without held zones, the current zone
    // layer is fitted to the snapshot's size so that it matches the tiles.
    std::vector<uint16_t> tiles = m_compact ? m_tiles.unpack(map.tileLayer) : m_fullTiles;
    std::vector<uint16_t> zones;
    if (m_hasZones)
        zones = m_compact ? m_zones.unpack(map.zoneLayer) : m_fullZones;
    else
        zones = fitLayer(map.zoneLayer, map.width, map.height, width, height);
    // Pads or cuts to width*height, so both layers match the new size whatever the stored copies
    // held.
    tiles.resize(cells, 0);
    zones.resize(cells, 0);
    // The inverse records the map's present layers whole, because a delta against a different size
    // would not line up. changed is not filled on this path; resized tells the caller instead.
    inverse->m_tiles = PackedLayer::whole(map.tileLayer);
    if (m_hasZones)
        inverse->m_zones = PackedLayer::whole(map.zoneLayer);
    map.width = width;
    map.height = height;
    map.tileLayer = std::move(tiles);
    map.zoneLayer = std::move(zones);
    return inverse;
}

// Replaces the whole copies with deltas against the map's present layers and frees them, since
// swapping with empty vectors releases the storage. A second call does nothing, so the deltas
// always refer to the map seen on the first call.
void UndoTileSnapshot::compactAgainst(const TolvaMap& map)
{
    if (m_compact)
        return;
    m_tiles = PackedLayer::delta(m_fullTiles, map.tileLayer);
    std::vector<uint16_t>().swap(m_fullTiles);
    if (m_hasZones) {
        m_zones = PackedLayer::delta(m_fullZones, map.zoneLayer);
        std::vector<uint16_t>().swap(m_fullZones);
    }
    m_compact = true;
}

bool UndoTileSnapshot::swapWith(TolvaMap& map, std::vector<uint32_t>* changed)
{
    // A size mismatch returns false before anything else, including compaction, happens.
    const size_t cells = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    if (map.width != width || map.height != height || map.tileLayer.size() != cells || map.zoneLayer.size() != cells)
        return false;
    // A whole copy keeps the cells that differ from the map now: the ones the swap writes.
    compactAgainst(map);
    // A layer whose size differed at compaction was kept whole and cannot be swapped cell for
    // cell, so the caller falls back to applyTo.
    if (!m_tiles.isDelta() || (m_hasZones && !m_zones.isDelta()))
        return false;
    // Each layer's delta is replaced by its inverse, so the same object now records the state on
    // the other side of the step.
    m_tiles = m_tiles.swapInto(map.tileLayer, changed);
    if (m_hasZones)
        m_zones = m_zones.swapInto(map.zoneLayer, changed);
    return true;
}

size_t UndoTileSnapshot::memoryBytes() const
{
    return sizeof(*this) + (m_fullTiles.capacity() + m_fullZones.capacity()) * sizeof(uint16_t) +
           m_tiles.memoryBytes() + m_zones.memoryBytes();
}

// ---- MapUndoRing ----

void MapUndoRing::reset()
{
    // With all three indices equal, both canUndo and canRedo are false.
    m_UndoCur = m_UndoOldest = m_UndoTop = 0;
    // The history starts again from the map as it is now: no earlier state is reached.
    m_Serial[0] = ++m_NextSerial;
    // A save point from the earlier history can no longer be reached, so it is cleared until
    // markSaved is called again.
    m_SavedSerial = 0;
}

UndoEntityChange* MapUndoRing::push(bool tileSnapshot, std::string_view name, const TolvaMap& map, bool withZones)
{
    // The step that was newest keeps from now on only what the coming one will change.
    if (MapUndoEntry& previous = m_UndoRing[size_t(m_UndoCur)]; previous.snapshot && canUndo())
        previous.snapshot->compactAgainst(map);

    // Advances to the next slot. Setting top to the new current makes any redo beyond it
    // unreachable.
    m_UndoCur = (m_UndoCur + 1) % kSlots;
    m_UndoTop = m_UndoCur;
    MapUndoEntry& entry = m_UndoRing[size_t(m_UndoCur)];
    // Only the undo record is cleared. The redo record at this index is released by undo before it
    // writes a new one there.
    entry.release();
    entry.name = std::string(name);
    // A fresh serial marks the state after this step, so a save point left from an earlier step in
    // this slot no longer matches.
    m_Serial[size_t(m_UndoCur)] = ++m_NextSerial;
    // When the ring is full the oldest step is dropped. The oldest slot only marks the base state,
    // so at most kSlots - 1 steps can be undone.
    if (m_UndoCur == m_UndoOldest)
        m_UndoOldest = (m_UndoOldest + 1) % kSlots;
    // A tile step returns nullptr; only an entity step returns a change for the caller to fill.
    if (tileSnapshot) {
        entry.snapshot = UndoTileSnapshot::take(map, withZones);
        return nullptr;
    }
    entry.change = std::make_unique<UndoEntityChange>();
    return entry.change.get();
}

// Applies change to the map. When inverse is given, it also fills inverse with the change that
// takes the map back. A field edit copies the recorded field into the entity and saves the old
// field, while delete and add are each other's inverse.
void MapUndoRing::applyChange(TolvaMap& map, const UndoEntityChange& change, int& selectedEntity,
                              UndoEntityChange* inverse)
{
    const int index = change.index;
    // An edit or removal aimed at an index outside the entity list is ignored, and inverse is left
    // as the caller set it.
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
            // The inverse starts as a copy of change's entity. Only the edited field is then
            // overwritten with the map's present value.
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
        // The re-insertion index is clamped into 0..entityCount. For example, index 7 with 5
        // entities inserts at 5.
        const int at = std::clamp(index, 0, map.entityCount);
        map.insertEntity(change.entity, at);
        map.properties.appendRows(change.properties, at);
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
            // The entity's property rows are saved, so a later re-insertion brings them back.
            inverse->properties = map.properties.rowsOf(index);
        }
        map.deleteEntity(index);
        // After the delete, a selection that equals the new count points one past the last entity
        // and is cleared. For example, with 5 entities and entity 4 selected, any deletion clears
        // the selection.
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
    // Redo works on the slot after the current one.
    if (!canRedo())
        return false;
    const MapUndoEntry& entry = m_RedoRing[size_t((m_UndoCur + 1) % kSlots)];
    // A swapped redo record holds no snapshot of its own, so swappedUndo also marks a tile step.
    return entry.snapshot != nullptr || entry.swappedUndo;
}

bool MapUndoRing::undo(TolvaMap& map, int& selectedEntity, Applied* applied)
{
    if (!canUndo())
        return false;
    MapUndoEntry& entry = m_UndoRing[size_t(m_UndoCur)];
    // The redo record shares the slot of the step being undone, and it is released first so no
    // earlier redo record survives.
    MapUndoEntry& redoEntry = m_RedoRing[size_t(m_UndoCur)];
    redoEntry.release();
    if (applied)
        *applied = {};
    // When the size matches, the recorded cells are swapped in place, and the redo record only
    // flags that the undo record now holds the redo state. Otherwise applyTo writes the state, and
    // the redo record keeps the inverse it returns.
    if (entry.snapshot && entry.snapshot->swapWith(map, applied ? &applied->changed : nullptr)) {
        redoEntry.swappedUndo = true;
        if (applied)
            applied->tiles = true;
    } else if (entry.snapshot) {
        bool resized = false;
        redoEntry.snapshot = entry.snapshot->applyTo(map, applied ? &applied->changed : nullptr, &resized);
        if (applied) {
            applied->tiles = true;
            applied->resized = resized;
        }
    } else if (entry.change) {
        // The redo change starts as a copy of kind, entity and index, and applyChange then
        // overwrites it with the inverse.
        redoEntry.change = std::make_unique<UndoEntityChange>();
        redoEntry.change->entity = entry.change->entity;
        redoEntry.change->index = entry.change->index;
        redoEntry.change->kind = entry.change->kind;
        applyChange(map, *entry.change, selectedEntity, redoEntry.change.get());
    }
    // Steps back one slot, wrapping from 0 to kSlots - 1.
    m_UndoCur = (m_UndoCur + kSlots - 1) % kSlots;
    return true;
}

bool MapUndoRing::redo(TolvaMap& map, int& selectedEntity, Applied* applied)
{
    if (!canRedo())
        return false;
    // Redo moves forward first, because a step's redo record lives in that step's own slot.
    m_UndoCur = (m_UndoCur + 1) % kSlots;
    const MapUndoEntry& redoEntry = m_RedoRing[size_t(m_UndoCur)];
    if (applied)
        *applied = {};
    if (redoEntry.swappedUndo) {
        // Swapping back makes the undo record what it was before the undo.
        if (UndoTileSnapshot* step = m_UndoRing[size_t(m_UndoCur)].snapshot.get())
            step->swapWith(map, applied ? &applied->changed : nullptr);
        if (applied)
            applied->tiles = true;
    } else if (redoEntry.snapshot) {
        // The inverse applyTo returns is dropped, because the slot's undo record still holds the
        // state that undoing goes back to.
        bool resized = false;
        redoEntry.snapshot->applyTo(map, applied ? &applied->changed : nullptr, &resized);
        if (applied) {
            applied->tiles = true;
            applied->resized = resized;
        }
    } else if (redoEntry.change)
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
    // Names are kept in the undo ring only, so redo shows the name of the next slot's undo record.
    return formatName("Redo %s (Ctrl+Y)", m_UndoRing[size_t((m_UndoCur + 1) % kSlots)].name);
}

size_t MapUndoRing::memoryBytes() const
{
    // Counts the heap held by both rings' names and records, not the rings' own arrays.
    size_t total = 0;
    for (const auto* ring : {&m_UndoRing, &m_RedoRing})
        for (const MapUndoEntry& entry : *ring) {
            total += entry.name.capacity();
            if (entry.snapshot)
                total += entry.snapshot->memoryBytes();
            if (entry.change)
                total += sizeof(UndoEntityChange) + entry.change->properties.heapBytes();
        }
    return total;
}

} // namespace tolva::model
