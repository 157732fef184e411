#pragma once
// The map editor's undo history: a ring of the last 100 steps with a parallel ring of redo
// records. A step is either a copy of the tile layer taken before a tile operation or one
// change to one entity. Plain data, so that the editor window only decides when to push and
// what to redraw.
//
// A tile copy is taken whole when the step is pushed; once a later step is pushed it is kept
// only as the cells that differ from the layer of that moment (packed in runs), which is the
// layer that undoing it starts from, so undoing writes back exactly the recorded cells.
// Undoing such a step swaps the recorded cells with the map's: the record then holds what
// redoing writes back, so that the redo record is the undo record itself (redo swaps them
// once more), and a step's cells are held once whichever way it was last taken.
#include "model/MapFileFormats.h"
#include "model/PropertyList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::model {

class TolvaMap;

enum UndoEntityChangeKind : uint8_t {
    UNDO_ENTITY_MOVE = 0,     // x and y
    UNDO_ENTITY_TYPE = 1,
    UNDO_ENTITY_FLAGS = 2,    // 32 bits
    UNDO_ENTITY_FLAG_ID = 3,
    UNDO_ENTITY_EVENT = 4,
    UNDO_ENTITY_DELETED = 5,  // undoing re-inserts the recorded entity at the index
    UNDO_ENTITY_ADDED = 6,    // undoing deletes the entity at the index
};

struct UndoEntityChange {
    MapEntity entity;
    int32_t index = 0;
    uint8_t kind = UNDO_ENTITY_MOVE;
    // The property rows the entity had when it was deleted (their entity field is ignored);
    // re-inserting it brings them back. Held compactly: an entity may hold a whole property
    // file's rows.
    PropertyList properties;
};

// A run-packed copy of one 16-bit layer, either whole or as spans of cells (those that
// differed from another layer when it was packed).
class PackedLayer {
public:
    static PackedLayer whole(const std::vector<uint16_t>& cells);
    // The cells of `cells` that differ from `reference` (same size required; otherwise whole).
    static PackedLayer delta(const std::vector<uint16_t>& cells, const std::vector<uint16_t>& reference);
    bool isDelta() const { return m_delta; }
    size_t cellCount() const { return m_cells; }
    // The copy as a layer; a delta is laid over `reference`.
    std::vector<uint16_t> unpack(const std::vector<uint16_t>& reference) const;
    // Writes a delta's cells into `layer` (of the same size) and returns the cells they
    // replaced as a delta, listing the cells whose value changed.
    PackedLayer swapInto(std::vector<uint16_t>& layer, std::vector<uint32_t>* changed) const;
    size_t memoryBytes() const;

private:
    struct Span {
        uint64_t start = 0, length = 0;
    };
    // Each span's values follow one another in m_values, packed as a header word and data:
    // 0x8000 | (n - 1) then one value repeated n times, or n - 1 then n literal values.
    void appendValues(const uint16_t* values, size_t count);
    template <class Fn>
    void forEachSpan(Fn&& fn) const;
    void finish();
    std::vector<Span> m_spans;
    std::vector<uint16_t> m_values;
    size_t m_cells = 0;
    bool m_delta = false;
};

// The tile layer (and for a resize also the zone layer) at the moment of the step.
class UndoTileSnapshot {
public:
    int32_t width = 0, height = 0;

    // A copy of the map's size and tile layer; with zones also of its zone layer.
    static std::unique_ptr<UndoTileSnapshot> take(const TolvaMap& map, bool withZones);
    bool holdsZones() const { return m_hasZones; }
    // The copied tile layer (width * height values) as it applies to the map's present one.
    std::vector<uint16_t> tiles(const TolvaMap& current) const;
    // Gives the map the snapshot's size and tiles (and zones when held; otherwise the zone
    // layer keeps its cells where both sizes hold them, so that it always matches the map's
    // size). Returns the snapshot that takes the map back to how it was. `changed` lists
    // the cells whose tile or zone changed, unless the size changed (then `resized`).
    std::unique_ptr<UndoTileSnapshot> applyTo(TolvaMap& map, std::vector<uint32_t>* changed, bool* resized) const;
    // From now on keeps only what differs from the map's present layers.
    void compactAgainst(const TolvaMap& map);
    // When the map has the snapshot's size: writes the recorded cells into the map and keeps
    // in their place the ones they replaced (the step taken the other way), listing in
    // `changed` the cells whose tile or zone changed. False, with nothing done, otherwise.
    bool swapWith(TolvaMap& map, std::vector<uint32_t>* changed);
    size_t memoryBytes() const;

private:
    std::vector<uint16_t> m_fullTiles, m_fullZones;   // until compacted
    PackedLayer m_tiles, m_zones;
    bool m_compact = false, m_hasZones = false;
};

