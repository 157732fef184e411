// The tile tools of Edit Map and the right button's brush pick.
#include "mapedit/TileTools.h"

#include "model/TolvaMap.h"

#include <QPixmap>
#include <algorithm>

using namespace tolva::model;

namespace tolva::mapedit {
namespace {
// A remainder in 0..m-1 for any sign of a, where C++ % keeps the sign of a: posMod(-1, 3) is -1 +
// 3 = 2. m must be positive.
int posMod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

// The pattern tile (stored numbering) at offset (dx, dy) from the pattern's anchor.
int patternTile(const TileSelection& sel, int dx, int dy)
{
    // The offsets wrap into the selection, so the pattern repeats in every direction. With first
    // 5, w 2, h 2 and cols 8, the offset (3, -1) wraps to (1, 1), giving index 5 + 1 + 8 = 14,
    // which is then turned into stored numbering.
    const int index = sel.first + posMod(dx, sel.w) + posMod(dy, sel.h) * sel.cols;
    return TolvaTileset::StoredFromIndex(index, sel.cols);
}
}   // namespace

QCursor toolCursor(int resourceId)
{
    // Hot spots: the pencil's tip, the drop under the bucket, the centre of the cross-hairs.
    struct Spot {
        int id, x, y;
    };
    // Each cursor is looked up by resource id. An id missing from the table gets the picture with
    // QCursor's default hot spot, and a missing picture gets the cross cursor.
    static const Spot spots[] = {{146, 1, 30}, {147, 3, 28}, {148, 15, 15}, {149, 15, 15}};
    const QPixmap picture(QStringLiteral(":/CURSOR/%1").arg(resourceId));
    if (picture.isNull())
        return QCursor(Qt::CrossCursor);
    for (const Spot& s : spots)
        if (s.id == resourceId)
            return QCursor(picture, s.x, s.y);
    return QCursor(picture);
}

bool cellOnMap(const TolvaMap& map, int x, int y) { return x >= 0 && y >= 0 && x < map.width && y < map.height; }

bool layersComplete(const TolvaMap& map)
{
    // A negative width or height counts as zero, so the product cannot wrap, and an empty map
    // never counts as complete. The tools index tileLayer directly and rely on both layers holding
    // exactly width times height cells.
    const size_t cells = size_t(std::max(map.width, 0)) * size_t(std::max(map.height, 0));
    return cells > 0 && map.tileLayer.size() == cells && map.zoneLayer.size() == cells;
}

// ---- The brush ----------------------------------------------------------------------------

void TileBrush::take(int width, int height, std::vector<uint16_t> tiles, int pickerClicks)
{
    // The picker's click count at the time of taking; expireAfter compares later counts against
    // it.
    m_stamp = pickerClicks;
    m_active = true;
    m_width = width;
    m_height = height;
    m_tiles = std::move(tiles);
}

void TileBrush::expireAfter(int pickerClicks)
{
    // Once deactivated, the brush stays off even if the count later matches again; only take turns
    // it back on.
    if (m_active && pickerClicks != m_stamp)
        m_active = false;
}

// ---- Draw ---------------------------------------------------------------------------------

DrawTool::DrawTool(MapToolContext& context, TileBrush& brush, std::vector<uint32_t>& changedCells)
    : MapTool(context), m_brush(brush), m_changed(changedCells)
{
}

void DrawTool::step(const MapToolEvent& event)
{
    // One step per press, however long the drag; also when it entered the map late.
    if (!m_pushed) {
        // press clears m_pushed, so only the first step of each press pushes an undo step, and the
        // rest of the drag paints into that same step.
        m_context.pushTileStep("Draw Tiles");
        m_pushed = true;
    }
    PaintBrush(event.tile.x(), event.tile.y());
}

void DrawTool::PaintBrush(int x, int y)
{
    TolvaMap& map = m_context.map();
    if (!layersComplete(map))
        return;
    // Checked at every paint, so a click in the picker in the middle of a stroke hands the very
    // next cell back to the tileset selection.
    m_brush.expireAfter(m_context.pickerClicks());
    std::vector<uint32_t>& changed = m_changed;
    // The shared list holds only this paint's cells, ready for redrawCells.
    changed.clear();
    const int W = map.width;
    auto put = [&](int cx, int cy, uint16_t stored) {
        // Cells beyond the map's edges are left out rather than wrapped onto other rows.
        if (!cellOnMap(map, cx, cy))
            return;
        const size_t i = size_t(cy) * size_t(W) + size_t(cx);
        // Only cells whose tile actually differs are written and listed. Dragging again over cells
        // that are already painted therefore redraws nothing and leaves the modified mark alone.
        if (map.tileLayer[i] != stored) {
            map.tileLayer[i] = stored;
            changed.push_back(uint32_t(i));
        }
    };
    if (m_brush.active()) {
        const int w = m_brush.width(), h = m_brush.height();
        const std::vector<uint16_t>& tiles = m_brush.tiles();
        // The loop also stops at the end of tiles, so a brush holding fewer tiles than w * h
        // stamps only the tiles it has.
        for (int i = 0; i < w * h && size_t(i) < tiles.size(); ++i)
            put(x + i % w, y + i / w, tiles[size_t(i)]);
    } else {
        // Without a brush, the selection is laid once, unwrapped, with its top-left at the cell.
        // With first 3 and cols 8, the offset (1, 1) takes index 3 + 1 + 8 = 12.
        const TileSelection sel = m_context.selection();
        // No columns means no tileset, so nothing is painted.
        if (sel.cols <= 0)
            return;
        for (int dy = 0; dy < sel.h; ++dy)
            for (int dx = 0; dx < sel.w; ++dx)
                put(x + dx, y + dy, uint16_t(TolvaTileset::StoredFromIndex(sel.first + dx + dy * sel.cols, sel.cols)));
    }
    // The undo step has already been pushed, but an unchanged map is neither redrawn nor marked
    // modified.
    if (changed.empty())
        return;
    m_context.redrawCells(changed);
    m_context.markModifiedByStep();
}

// ---- Fill ---------------------------------------------------------------------------------

FillTool::FillTool(MapToolContext& context, std::vector<uint32_t>& changedCells)
    : MapTool(context), m_changed(changedCells)
{
}

void FillTool::release(const MapToolEvent& event)
{
    if (!event.counts)
        return;
    const int target = m_context.map().getTile(event.tile.x(), event.tile.y());
    const TileSelection sel = m_context.selection();
    // When the clicked tile already equals the selection's top-left tile, the fill ends before
    // pushing an undo step.
    if (sel.cols <= 0 || target == TolvaTileset::StoredFromIndex(sel.first, sel.cols))
        return;
    m_context.pushTileStep("Fill Tiles");
    // With an offset of (0, 0), the clicked cell takes the pattern's anchor tile, sel.first.
    FloodFill(event.tile.x(), event.tile.y(), target, 0, 0);
}

void FillTool::FloodFill(int x, int y, int target, int dx, int dy)
{
    TolvaMap& map = m_context.map();
    if (!layersComplete(map) || !cellOnMap(map, x, y))
        return;
    const TileSelection sel = m_context.selection();
    if (sel.cols <= 0 || sel.w <= 0 || sel.h <= 0)
        return;
    const int W = map.width, H = map.height;
    // The pattern tiles of one repeat, row by row, in the map's numbering.
    std::vector<uint16_t> pattern(size_t(sel.w) * size_t(sel.h));
    for (int j = 0; j < sel.h; ++j)
        for (int i = 0; i < sel.w; ++i)
            pattern[size_t(j) * size_t(sel.w) + size_t(i)] = uint16_t(patternTile(sel, i, j));
    // For example, with x = 10 and dx = 0, the cell at column 12 takes pattern column posMod(2,
    // sel.w).
    const int ox = dx - x, oy = dy - y;   // cell (cx, cy) takes the pattern at (cx + ox, cy + oy)
    const uint16_t want = uint16_t(target);
    uint16_t* L = map.tileLayer.data();
    auto patAt = [&](int cx, int cy) {
        return pattern[size_t(posMod(cy + oy, sel.h)) * size_t(sel.w) + size_t(posMod(cx + ox, sel.w))];
    };
    // A cell is filled when it holds the target and its pattern tile differs; a filled cell
    // no longer holds the target, so nothing is visited twice. A cell whose pattern tile is
    // the target stops the fill like a wall. The order of visits cannot change the result,
    // so whole runs of a row are taken at once.
    auto fillable = [&](int cx, int cy) {
        return L[size_t(cy) * size_t(W) + size_t(cx)] == want && patAt(cx, cy) != want;
    };
    std::vector<uint32_t>& changed = m_changed;
    changed.clear();
    // A hand-kept stack of seeds rather than recursion, so a large region does not deepen the call
    // stack.
    std::vector<std::pair<int, int>> pending{{x, y}};
    while (!pending.empty()) {
        const auto [sx, sy] = pending.back();
        pending.pop_back();
        // A seed may already have been filled by another run by the time it is popped.
        if (!fillable(sx, sy))
            continue;
        // The run grows left and right while cells stay fillable, stopping at the map's edges.
        int l = sx, r = sx;
        while (l > 0 && fillable(l - 1, sy))
            --l;
        while (r < W - 1 && fillable(r + 1, sy))
            ++r;
        uint16_t* row = L + size_t(sy) * size_t(W);
        for (int cx = l; cx <= r; ++cx) {
            row[cx] = patAt(cx, sy);
            changed.push_back(uint32_t(size_t(sy) * size_t(W) + size_t(cx)));
        }
        // In the rows above and below, one seed is pushed per unbroken stretch of fillable cells
        // under the run. For example, with a run over columns 2..6 and fillable cells 2, 3, 5 and
        // 6 in the row above, seeds go to 2 and 5. Cells beyond the run are reached when those
        // seeds extend their own runs.
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= H)
                continue;
            bool inRun = false;
            for (int cx = l; cx <= r; ++cx) {
                const bool f = fillable(cx, ny);
                if (f && !inRun)
                    pending.emplace_back(cx, ny);
                inRun = f;
            }
        }
    }
    if (changed.empty())
        return;
    m_context.markModifiedByStep();
    m_context.redrawCells(changed);
}

