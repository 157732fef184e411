// The press/move/release loop of the map view.
#include "mapedit/MapToolLoop.h"

#include "mapedit/TolvaMapEditDlg.h"   // the edit modes

#include <algorithm>
#include <type_traits>
#include <utility>

namespace tolva::mapedit {
// Members are built in declaration order, and m_changedCells and m_brush are declared before the
// tools, so the references handed to the tools are to objects that already exist. The tile tools
// share the one m_changedCells buffer. Draw and brush-pick share m_brush, so a brush picked with
// the right button is the one Draw paints.
MapToolLoop::MapToolLoop(MapToolContext& context)
    : m_context(context), m_draw(context, m_brush, m_changedCells), m_fill(context, m_changedCells),
      m_rectangle(context, m_changedCells), m_replace(context, m_changedCells), m_brushPick(context, m_brush),
      m_zoneBrush(context), m_zoneFill(context, m_changedCells), m_zonePick(context), m_entityDrag(context)
{
}

// A template so that one body serves both the press (a non-const loop, giving MapTool&) and
// cursor() (a const loop, giving const MapTool&). conditional_t takes the constness of the
// returned reference from Loop.
template <class Loop>
auto& MapToolLoop::leftToolOf(Loop& loop)
{
    using Tool = std::conditional_t<std::is_const_v<Loop>, const MapTool, MapTool>;
    // The mode decides first: Edit Entities and Edit Zones ignore the tile tool checked on the
    // panel, and only Edit Map falls through to it.
    switch (loop.m_context.editMode()) {
    case EditMode::Entities: return static_cast<Tool&>(loop.m_entityDrag);
    case EditMode::Zones:
        // Fill or brush follows the zone panel's fill mode as it is at this call.
        if (loop.m_context.zoneFillMode())
            return static_cast<Tool&>(loop.m_zoneFill);
        return static_cast<Tool&>(loop.m_zoneBrush);
    case EditMode::Map: break;
    }
    // Draw, and any value not listed here, ends at the Draw tool below.
    switch (loop.m_context.checkedTool()) {
    case mapedit::Tool::Fill: return static_cast<Tool&>(loop.m_fill);
    case mapedit::Tool::Rectangle: return static_cast<Tool&>(loop.m_rectangle);
    case mapedit::Tool::Replace: return static_cast<Tool&>(loop.m_replace);
    case mapedit::Tool::Draw: break;
    }
    return static_cast<Tool&>(loop.m_draw);
}

// Edit Entities has no right tool: its press still sets m_rightHeld, but its steps and release
// find no tool.
MapTool* MapToolLoop::rightTool()
{
    switch (m_context.editMode()) {
    case EditMode::Map: return &m_brushPick;
    case EditMode::Zones: return &m_zonePick;
    case EditMode::Entities: break;
    }
    return nullptr;
}

MapToolEvent MapToolLoop::eventAt(QPoint p, bool firstStep) const
{
    return MapToolEvent{p, m_context.tileAt(p), m_context.pointCounts(p), firstStep};
}

void MapToolLoop::press(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint p)
{
    // A click that opened the map, or one before the mouse has moved over it with no button
    // held, does nothing (the view's guard holds such clicks back).
    if (!m_context.pressesArmed())
        return;
    // The picker stays disabled while a button is held; every release enables it again.
    m_context.setPickerEnabled(false);
    if (button == Qt::LeftButton) {
        // The tool is fixed here, so a mode or tool change during the drag does not move the drag
        // to another tool.
        m_leftTool = &leftToolOf(*this);
        m_leftStepped = false;
        m_leftTool->press(eventAt(p));
        // buttons already includes the left button, so this move runs stepLeft at the press point
        // as the press's first step, and hover and title follow.
        move(buttons, p);
    } else if (button == Qt::RightButton) {
        // The drag is the tool's from here, though a press off the map begins nothing yet.
        m_rightHeld = true;
        m_rightTool = rightTool();
        // The early return also skips move, so hover and title wait for the next move.
        if (!m_rightTool || !m_context.pointCounts(p))
            return;
        m_rightTool->press(eventAt(p));
        if (m_rightTool->movesAtPress())
            move(buttons, p);
    }
}

void MapToolLoop::stepRight(QPoint p)
{
    // Steps come only over the map; unlike the release, no step reaches the tool off it.
    if (!m_rightHeld || !m_context.pressesArmed())
        return;
    m_context.setPickerEnabled(false);
    if (m_rightTool && m_context.pointCounts(p))
        m_rightTool->step(eventAt(p));
}

void MapToolLoop::stepLeft(QPoint p)
{
    if (!m_leftTool || !m_context.pressesArmed())
        return;
    m_context.setPickerEnabled(false);
    // exchange returns the old flag, so only the first call after a press sees false and gives
    // firstStep true. The flag is used up even when the point is off the map, as MapToolEvent
    // describes.
    const bool firstStep = !std::exchange(m_leftStepped, true);
    if (m_context.pointCounts(p))
        m_leftTool->step(eventAt(p, firstStep));
}

void MapToolLoop::move(Qt::MouseButtons buttons, QPoint p)
{
    // Before a map is loaded nothing happens, not even the hover update.
    if (!m_context.mapLoaded())
        return;
    // The right button's step runs before the left's when both are held.
    if (buttons & Qt::RightButton)
        stepRight(p);
    if (buttons & Qt::LeftButton)
        stepLeft(p);
    // A picked brush lasts until the picker's next click, so it is checked against the click count
    // on every move.
    m_brush.expireAfter(m_context.pickerClicks());
    // This is set before followPointer, which reads hover() for the title and the frame.
    m_hover = m_context.cellUnder(p);
    m_context.followPointer(p);
}

void MapToolLoop::release(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint p)
{
    m_context.setPickerEnabled(true);
    if (button == Qt::LeftButton) {
        // A release whose press was not taken (the map opened under it) does nothing.
        if (MapTool* tool = std::exchange(m_leftTool, nullptr))
            tool->release(eventAt(p));
    } else if (button == Qt::RightButton) {
        // exchange clears the pointer before the tool's release runs, so a second release of the
        // same button finds no tool.
        m_rightHeld = false;
        if (MapTool* tool = std::exchange(m_rightTool, nullptr))
            tool->release(eventAt(p));
        // The move runs with the buttons still held. A left button held meanwhile thus takes a
        // step at this point too.
        move(buttons, p);
    }
}

void MapToolLoop::cancel()
{
    // Every tool is cancelled, not only those holding a press. m_hover and m_brush are kept.
    m_leftTool = m_rightTool = nullptr;
    m_rightHeld = m_leftStepped = false;
    for (MapTool* tool : std::initializer_list<MapTool*>{&m_draw, &m_fill, &m_rectangle, &m_replace, &m_brushPick,
                                                         &m_zoneBrush, &m_zoneFill, &m_zonePick, &m_entityDrag})
        tool->cancel();
}

QRect MapToolLoop::frameCells() const
{
    // Size by state, the first rule that applies winning.
    const EditMode mode = m_context.editMode();
    int w = 1, h = 1;
    QPoint from = m_hover;
    if (mode != EditMode::Entities) {
        // In Edit Entities the frame is always the single hovered cell.
        if (m_brushPick.dragging()) {
            from = m_brushPick.anchor();
        } else if (m_brush.active()) {
            w = std::max(1, m_brush.width());
            h = std::max(1, m_brush.height());
        } else if (mode == EditMode::Map) {
            if (m_context.checkedTool() == Tool::Rectangle) {
                if (m_rectangle.anchored())
                    from = m_rectangle.anchor();
            } else {
                const TileSelection sel = m_context.selection();
                w = sel.w;
                h = sel.h;
            }
        }
    }
    // With no anchor the frame is w by h from the hover. Otherwise it spans from the anchor to the
    // hover, both included, and w and h are ignored. Example: hover (3,4) and rectangle anchor
    // (1,6) give x 1..4 and y 4..7, so QRect(1,4,3,3).
    if (from == m_hover)
        return QRect(m_hover.x(), m_hover.y(), w, h);
    const int x0 = std::min(from.x(), m_hover.x()), x1 = std::max(from.x(), m_hover.x()) + 1;
    const int y0 = std::min(from.y(), m_hover.y()), y1 = std::max(from.y(), m_hover.y()) + 1;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QCursor MapToolLoop::cursor() const
{
    // This is the tool the left button would take now, not the one holding a press.
    return leftToolOf(*this).cursor();
}
}   // namespace tolva::mapedit
