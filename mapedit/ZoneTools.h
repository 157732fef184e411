#pragma once
// The zone tools of Edit Zones: the zone brush (the left button sets the zone of each cell
// it passes) and the zone fill (each step fills the region of the cell's zone), as the
// zone panel's Brush and Fill choose; and the right button, which picks the zone under it
// on the panel. A left click that paints nothing new still picks the entity under it.
#include "mapedit/MapTool.h"

#include <cstdint>
#include <vector>

namespace tolva::mapedit {
class ZonePaintTool : public MapTool {
public:
    void press(const MapToolEvent&) override { m_pushed = false; }
    void step(const MapToolEvent& event) override;
    void release(const MapToolEvent& event) override;
    // The panel's zone painted at the cell: one cell, or its whole region.
    virtual void PaintZone(int x, int y) = 0;

protected:
    using MapTool::MapTool;

private:
    bool m_pushed = false;   // this press has pushed its undo step
};

class ZoneBrushTool final : public ZonePaintTool {
public:
    explicit ZoneBrushTool(MapToolContext& context) : ZonePaintTool(context) {}
    void PaintZone(int x, int y) override;
};

class ZoneFillTool final : public ZonePaintTool {
public:
    ZoneFillTool(MapToolContext& context, std::vector<uint32_t>& changedCells);
    void PaintZone(int x, int y) override;

private:
    std::vector<uint32_t>& m_changed;
};

// The right button in Edit Zones.
class ZonePickTool final : public MapTool {
public:
    explicit ZonePickTool(MapToolContext& context) : MapTool(context) {}
    void press(const MapToolEvent& event) override { step(event); }
    bool movesAtPress() const override { return false; }
    void step(const MapToolEvent& event) override;
};
}   // namespace tolva::mapedit
