/*
 * Exercises MapUndoRing, the map editor's undo history, against small TolvaMap instances built by
 * makeMap. Each test pushes a step before changing the map, then walks undo and redo and compares
 * layers, size, entities, property rows, menu texts, selection, memory use or the save point. Tile
 * and resize steps are pushed with true and need nothing more. Entity steps are pushed with false,
 * and the caller fills in the returned UndoEntityChange before making the edit. The memory checks
 * bound how compactly steps are kept, so a change to the record format that bloats them fails
 * here.
 */
#include "model/MapUndo.h"
#include "model/TolvaMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace tolva::model;

namespace {

// Sets the size and resizes both layers to w*h cells, filling tiles with the given value and zones
// with zero; the size_t casts keep the product out of int arithmetic.
void makeMap(TolvaMap& map, int w, int h, uint16_t tile = 0)
{
    map.width = w;
    map.height = h;
    map.tileLayer.assign(size_t(w) * size_t(h), tile);
    map.zoneLayer.assign(size_t(w) * size_t(h), 0);
}

// Overwrites every cell so that the following step changes the whole layer.
void fillAll(TolvaMap& map, uint16_t tile) { std::fill(map.tileLayer.begin(), map.tileLayer.end(), tile); }

// Only position and type are set and the other fields keep their defaults, so equality checks
// against entityAt compare just those three values.
MapEntity entityAt(uint16_t x, uint16_t y, uint16_t type)
{
    MapEntity e;
    e.x = x;
    e.y = y;
    e.type = type;
    return e;
}

// A property row tied to an entity by its index, which deleteEntity and undo renumber.
EntityProperty row(int entity, const char* name)
{
    EntityProperty p;
    p.entity = entity;
    p.setName(name);
    return p;
}

}  // namespace

TEST(MapUndoRing, KeepsAtMostNinetyNineStepsAndWrapsTheSlots)
{
    TolvaMap map;
    makeMap(map, 4, 3);
    MapUndoRing ring;
    EXPECT_FALSE(ring.canUndo());
    EXPECT_FALSE(ring.canRedo());
    EXPECT_EQ(ring.undoMenuText(), "Undo (Ctrl+Z)");
    EXPECT_EQ(ring.redoMenuText(), "Redo (Ctrl+Y)");
    // Each push records the layer as the previous pass left it, so step k (1-based) holds a layer
    // filled with k-1, and step 1 holds the initial zeros.
    for (int i = 0; i < 150; ++i) {
        ring.push(true, "Draw Tiles", map);
        fillAll(map, uint16_t(i + 1));
    }
    // After 150 pushes the cursor sits at slot 50 (150 - 100), so the slots wrap over 100
    // positions while at most 99 steps stay undoable.
    EXPECT_EQ(ring.undoCur(), 50);
    int selected = -1, undone = 0;
    while (ring.undo(map, selected))
        ++undone;
    EXPECT_EQ(undone, 99);
    // The oldest kept step was the 52nd: the layer before it was filled with 51.
    EXPECT_EQ(map.tileLayer, std::vector<uint16_t>(12, 51));
    // The layer filled with 150 was never pushed, so the last redo can only get it from what the
    // first undo recorded.
    int redone = 0;
    while (ring.redo(map, selected))
        ++redone;
    EXPECT_EQ(redone, 99);
    EXPECT_EQ(map.tileLayer, std::vector<uint16_t>(12, 150));
}