// ---- Rectangle ----------------------------------------------------------------------------

RectangleTool::RectangleTool(MapToolContext& context, std::vector<uint32_t>& changedCells)
    : MapTool(context), m_changed(changedCells)
{
}

void RectangleTool::release(const MapToolEvent& event)
{
    // The anchor is kept before cancel resets it to (-1, -1).
    const QPoint anchor = m_anchor;
    cancel();
    // cancel has already run, so a release that does not count still ends the drag.
    if (!event.counts)
        return;
    m_context.pushTileStep("Block Fill Tiles");
    BlockFill(event.tile.x(), event.tile.y(), anchor.x(), anchor.y());
}

void RectangleTool::BlockFill(int x1, int y1, int x2, int y2)
{
    TolvaMap& map = m_context.map();
    // Both corners must lie on the map. A release with no press before it keeps the anchor at (-1,
    // -1) and fills nothing.
    if (!layersComplete(map) || !cellOnMap(map, x1, y1) || !cellOnMap(map, x2, y2))
        return;
    const TileSelection sel = m_context.selection();
    if (sel.cols <= 0)
        return;
    // The two corners may come in any order.
    const int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    const int W = map.width;
    std::vector<uint32_t>& changed = m_changed;
    changed.clear();
    for (int cy = top; cy <= bottom; ++cy)
        for (int cx = left; cx <= right; ++cx) {
            const size_t i = size_t(cy) * size_t(W) + size_t(cx);
            // Offsets count from the rectangle's top-left, so (left, top) takes sel.first, and the
            // selection repeats across a rectangle larger than itself.
            const uint16_t t = uint16_t(patternTile(sel, cx - left, cy - top));
            if (map.tileLayer[i] != t) {
                map.tileLayer[i] = t;
                changed.push_back(uint32_t(i));
            }
        }
    m_context.markModifiedByStep();
    m_context.redrawCells(changed);
}

