// The entity drag of Edit Entities.
#include "mapedit/EntityDragTool.h"

#include "model/MapUndo.h"
#include "model/TolvaMap.h"

using namespace tolva::model;

namespace tolva::mapedit {
void EntityDragTool::EntityDragStep(int tileX, int tileY, bool firstStep)
{
    TolvaMap& map = m_context.map();
    const int index = m_context.selectedEntity();
    MapEntity* e = index >= 0 && index < int(map.entities.size()) ? &map.entities[size_t(index)] : nullptr;
    if (!e)
        return;
    if (firstStep) {
        if (e->x == tileX && e->y == tileY)
            m_EntityGrabbed = true;
        return;
    }
    if (!m_EntityGrabbed || (e->x == tileX && e->y == tileY))
        return;
    if (tileX < 0 || tileY < 0 || tileX >= map.width || tileY >= map.height)
        return;
    if (!m_EntityMoved) {
        m_EntityMoved = true;
        m_context.recordEntityStep("Move Entity", UNDO_ENTITY_MOVE, index, *e);
    }
    e->x = uint16_t(tileX);
    e->y = uint16_t(tileY);
    m_context.redraw();
    m_context.markModifiedByStep();
    // The dragged entity's NPC follows it in the live preview.
    m_context.syncNpcOfEntity(index);
}

void EntityDragTool::EntityButtonUp(QPoint viewPoint, bool pointCounts)
{
    // A release anywhere ends the drag, off the map too: the next release picks again.
    m_EntityGrabbed = false;
    const bool moved = m_EntityMoved;
    m_EntityMoved = false;
    if (pointCounts && !moved)
        m_context.pickEntityAt(viewPoint);
}
}   // namespace tolva::mapedit
