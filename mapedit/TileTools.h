#pragma once
// The tile tools of Edit Map: Draw (the left button paints the tileset selection, or the
// picked brush, at each step), Fill, Rectangle and Replace (each acts once, at the release),
// and the right button's brush pick (a drag from top-left to bottom-right copies the cells
// it spans into a brush that Draw stamps until the tileset picker is clicked again).
#include "mapedit/MapTool.h"

#include <cstdint>
#include <vector>

namespace tolva::mapedit {
// The cursor of each tile tool (146 Draw, 147 Fill, 148 Rectangle, 149 Replace).
QCursor toolCursor(int resourceId);
// The cell on the map; the tile and zone layers both hold every cell of the map.
bool cellOnMap(const model::TolvaMap& map, int x, int y);
bool layersComplete(const model::TolvaMap& map);

// The cells picked with the right button, stored numbering, row by row.
class TileBrush {
public:
    bool active() const { return m_active; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<uint16_t>& tiles() const { return m_tiles; }
    // Takes the cells; the brush lasts while the picker's click count stays pickerClicks.
    void take(int width, int height, std::vector<uint16_t> tiles, int pickerClicks);
    // Gives Draw back to the tileset selection once the picker was clicked again.
    void expireAfter(int pickerClicks);

private:
    std::vector<uint16_t> m_tiles;
    int m_width = 0, m_height = 0;
    bool m_active = false;
    int m_stamp = 0;
};

class DrawTool final : public MapTool {
public:
    DrawTool(MapToolContext& context, TileBrush& brush, std::vector<uint32_t>& changedCells);
    void press(const MapToolEvent&) override { m_pushed = false; }
    void step(const MapToolEvent& event) override;
    QCursor cursor() const override { return toolCursor(146); }
    // The brush (or the tileset selection) with its top-left at the cell; cells beyond the
    // map's edges are left out. Redraws only the cells it changed.
    void PaintBrush(int x, int y);

private:
    TileBrush& m_brush;
    std::vector<uint32_t>& m_changed;
    bool m_pushed = false;   // this press has pushed its undo step
};

class FillTool final : public MapTool {
public:
    FillTool(MapToolContext& context, std::vector<uint32_t>& changedCells);
    void release(const MapToolEvent& event) override;
    QCursor cursor() const override { return toolCursor(147); }
    // The region of `target` tiles around the cell, filled with the selection laid as a
    // pattern whose anchor is at (x - dx, y - dy).
    void FloodFill(int x, int y, int target, int dx, int dy);

private:
    std::vector<uint32_t>& m_changed;
};

class RectangleTool final : public MapTool {
public:
    RectangleTool(MapToolContext& context, std::vector<uint32_t>& changedCells);
    void press(const MapToolEvent& event) override { m_anchor = event.tile; }
    void release(const MapToolEvent& event) override;
    QCursor cursor() const override { return toolCursor(148); }
    // The rectangle between the two cells, the pattern anchored at its top-left.
    void BlockFill(int x1, int y1, int x2, int y2);
    // The tile the press began at; (-1, -1) between drags.
    QPoint anchor() const { return m_anchor; }
    bool anchored() const { return m_anchor.x() >= 0 && m_anchor.y() >= 0; }
    void cancel() override { m_anchor = {-1, -1}; }

private:
    std::vector<uint32_t>& m_changed;
    QPoint m_anchor{-1, -1};
};

class ReplaceTool final : public MapTool {
public:
    ReplaceTool(MapToolContext& context, std::vector<uint32_t>& changedCells);
    void release(const MapToolEvent& event) override;
    QCursor cursor() const override { return toolCursor(149); }
    // Every `target` tile of the map, replaced by the pattern anchored at the cell.
    void ReplaceTiles(int x, int y, int target);

private:
    std::vector<uint32_t>& m_changed;
};

// The right button in Edit Map.
class BrushPickTool final : public MapTool {
public:
    BrushPickTool(MapToolContext& context, TileBrush& brush);
    void press(const MapToolEvent& event) override { m_anchor = event.tile; }
    void step(const MapToolEvent&) override { m_dragging = true; }
    void release(const MapToolEvent& event) override;
    bool dragging() const { return m_dragging; }
    QPoint anchor() const { return m_anchor; }
    void cancel() override;

private:
    TileBrush& m_brush;
    QPoint m_anchor{-1, -1};
    bool m_dragging = false;
};
}   // namespace tolva::mapedit