// ---- Replace ------------------------------------------------------------------------------

ReplaceTool::ReplaceTool(MapToolContext& context, std::vector<uint32_t>& changedCells)
    : MapTool(context), m_changed(changedCells)
{
}

void ReplaceTool::release(const MapToolEvent& event)
{
    if (!event.counts)
        return;
    // The target is the tile under the click, and the pattern is anchored at that cell.
    const int target = m_context.map().getTile(event.tile.x(), event.tile.y());
    m_context.pushTileStep("Replace Tiles");
    ReplaceTiles(event.tile.x(), event.tile.y(), target);
}

void ReplaceTool::ReplaceTiles(int x, int y, int target)
{
    TolvaMap& map = m_context.map();
    if (!layersComplete(map))
        return;
    const TileSelection sel = m_context.selection();
    if (sel.cols <= 0)
        return;
    const int W = map.width, H = map.height;
    std::vector<uint32_t>& changed = m_changed;
    changed.clear();
    // Each cell is decided only by its own tile and position, so the column-by-column order does
    // not change the result.
    for (int cx = 0; cx < W; ++cx)
        for (int cy = 0; cy < H; ++cy) {
            const size_t i = size_t(cy) * size_t(W) + size_t(cx);
            if (map.tileLayer[i] != uint16_t(target))
                continue;
            // Offsets to the left of or above the clicked cell are negative and wrap. With w 2,
            // the cell one column left of the click takes pattern column 1.
            const uint16_t t = uint16_t(patternTile(sel, cx - x, cy - y));
            if (t != map.tileLayer[i]) {
                map.tileLayer[i] = t;
                changed.push_back(uint32_t(i));
            }
        }
    if (changed.empty())
        return;
    m_context.markModifiedByStep();
    m_context.redrawCells(changed);
}

