#pragma once
// The left button in Edit Entities: a press on the selected entity grabs it and each move
// step puts it on the tile under the pointer (one undo step per drag); a release without a
// move picks the entity under the point.
#include "mapedit/MapTool.h"

namespace tolva::mapedit {
class EntityDragTool final : public MapTool {
public:
    explicit EntityDragTool(MapToolContext& context) : MapTool(context) {}
    void press(const MapToolEvent&) override { cancel(); }
    void step(const MapToolEvent& event) override { EntityDragStep(event.tile.x(), event.tile.y(), event.firstStep); }
    void release(const MapToolEvent& event) override { EntityButtonUp(event.point, event.counts); }
    void cancel() override { m_EntityGrabbed = m_EntityMoved = false; }

    // One step of the drag at a tile; firstStep on the first step of a press. Moves the
    // selected entity once it has been grabbed.
    void EntityDragStep(int tileX, int tileY, bool firstStep);
    // The release: ends a grab; a release without a move picks.
    void EntityButtonUp(QPoint viewPoint, bool pointCounts);
    // The press began on the selected entity: it follows the pointer until the release.
    bool grabbed() const { return m_EntityGrabbed; }
    // The grabbed entity has left its tile in this drag (its undo step is pushed).
    bool moved() const { return m_EntityMoved; }

private:
    bool m_EntityGrabbed = false, m_EntityMoved = false;
};
}   // namespace tolva::mapedit