TEST(MapUndoRing, UndoAndRedoWalkEveryTileStateExactly)
{
    // A noisy map and edits of every size, so that both whole and packed copies are used.
    TolvaMap map;
    makeMap(map, 37, 23);
    std::mt19937 random(7);
    for (auto& t : map.tileLayer)
        t = uint16_t(random() % 5);
    MapUndoRing ring;
    // states[0] is the starting layer and states[k] the layer after step k, so undo k returns to
    // states[k-1].
    std::vector<std::vector<uint16_t>> states{map.tileLayer};
    const char* names[] = {"Draw Tiles", "Fill Tiles", "Block Fill Tiles", "Replace Tiles", "Set NetGroup Type"};
    for (int step = 0; step < 30; ++step) {
        ring.push(true, names[step % 5], map);
        // Steps cycle through one cell, 40 cells and all 851 cells, so small, medium and
        // whole-layer changes are all recorded.
        const int count = step % 3 == 0 ? 1 : step % 3 == 1 ? 40 : int(map.tileLayer.size());
        for (int i = 0; i < count; ++i)
            map.tileLayer[size_t(random()) % map.tileLayer.size()] = uint16_t(random() % 9);
        states.push_back(map.tileLayer);
    }
    int selected = 0;
    // A second round checks that one full undo and redo pass leaves the records usable again.
    for (int round = 0; round < 2; ++round) {
        // Starts at size-2 because the last entry is the map as it stands, which the first undo
        // leaves.
        for (int i = int(states.size()) - 2; i >= 0; --i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(ring.undo(map, selected));
            ASSERT_EQ(map.tileLayer, states[size_t(i)]);
        }
        EXPECT_FALSE(ring.undo(map, selected));
        for (size_t i = 1; i < states.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(ring.redo(map, selected));
            ASSERT_EQ(map.tileLayer, states[i]);
        }
        EXPECT_FALSE(ring.redo(map, selected));
    }
}

TEST(MapUndoRing, AChangeNobodyRecordedStillLetsTheStepsCellsComeBack)
{
    TolvaMap map;
    makeMap(map, 8, 8, 1);
    MapUndoRing ring;
    ring.push(true, "Draw Tiles", map);
    map.tileLayer[3] = 9;
    ring.push(true, "Draw Tiles", map);   // the first copy is now kept packed
    map.tileLayer[10] = 7;
    int selected = 0;
    ASSERT_TRUE(ring.undo(map, selected));
    map.tileLayer[60] = 5;   // a change outside every step
    // This undo is applied to a map that differs from the one its record was made against, yet
    // cells 3 and 10 must both read 1 again.
    ASSERT_TRUE(ring.undo(map, selected));
    EXPECT_EQ(map.tileLayer[3], 1);
    EXPECT_EQ(map.tileLayer[10], 1);
}

TEST(MapUndoRing, MenuTextsFollowTheSteps)
{
    TolvaMap map;
    makeMap(map, 2, 2);
    MapUndoRing ring;
    ring.push(true, "Draw Tiles", map);
    ring.push(true, "Fill Tiles", map);
    EXPECT_EQ(ring.undoMenuText(), "Undo Fill Tiles (Ctrl+Z)");
    EXPECT_EQ(ring.redoMenuText(), "Redo (Ctrl+Y)");
    int selected = 0;
    ring.undo(map, selected);
    EXPECT_EQ(ring.undoMenuText(), "Undo Draw Tiles (Ctrl+Z)");
    EXPECT_EQ(ring.redoMenuText(), "Redo Fill Tiles (Ctrl+Y)");
    ring.undo(map, selected);
    EXPECT_EQ(ring.undoMenuText(), "Undo (Ctrl+Z)");
    EXPECT_FALSE(ring.canUndo());
    // A new step after undoing ends redo.
    ring.redo(map, selected);
    // Redo brings back Draw Tiles, and the new push drops the Fill Tiles step that was still
    // redoable.
    ring.push(true, "Replace Tiles", map);
    EXPECT_FALSE(ring.canRedo());
    EXPECT_EQ(ring.redoMenuText(), "Redo (Ctrl+Y)");
    ring.reset();
    EXPECT_FALSE(ring.canUndo());
    EXPECT_FALSE(ring.canRedo());
}

