// The map document without a window: the modified flag as undo and redo cross the save point,
// what its view is told, and the selection an undo leaves.
#include "mapedit/MapDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tolva::model;

using tolva::mapedit::MapChange;
using tolva::mapedit::MapDocument;

namespace {

struct Recorder {
    std::string modified;   // one letter a notification: M modified, U unmodified
    std::vector<MapChange::What> changes;
    std::vector<std::vector<uint32_t>> cells;
    void listen(MapDocument& doc)
    {
        doc.setModifiedListener([this](bool m) { modified += m ? 'M' : 'U'; });
        doc.setChangeListener([this](const MapChange& c) {
            changes.push_back(c.what);
            cells.emplace_back(c.cells.begin(), c.cells.end());
        });
    }
};

void makeMap(TolvaMap& map, int w, int h)
{
    map.width = w;
    map.height = h;
    map.tileLayer.assign(size_t(w) * size_t(h), 0);
    map.zoneLayer.assign(size_t(w) * size_t(h), 0);
}

// Runs the letters on a fresh document, one edit at a time as the editor makes them:
// p a painted tile with its step, x a change no step takes back, s a save, u undo, r redo.
// Returns the modified flag after each letter (M or U).
std::string run(MapDocument& doc, const std::string& ops)
{
    std::string flags;
    uint16_t paint = 1;
    for (char op : ops) {
        TolvaMap& map = doc.map();
        switch (op) {
        case 'p':
            doc.pushUndo(true, "Draw");
            map.tileLayer[paint % map.tileLayer.size()] = paint;
            ++paint;
            doc.markModifiedByStep();
            break;
        case 'x':
            map.zoneLayer[0] = uint16_t(map.zoneLayer[0] + 1);
            doc.setModified(true);
            break;
        case 's': doc.markSaved(); break;
        case 'u': doc.undo(); break;
        case 'r': doc.redo(); break;
        }
        flags += doc.modified() ? 'M' : 'U';
    }
    return flags;
}

}   // namespace

TEST(MapDocument, TheModifiedFlagFollowsTheSavePointThroughUndoAndRedo)
{
    const struct {
        const char* ops;
        const char* flags;      // after each op
        const char* notified;   // the listener's calls, in order
    } cases[] = {
        {"pur", "MUM", "MUM"},
        // Undoing past the save point and redoing back to it.
        {"psur", "MUMU", "MUMU"},
        {"ppsuurr", "MMUMMMU", "MUMU"},
        // Saved after undoing: the redo leaves the saved state, the undo comes back to it.
        {"ppusur", "MMMUMU", "MUMU"},
        // A new step after undoing past the save point drops the redo that led back to it.
        {"psupu", "MUMMM", "MUM"},
        // A change no step takes back: no undo brings back the saved state.
        {"psxuur", "MUMMMM", "MUM"},
        {"xpu", "MMM", "M"},
        // A save with nothing to save tells nobody.
        {"s", "U", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ops);
        MapDocument doc;
        makeMap(doc.map(), 4, 3);
        doc.startFresh();
        Recorder heard;
        heard.listen(doc);
        EXPECT_EQ(run(doc, c.ops), c.flags);
        EXPECT_EQ(heard.modified, c.notified);
    }
}

TEST(MapDocument, ASavePointTheRingHasDroppedIsNeverReachedAgain)
{
    MapDocument doc;
    makeMap(doc.map(), 4, 3);
    doc.startFresh();
    run(doc, "p");
    doc.markSaved();
    // More steps than the ring holds: the step that led to the saved state is gone.
    run(doc, std::string(MapUndoRing::kSlots, 'p'));
    while (doc.canUndo()) {
        doc.undo();
        ASSERT_TRUE(doc.modified());
    }
    while (doc.canRedo()) {
        doc.redo();
        ASSERT_TRUE(doc.modified());
    }
}

TEST(MapDocument, TheViewIsToldWhatAnUndoAndARedoChanged)
{
    MapDocument doc;
    TolvaMap& map = doc.map();
    makeMap(map, 5, 4);
    map.appendEntity(MapEntity{});
    doc.startFresh();
    Recorder heard;
    heard.listen(doc);

    // A tile step: the cells it wrote, both ways.
    doc.pushUndo(true, "Draw");
    map.tileLayer[7] = 3;
    map.tileLayer[13] = 4;
    doc.undo();
    doc.redo();
    // An entity step: no cell.
    UndoEntityChange* move = doc.pushUndo(false, "Move Entity");
    ASSERT_NE(move, nullptr);
    move->entity = map.entities[0];
    move->index = 0;
    move->kind = UNDO_ENTITY_MOVE;
    map.entities[0].x = 2;
    doc.undo();
    // A resize: the whole map (its step keeps the zone layer too).
    doc.pushUndo(true, "Map Resize");
    makeMap(map, 8, 8);
    doc.undo();
    EXPECT_EQ(map.width, 5);
    EXPECT_EQ(map.zoneLayer.size(), 20u);
    // A tool's own edit.
    doc.cellsChanged({2, 9});

    using W = MapChange::What;
    EXPECT_EQ(heard.changes, (std::vector<W>{W::Cells, W::Cells, W::Entities, W::Resized, W::Cells}));
    ASSERT_EQ(heard.cells.size(), 5u);
    EXPECT_EQ(heard.cells[0], (std::vector<uint32_t>{7, 13}));
    EXPECT_EQ(heard.cells[1], (std::vector<uint32_t>{7, 13}));
    EXPECT_EQ(heard.cells[4], (std::vector<uint32_t>{2, 9}));
}

TEST(MapDocument, UndoingTheAddOfTheSelectedEntityClearsTheSelection)
{
    MapDocument doc;
    TolvaMap& map = doc.map();
    makeMap(map, 5, 4);
    map.appendEntity(MapEntity{});
    doc.startFresh();
    const int index = map.appendEntity(MapEntity{1, 1, 0, 0, 5, 0});
    UndoEntityChange* add = doc.pushUndo(false, "Add Entity");
    ASSERT_NE(add, nullptr);
    add->entity = map.entities[size_t(index)];
    add->index = index;
    add->kind = UNDO_ENTITY_ADDED;
    doc.setSelectedEntity(index);
    doc.undo();
    EXPECT_EQ(map.entities.size(), 1u);
    EXPECT_EQ(doc.selectedEntity(), -1);
    doc.redo();
    EXPECT_EQ(map.entities.size(), 2u);
}