// ---- The brush pick -----------------------------------------------------------------------

BrushPickTool::BrushPickTool(MapToolContext& context, TileBrush& brush) : MapTool(context), m_brush(brush) {}

void BrushPickTool::release(const MapToolEvent& event)
{
    const TolvaMap& map = m_context.map();
    const QPoint tile = event.tile;
    // w or h is zero or less when the drag ends left of or above the press. With the anchor at (4,
    // 2) and the release at (6, 2), w is 3 and h is 1.
    const int w = tile.x() - m_anchor.x() + 1, h = tile.y() - m_anchor.y() + 1;
    // Only a drag that this press began on the map and that ends on it takes a brush,
    // however many cells it spans.
    if (m_context.inView(event.point) && m_anchor.x() >= 0 && m_anchor.y() >= 0 && cellOnMap(map, tile.x(), tile.y()) &&
        w > 0 && h > 0) {
        std::vector<uint16_t> tiles(size_t(w) * size_t(h), 0);
        for (int i = 0; i < w * h; ++i)
            tiles[size_t(i)] = uint16_t(map.getTile(m_anchor.x() + i % w, m_anchor.y() + i / w));
        // Stamped with the current click count, so the next click in the picker expires the brush.
        m_brush.take(w, h, std::move(tiles), m_context.pickerClicks());
    }
    // The drag state is cleared whether or not a brush was taken.
    cancel();
}

void BrushPickTool::cancel()
{
    m_dragging = false;
    m_anchor = {-1, -1};
}
}   // namespace tolva::mapedit