TEST(MapUndoRing, ResizeStepsBringBackSizeTilesAndZones)
{
    TolvaMap map;
    makeMap(map, 10, 10, 3);
    map.zoneLayer[5] = 2;
    MapUndoRing ring;
    ring.push(true, "Draw Tiles", map);
    map.tileLayer[0] = 4;
    // The fourth argument makes the step record the size and both layers, not just the tiles.
    ring.push(true, "Map Resize", map, true);
    ASSERT_TRUE(map.resize(20, 15));
    // Cell 299 is the last cell of the 20x15 map, a zone value only the larger map can hold.
    map.zoneLayer[20 * 14 + 19] = 1;
    const auto bigTiles = map.tileLayer, bigZones = map.zoneLayer;
    int selected = 0;
    // Undoing the resize brings back the 10x10 size, the zone at cell 5 and the tile edited after
    // the first step.
    ASSERT_TRUE(ring.undo(map, selected));
    EXPECT_EQ(map.width, 10);
    EXPECT_EQ(map.height, 10);
    ASSERT_EQ(map.zoneLayer.size(), 100u);
    EXPECT_EQ(map.zoneLayer[5], 2);
    EXPECT_EQ(map.tileLayer[0], 4);
    // This is the Draw Tiles step, back to the 100 cells that were all 3.
    ASSERT_TRUE(ring.undo(map, selected));
    EXPECT_EQ(map.tileLayer, std::vector<uint16_t>(100, 3));
    ASSERT_TRUE(ring.redo(map, selected));
    ASSERT_TRUE(ring.redo(map, selected));
    EXPECT_EQ(map.width, 20);
    EXPECT_EQ(map.height, 15);
    EXPECT_EQ(map.tileLayer, bigTiles);
    EXPECT_EQ(map.zoneLayer, bigZones);
}

// A Set NetGroup Type step restores the tile layer only, so the zone edit at cell 4 survives the
// undo.
TEST(MapUndoRing, ZonePaintingStepRestoresOnlyTheTileLayer)
{
    TolvaMap map;
    makeMap(map, 3, 3, 1);
    MapUndoRing ring;
    ring.push(true, "Set NetGroup Type", map);
    map.zoneLayer[4] = 2;
    int selected = 0;
    ASSERT_TRUE(ring.undo(map, selected));
    EXPECT_EQ(map.tileLayer, std::vector<uint16_t>(9, 1));
    EXPECT_EQ(map.zoneLayer[4], 2);
}

