#pragma once
// What a tool of the map editor is made of: the interface through which it reaches the
// map, the view and the panels (MapToolContext, implemented by the editor window), what a
// press, a move step or a release hands it (MapToolEvent), and the base every tool derives
// from. The tools themselves are in TileTools.h, ZoneTools.h and EntityDragTool.h; the one
// loop that drives them from the view's mouse events is MapToolLoop.h.
#include "mapedit/TolvaMapToolPanel.h"

#include <QCursor>
#include <QPoint>
#include <cstdint>
#include <vector>

namespace tolva::model {
class TolvaMap;
struct MapEntity;
}   // namespace tolva::model

namespace tolva::mapedit {
enum class EditMode;

// The tileset selection as the tools use it: first tile (tileset index), size in tiles, and
// the tileset's columns (0 when there is no tileset to paint from).
struct TileSelection {
    int first = 0, w = 1, h = 1, cols = 0;
};

// Everything a tool needs from outside itself. Points are view points; cells are map tiles.
class MapToolContext {
public:
    virtual ~MapToolContext() = default;

    virtual model::TolvaMap& map() = 0;
    virtual bool mapLoaded() const = 0;
    virtual EditMode editMode() const = 0;
    // The tile tool checked on the tool panel.
    virtual Tool checkedTool() const = 0;
    // Whether the view takes presses yet: not before the mouse has moved over it with no
    // button held (a click that opened the map does nothing).
    virtual bool pressesArmed() const = 0;

    // The tile under a view point, cut towards zero (the rule the tools act by), and the
    // cell under it, rounded down (the hovered cell).
    virtual QPoint tileAt(QPoint viewPoint) const = 0;
    virtual QPoint cellUnder(QPoint viewPoint) const = 0;
    // Inside the view and on the map.
    virtual bool pointCounts(QPoint viewPoint) const = 0;
    virtual bool inView(QPoint viewPoint) const = 0;

    virtual TileSelection selection() const = 0;
    // How many clicks the tileset picker has taken: a picked brush lasts until the next one.
    virtual int pickerClicks() const = 0;
    // The picker takes no clicks while a button is held over the map.
    virtual void setPickerEnabled(bool enabled) = 0;
    // The zone the zone panel paints (-1 for none), whether it fills, and picking one.
    virtual int selectedZone() const = 0;
    virtual bool zoneFillMode() const = 0;
    virtual void selectZone(int zone) = 0;

    // An undo step holding a snapshot of the tiles, taken now.
    virtual void pushTileStep(const char* actionName) = 0;
    // An undo step taking an entity back to `before`.
    virtual void recordEntityStep(const char* actionName, int kind, int index, const model::MapEntity& before) = 0;
    // The map was changed by the step just pushed (undoing it brings the saved state back),
    // or by a change no step takes back.
    virtual void markModifiedByStep() = 0;
    virtual void setModified(bool modified) = 0;

    // Layers drawn again for the cells (indices into the map's layers), then the view.
    virtual void redrawCells(const std::vector<uint32_t>& cells) = 0;
    virtual void redrawCell(int x, int y) = 0;
    // The view composed again with the layers as they are.
    virtual void redraw() = 0;

    virtual int selectedEntity() const = 0;
    // A click on the hovered cell: selects the entity there, or asks which of several.
    virtual void pickEntityAt(QPoint viewPoint) = 0;
    // The live preview's NPC of the entity follows it.
    virtual void syncNpcOfEntity(int index) = 0;

    // The pointer moved to the view point (after the tools took their steps): the window's
    // title, cursor, focus and hover frame follow it.
    virtual void followPointer(QPoint viewPoint) = 0;
};

// A press, a move step or a release as a tool gets it.
struct MapToolEvent {
    QPoint point;             // in the view
    QPoint tile;              // the tile the tools act on (cut towards zero)
    bool counts = false;      // inside the view and on the map
    bool firstStep = false;   // the first move step of the press (on the map or not)
};

// One tool of one button. The loop gives a press to the tool of the mode and tool checked
// then; that tool keeps the press until its release, whatever is checked meanwhile.
class MapTool {
public:
    virtual ~MapTool() = default;
    MapTool(const MapTool&) = delete;
    MapTool& operator=(const MapTool&) = delete;

    // The press that begins this tool's drag.
    virtual void press(const MapToolEvent&) {}
    // Whether the press is followed at once by a move step at its point.
    virtual bool movesAtPress() const { return true; }
    // A move step with the button held, over the map only.
    virtual void step(const MapToolEvent&) {}
    // The release that ends the drag, on or off the map.
    virtual void release(const MapToolEvent&) {}
    // The drag ends without its release (another map was loaded, the editor closes).
    virtual void cancel() {}
    // The cursor over the map while the tool is the one checked.
    virtual QCursor cursor() const { return QCursor(Qt::ArrowCursor); }

protected:
    explicit MapTool(MapToolContext& context) : m_context(context) {}
    MapToolContext& m_context;
};
}   // namespace tolva::mapedit
