#pragma once
// The one press/move/release loop of the map view. A press goes to the tool of the mode and
// tool checked then (Draw, Fill, Rectangle or Replace in Edit Map, the zone brush or fill
// in Edit Zones, the entity drag in Edit Entities; the right button picks a brush or a
// zone), which keeps it until its release. Every move with a button held is a step of the
// held buttons' tools (the right button's first); a press runs such a step at once, as a
// right button's release does, so the hovered cell, the title and the frame follow. The
// loop also knows the hovered cell and what the hover frame spans.
#include "mapedit/EntityDragTool.h"
#include "mapedit/MapTool.h"
#include "mapedit/TileTools.h"
#include "mapedit/ZoneTools.h"

#include <QRect>
#include <cstdint>
#include <vector>

namespace tolva::mapedit {
class MapToolLoop {
public:
    explicit MapToolLoop(MapToolContext& context);
    MapToolLoop(const MapToolLoop&) = delete;
    MapToolLoop& operator=(const MapToolLoop&) = delete;

    // The view's mouse events: the button pressed or released, the buttons held after it,
    // the point in the view.
    void press(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint viewPoint);
    void move(Qt::MouseButtons buttons, QPoint viewPoint);
    void release(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint viewPoint);
    // Drops the drags under way without their releases: a map was loaded, the editor closes.
    void cancel();

    // The cell under the pointer at its last move (rounded down; (-10, -10) before one).
    QPoint hover() const { return m_hover; }
    // The cells the hover frame spans, by the state of the tools and the mode.
    QRect frameCells() const;
    // The cursor over the map of the tool checked now.
    QCursor cursor() const;

    const TileBrush& brush() const { return m_brush; }
    DrawTool& draw() { return m_draw; }
    FillTool& fill() { return m_fill; }
    RectangleTool& rectangle() { return m_rectangle; }
    ReplaceTool& replace() { return m_replace; }
    ZoneBrushTool& zoneBrush() { return m_zoneBrush; }
    ZoneFillTool& zoneFill() { return m_zoneFill; }
    EntityDragTool& entityDrag() { return m_entityDrag; }
    const EntityDragTool& entityDrag() const { return m_entityDrag; }

private:
    // The tools the buttons' presses go to now (none for the right button in Edit Entities:
    // its release opens the context menu).
    template <class Loop>
    static auto& leftToolOf(Loop& loop);
    MapTool* rightTool();
    MapToolEvent eventAt(QPoint viewPoint, bool firstStep = false) const;
    void stepLeft(QPoint viewPoint);
    void stepRight(QPoint viewPoint);

    MapToolContext& m_context;
    std::vector<uint32_t> m_changedCells;   // reused by the tools
    TileBrush m_brush;
    DrawTool m_draw;
    FillTool m_fill;
    RectangleTool m_rectangle;
    ReplaceTool m_replace;
    BrushPickTool m_brushPick;
    ZoneBrushTool m_zoneBrush;
    ZoneFillTool m_zoneFill;
    ZonePickTool m_zonePick;
    EntityDragTool m_entityDrag;

    // The tools that took the presses under way; a right press in Edit Entities has none.
    MapTool* m_leftTool = nullptr;
    MapTool* m_rightTool = nullptr;
    bool m_rightHeld = false;
    bool m_leftStepped = false;   // the left press has had its first step
    QPoint m_hover{-10, -10};
};
}   // namespace tolva::mapedit