TEST(MapUndoRing, EachEntityKindGoesBackAndForth)
{
    struct Case {
        uint8_t kind;
        void (*edit)(MapEntity&);
    };
    // One edit per entity change kind, each touching only the field that kind records.
    const Case cases[] = {
        {UNDO_ENTITY_MOVE, [](MapEntity& e) { e.x = 9, e.y = 8; }},
        {UNDO_ENTITY_TYPE, [](MapEntity& e) { e.type = 77; }},
        {UNDO_ENTITY_FLAGS, [](MapEntity& e) { e.flags = 0xABCDEF12u; }},
        {UNDO_ENTITY_FLAG_ID, [](MapEntity& e) { e.flagId = 4000; }},
        {UNDO_ENTITY_EVENT, [](MapEntity& e) { e.event = 9999; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TolvaMap map;
        makeMap(map, 20, 20);
        map.appendEntity(entityAt(1, 1, 1));
        map.appendEntity(entityAt(2, 2, 2));
        const MapEntity before = map.entities[1];
        MapUndoRing ring;
        // An entity step returns a record for the caller to fill in; the entity is copied before
        // the edit so undo can put it back.
        UndoEntityChange* change = ring.push(false, "Change", map);
        ASSERT_NE(change, nullptr);
        change->entity = map.entities[1];
        change->index = 1;
        change->kind = c.kind;
        c.edit(map.entities[1]);
        const MapEntity after = map.entities[1];
        int selected = 1;
        ASSERT_TRUE(ring.undo(map, selected));
        EXPECT_EQ(map.entities[1], before);
        ASSERT_TRUE(ring.redo(map, selected));
        EXPECT_EQ(map.entities[1], after);
        ASSERT_TRUE(ring.undo(map, selected));
        EXPECT_EQ(map.entities[1], before);
        EXPECT_EQ(map.entities[0], entityAt(1, 1, 1));
        // Changes of a field leave the selection where it was, unlike the undo of an add.
        EXPECT_EQ(selected, 1);
    }
}

TEST(MapUndoRing, DeletedEntityComesBackAtItsIndexWithItsRows)
{
    TolvaMap map;
    makeMap(map, 20, 20);
    for (uint16_t i = 0; i < 3; ++i)
        map.appendEntity(entityAt(i, i, i));
    map.properties = {row(1, "one"), row(2, "two")};
    MapUndoRing ring;
    UndoEntityChange* change = ring.push(false, "Delete Entity", map);
    change->entity = map.entities[1];
    change->index = 1;
    change->kind = UNDO_ENTITY_DELETED;
    // Only the row of entity 1 is kept with the step; the row of entity 2 stays in the map.
    change->properties = {map.properties[0]};
    // Deleting entity 1 drops its row and renumbers the row of entity 2 to 1, as the redo check at
    // the end shows.
    map.deleteEntity(1);
    int selected = -1;
    ASSERT_TRUE(ring.undo(map, selected));
    ASSERT_EQ(map.entityCount, 3);
    EXPECT_EQ(map.entities[1], entityAt(1, 1, 1));
    ASSERT_EQ(map.properties.size(), 2u);
    // After the undo, "one" points at entity 1 again and "two" is renumbered back to 2.
    for (const EntityProperty& p : map.properties)
        EXPECT_EQ(p.entity, std::strcmp(p.name, "one") == 0 ? 1 : 2) << p.name;
    ASSERT_TRUE(ring.redo(map, selected));
    EXPECT_EQ(map.entityCount, 2);
    EXPECT_EQ(map.entities[1], entityAt(2, 2, 2));
    ASSERT_EQ(map.properties.size(), 1u);
    EXPECT_EQ(map.properties[0].entity, 1);
}

// An entity may hold every row of a property file at its limit (millions of empty rows):
// the rows its delete keeps for the undo, and those a redo of its paste keeps, take what
// the map's own list takes for them, not a full record each.
TEST(MapUndoRing, TheRowsOfADeletedEntityAreHeldCompactly)
{
    constexpr int kRows = 100000;
    TolvaMap map;
    makeMap(map, 20, 20);
    map.appendEntity(entityAt(1, 1, 1));
    map.appendEntity(entityAt(2, 2, 2));
    for (int i = 0; i < kRows; ++i)
        map.properties.append(1, "", "");
    map.properties.append(0, "kept", "x");
    MapUndoRing ring;
    const size_t empty = ring.memoryBytes();
    UndoEntityChange* change = ring.push(false, "Paste Entity", map);
    change->entity = map.entities[1];
    change->index = 1;
    change->kind = UNDO_ENTITY_ADDED;
    int selected = 1;
    // Entity 1 was both the last and the selected one, so the undo removes it with all its rows
    // and clears the selection.
    ASSERT_TRUE(ring.undo(map, selected));   // the paste undone: the entity and its rows go
    ASSERT_EQ(map.properties.size(), 1u);
    EXPECT_EQ(selected, -1);
    // The kept rows may grow the ring by at most 16 bytes each, far less than a full record per
    // row.
    EXPECT_LE(ring.memoryBytes() - empty, size_t(kRows) * 16);
    ASSERT_TRUE(ring.redo(map, selected));   // and come back with their rows
    EXPECT_EQ(map.properties.size(), size_t(kRows) + 1);
    EXPECT_EQ(map.properties.rowsOf(1).size(), size_t(kRows));
    const PropertyList rows = map.properties.rowsOf(1);
    // The rows brought back by the redo are held just as compactly in the map's own list.
    EXPECT_LE(rows.heapBytes(), size_t(kRows) * 16);
}

TEST(MapUndoRing, UndoingAnAddOfTheSelectedLastEntityClearsTheSelection)
{
    TolvaMap map;
    makeMap(map, 20, 20);
    map.appendEntity(entityAt(0, 0, 0));
    MapUndoRing ring;
    UndoEntityChange* change = ring.push(false, "Add Entity", map);
    // The entity is appended after the push, so the step's record describes the entity the undo
    // will remove.
    const int index = map.appendEntity(entityAt(5, 5, 5));
    change->entity = map.entities[size_t(index)];
    change->index = index;
    change->kind = UNDO_ENTITY_ADDED;
    int selected = index;
    ASSERT_TRUE(ring.undo(map, selected));
    EXPECT_EQ(map.entityCount, 1);
    EXPECT_EQ(selected, -1);
    ASSERT_TRUE(ring.redo(map, selected));
    ASSERT_EQ(map.entityCount, 2);
    EXPECT_EQ(map.entities[1], entityAt(5, 5, 5));
}

TEST(MapUndoRing, EntityStepsOnMissingEntitiesDoNothing)
{
    TolvaMap map;
    makeMap(map, 5, 5);
    MapUndoRing ring;
    // Every kind except a delete, aimed at index 40 for odd kinds and -3 for even ones, on a map
    // with no entities at all.
    for (uint8_t kind = 0; kind <= UNDO_ENTITY_ADDED; ++kind) {
        if (kind == UNDO_ENTITY_DELETED)
            continue;
        UndoEntityChange* change = ring.push(false, "Change", map);
        change->index = kind % 2 ? 40 : -3;
        change->kind = kind;
    }
    int selected = 0;
    // Both loops end because undo and redo return false once no step is left, and no step may add
    // an entity.
    while (ring.undo(map, selected)) {
    }
    while (ring.redo(map, selected)) {
    }
    EXPECT_EQ(map.entityCount, 0);
}

TEST(MapUndoRing, WholeMapEditsOfALargeMapStayCompact)
{
    TolvaMap map;
    makeMap(map, 400, 400, 1);
    MapUndoRing ring;
    // Fills alternate between 2 and 1, so each step changes all 160000 cells while the layer stays
    // one value and packs into a run.
    for (int i = 0; i < 100; ++i) {
        ring.push(true, "Fill Tiles", map);
        fillAll(map, uint16_t(i % 2 ? 1 : 2));
    }
    int selected = 0;
    while (ring.undo(map, selected)) {
    }
    // Whole copies would take 2 x 100 x 320 KB.
    EXPECT_LT(ring.memoryBytes(), size_t(1) << 20);
}

// A random walk of tile, zone and resize steps with undos and redos between them, the
// layers after every move pinned to the digest of a ring known to be right: however the
// records are kept, each move leaves the map as it did.
TEST(MapUndoRing, ARandomWalkOfStepsKeepsItsPinnedDigest)
{
    TolvaMap map;
    makeMap(map, 30, 20, 1);
    std::mt19937 random(23);
    for (auto& t : map.tileLayer)
        t = uint16_t(random() % 6);
    MapUndoRing ring;
    // A byte-wise hash: each byte is xored into h, which is then multiplied, so the order of every
    // byte matters.
    uint64_t h = 0xCBF29CE484222325ull;
    auto digest = [&](const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 0x100000001B3ull;
    };
    int selected = 0;
    for (int move = 0; move < 400; ++move) {
        // Kinds 0-2 undo, 3-4 redo, 5 on every fourth move resizes, 6 paints zones, 9 rewrites
        // every cell and the rest change 1 to 30 cells.
        const unsigned kind = random() % 10;
        if (kind < 3) {
            ring.undo(map, selected);
        } else if (kind < 5) {
            ring.redo(map, selected);
        } else if (kind == 5 && move % 4 == 0) {
            ring.push(true, "Map Resize", map, true);
            ASSERT_TRUE(map.resize(20 + int(random() % 20), 15 + int(random() % 15)));
        } else {
            const bool zones = kind == 6;
            // Zone edits use the step that restores only tiles, so undoing them leaves the zones
            // as they are and the digest records that too.
            ring.push(true, zones ? "Set NetGroup Type" : "Draw Tiles", map);
            const int count = kind == 9 ? int(map.tileLayer.size()) : 1 + int(random() % 30);
            for (int i = 0; i < count; ++i) {
                const size_t cell = size_t(random()) % map.tileLayer.size();
                (zones ? map.zoneLayer : map.tileLayer)[cell] = uint16_t(random() % 9);
            }
        }
        // The size and both layers are hashed after every move, so a single wrong move changes the
        // final value.
        digest(&map.width, sizeof map.width);
        digest(&map.height, sizeof map.height);
        digest(map.tileLayer.data(), map.tileLayer.size() * 2);
        digest(map.zoneLayer.data(), map.zoneLayer.size() * 2);
    }
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    EXPECT_EQ(std::string(hex), "30de2d585700ffac");
}

TEST(MapUndoRing, UndoingHoldsEachStepsCellsOnce)
{
    // Every cell of a noisy map changes in each step: nothing packs into runs.
    TolvaMap map;
    makeMap(map, 200, 150);
    std::mt19937 random(5);
    // Values up to 255 give neighbouring cells no runs to share.
    for (auto& t : map.tileLayer)
        t = uint16_t(random() % 256);
    const auto first = map.tileLayer;
    MapUndoRing ring;
    for (int i = 0; i < 20; ++i) {
        ring.push(true, "Fill Tiles", map);
        // Flipping the low bit of every cell makes each step change all 30000 cells.
        for (auto& t : map.tileLayer)
            t = uint16_t(t ^ 1);
    }
    const auto last = map.tileLayer;
    int selected = 0;
    ring.push(true, "Fill Tiles", map);   // the twentieth step packed too
    ring.undo(map, selected);             // the one without a change
    // Measured after the first real undo, when every step has its record.
    const size_t beforeUndos = ring.memoryBytes();
    while (ring.undo(map, selected)) {
    }
    EXPECT_EQ(map.tileLayer, first);
    // The redo records are the undo records swapped, not copies beside them.
    EXPECT_LT(ring.memoryBytes(), beforeUndos + beforeUndos / 10);
    while (ring.redo(map, selected)) {
    }
    EXPECT_EQ(map.tileLayer, last);
    // Redoing must not add copies either: the records are swapped back in place.
    EXPECT_LT(ring.memoryBytes(), beforeUndos + beforeUndos / 10);
}

// The save point is a place in the history: undo and redo find it again through the steps
// the ring holds, and lose it once the step holding it is replaced or dropped, the ring is
// emptied, or a change came that the ring has no step for.
TEST(MapUndoRing, TheSavedStateIsFoundAgainOnlyWhereTheStepsLeadBackToIt)
{
    // Push adds a Draw Tiles step, Unrecorded stands for a change the ring never saw, and Reset
    // empties the ring.
    enum Op { Push, Undo, Redo, Save, Unrecorded, Reset };
    const struct {
        const char* name;
        std::vector<std::pair<Op, int>> ops;   // each done that many times
        bool atSavePoint;
    } cases[] = {
        {"just loaded", {{Save, 1}}, true},
        {"a step after the save", {{Save, 1}, {Push, 1}}, false},
        {"undone back to the save", {{Save, 1}, {Push, 3}, {Undo, 3}}, true},
        {"undone past the save", {{Push, 2}, {Save, 1}, {Undo, 1}}, false},
        {"redone back to the save", {{Push, 2}, {Save, 1}, {Undo, 2}, {Redo, 2}}, true},
        {"saved after an undo, then redone", {{Push, 2}, {Undo, 1}, {Save, 1}, {Redo, 1}}, false},
        {"a new step where the saved one was undone", {{Push, 2}, {Save, 1}, {Undo, 1}, {Push, 1}, {Undo, 1}}, false},
        {"a change with no step", {{Push, 1}, {Save, 1}, {Push, 1}, {Unrecorded, 1}, {Undo, 1}}, false},
        {"the ring emptied", {{Save, 1}, {Reset, 1}}, false},
        // The saved step's slot is taken by the hundredth step after it.
        {"99 steps on, all undone", {{Push, 1}, {Save, 1}, {Push, 99}, {Undo, 99}}, true},
        {"100 steps on", {{Push, 1}, {Save, 1}, {Push, 100}, {Undo, 99}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolvaMap map;
        makeMap(map, 4, 3);
        MapUndoRing ring;
        int selected = -1;
        // The operations run in order, each repeated its count, and only the final atSavePoint
        // answer is checked.
        for (const auto& [op, times] : c.ops)
            for (int i = 0; i < times; ++i)
                switch (op) {
                case Push: ring.push(true, "Draw Tiles", map); break;
                case Undo: ASSERT_TRUE(ring.undo(map, selected)); break;
                case Redo: ASSERT_TRUE(ring.redo(map, selected)); break;
                case Save: ring.markSaved(); break;
                case Unrecorded: ring.loseSavePoint(); break;
                case Reset: ring.reset(); break;
                }
        EXPECT_EQ(ring.atSavePoint(), c.atSavePoint);
    }
}
