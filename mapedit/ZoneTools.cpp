// The zone tools of Edit Zones.
#include "mapedit/ZoneTools.h"

#include "mapedit/TileTools.h"
#include "model/TolvaMap.h"

using namespace tolva::model;

namespace tolva::mapedit {
void ZonePaintTool::step(const MapToolEvent& event)
{
    if (!m_pushed) {
        m_context.pushTileStep("Set NetGroup Type");
        m_pushed = true;
    }
    PaintZone(event.tile.x(), event.tile.y());
}

void ZonePaintTool::release(const MapToolEvent& event)
{
    // A release picks the entity under the point, in Edit Zones as in Edit Entities.
    if (event.counts)
        m_context.pickEntityAt(event.point);
}

// The zone painting step copies the tile layer only: undoing it leaves the zones as
// painted, so the saved state is not reached again through it.

void ZoneBrushTool::PaintZone(int x, int y)
{
    TolvaMap& map = m_context.map();
    const int v = m_context.selectedZone();
    if (v < 0 || !layersComplete(map) || !cellOnMap(map, x, y))
        return;
    map.zoneLayer[size_t(y) * size_t(map.width) + size_t(x)] = uint16_t(v);
    m_context.setModified(true);
    m_context.redrawCell(x, y);
}

ZoneFillTool::ZoneFillTool(MapToolContext& context, std::vector<uint32_t>& changedCells)
    : ZonePaintTool(context), m_changed(changedCells)
{
}

void ZoneFillTool::PaintZone(int x, int y)
{
    TolvaMap& map = m_context.map();
    const int v = m_context.selectedZone();
    if (v < 0 || !layersComplete(map) || !cellOnMap(map, x, y))
        return;
    const int W = map.width, H = map.height;
    std::vector<uint16_t>& zones = map.zoneLayer;
    const size_t start = size_t(y) * size_t(W) + size_t(x);
    const uint16_t old = zones[start];
    m_context.setModified(true);
    if (old == uint16_t(v))
        return;
    // First in, first out, neighbours left, right, up, down; a list of our own, so that a
    // region as large as the map needs no deep call stack.
    std::vector<uint32_t>& queue = m_changed;
    queue.clear();
    zones[start] = uint16_t(v);
    queue.push_back(uint32_t(start));
    for (size_t head = 0; head < queue.size(); ++head) {
        const uint32_t c = queue[head];
        const int cx = int(c % uint32_t(W)), cy = int(c / uint32_t(W));
        const int nx[4] = {cx - 1, cx + 1, cx, cx};
        const int ny[4] = {cy, cy, cy - 1, cy + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= W || ny[k] >= H)
                continue;
            const size_t n = size_t(ny[k]) * size_t(W) + size_t(nx[k]);
            if (zones[n] == old) {
                zones[n] = uint16_t(v);
                queue.push_back(uint32_t(n));
            }
        }
    }
    m_context.redrawCells(queue);
}

void ZonePickTool::step(const MapToolEvent& event)
{
    m_context.selectZone(m_context.map().getZone(event.tile.x(), event.tile.y()));
}
}   // namespace tolva::mapedit