struct MapUndoEntry {
    std::string name;   // kept in the undo ring only
    std::unique_ptr<UndoEntityChange> change;
    std::unique_ptr<UndoTileSnapshot> snapshot;
    // A redo record whose tile step is the undo record of its slot, swapped by the undo.
    bool swappedUndo = false;
    void release()
    {
        change.reset();
        snapshot.reset();
        swappedUndo = false;
    }
};

class MapUndoRing {
public:
    static constexpr int kSlots = 100;

    MapUndoRing() { reset(); }

    // Empties the history (the three indices back to 0), as loading a map does.
    void reset();
    // Pushes a step. A tile step copies the map's tile layer now (with `withZones` the zone
    // layer too); an entity step returns the new, unfilled change for the caller to fill.
    UndoEntityChange* push(bool tileSnapshot, std::string_view name, const TolvaMap& map, bool withZones = false);
    bool canUndo() const { return m_UndoCur != m_UndoOldest; }
    bool canRedo() const { return m_UndoCur != m_UndoTop; }
    // What an undo or redo did to the tile and zone layers, for the redraw.
    struct Applied {
        bool tiles = false;                // a tile step
        bool resized = false;              // the map's size changed
        std::vector<uint32_t> changed;     // cells whose tile or zone changed (same size)
    };
    // Take back or re-apply one step on the map; false (nothing done) when not possible.
    // `selectedEntity` becomes -1 when it pointed one past the last entity afterwards.
    bool undo(TolvaMap& map, int& selectedEntity, Applied* applied = nullptr);
    bool redo(TolvaMap& map, int& selectedEntity, Applied* applied = nullptr);
    // Whether the step that undo (or redo) would handle is a tile step.
    bool undoIsTileStep() const;
    bool redoIsTileStep() const;

    // "Undo %s (Ctrl+Z)" / "Undo (Ctrl+Z)", "Redo %s (Ctrl+Y)" / "Redo (Ctrl+Y)".
    std::string undoMenuText() const;
    std::string redoMenuText() const;

    // The save point: the state the map was last saved or loaded in, as a place in the
    // history. Undo and redo reach it again only through the steps the ring holds; a change
    // the ring has no step for, or the step that held the place being dropped, loses it.
    void markSaved() { m_SavedSerial = m_Serial[size_t(m_UndoCur)]; }
    void loseSavePoint() { m_SavedSerial = 0; }
    // Whether the map, as the ring has taken it, is in the saved state.
    bool atSavePoint() const { return m_SavedSerial != 0 && m_Serial[size_t(m_UndoCur)] == m_SavedSerial; }

    int undoCur() const { return m_UndoCur; }
    int undoOldest() const { return m_UndoOldest; }
    int undoTop() const { return m_UndoTop; }
    const MapUndoEntry& undoEntry(int slot) const { return m_UndoRing[size_t(slot % kSlots)]; }
    const MapUndoEntry& redoEntry(int slot) const { return m_RedoRing[size_t(slot % kSlots)]; }
    // Bytes held by the records of both rings.
    size_t memoryBytes() const;

private:
    void applyChange(TolvaMap& map, const UndoEntityChange& change, int& selectedEntity, UndoEntityChange* inverse);
    std::array<MapUndoEntry, kSlots> m_UndoRing;
    std::array<MapUndoEntry, kSlots> m_RedoRing;
    int m_UndoCur = 0, m_UndoOldest = 0, m_UndoTop = 0;
    // Each slot's step has a number never given before, so that the state after a step is
    // known by it, whatever the ring has overwritten since; 0 stands for no state.
    std::array<uint64_t, kSlots> m_Serial{};
    uint64_t m_NextSerial = 0, m_SavedSerial = 0;
};

} // namespace tolva::model
