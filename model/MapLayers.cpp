// The layer renderers: the map drawn into the map editor's layer pictures, 16 dots per
// tile, whole or for a rectangle of cells.
#include "model/TolvaMap.h"

#include "model/TileTypeTable.h"
#include "platform/gfx.h"

#include <algorithm>

using namespace tolva;

namespace tolva::model {

namespace {
// T is the tile size in dots, used for every cell's position and size below.
constexpr int T = TolvaMap::kTileSize;

// Both tests read the same attribute's two rows of g_TileTypeTable. Shown and not front is a back
// tile, shown and front is a front tile, and a tile that is not shown is neither.
bool isBackTile(uint8_t attribute)
{
    return g_TileTypeTable[kTileTypeShownRow][attribute] && !g_TileTypeTable[kTileTypeFrontRow][attribute];
}
bool isFrontTile(uint8_t attribute)
{
    return g_TileTypeTable[kTileTypeShownRow][attribute] && g_TileTypeTable[kTileTypeFrontRow][attribute];
}

// Draws zone value v as a colour cell, taken from row 0 of the icon sheet at column v % 128,
// followed by its number from row 1.
void drawZoneCell(int v, int dx, int dy, gfx::Bitmap& dc)
{
    // Colour cells past the end of the sheet are clipped away by the draw.
    g_NetGridIcons.Draw((v % 128) * T, 0, T, T, dc, dx, dy, true);
    // Above 8, the number is drawn as two 8-dot digits of the last two decimal places: v 123 takes
    // digits 2 and 3, from x 160 and 168 of row 1. Up to 8, a tile-sized number is taken from row
    // 1 at column v.
    if (v > 8) {
        g_NetGridIcons.Draw(144 + ((v / 10) % 10) * 8, T, 8, 8, dc, dx + 1, dy + 4, true);
        g_NetGridIcons.Draw(144 + (v % 10) * 8, T, 8, 8, dc, dx + 7, dy + 4, true);
    } else {
        g_NetGridIcons.Draw(v * T, T, T, T, dc, dx, dy, true);
    }
}
} // namespace

template <class DrawCell>
void TolvaMap::forCellsInRect(int x0, int y0, int x1, int y1, DrawCell draw) const
{
    // Nothing is drawn unless both layers hold exactly width × height cells, which keeps the cell
    // index below in range.
    if (width <= 0 || height <= 0 || tileLayer.size() != size_t(width) * size_t(height) ||
        zoneLayer.size() != tileLayer.size())
        return;
    // The rectangle is inclusive and is clipped to the map; a rectangle wholly outside the map
    // leaves the loops empty.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width - 1);
    y1 = std::min(y1, height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Cells are stored row by row, width cells to a row.
            const size_t cell = size_t(x) + size_t(y) * size_t(width);
            draw(x, y, tileLayer[cell], zoneLayer[cell]);
        }
}

void TolvaMap::drawBackground(gfx::Bitmap& dc)
{
    const int bw = background.GetWidth(), bh = background.GetHeight();
    if (bw <= 0 || bh <= 0)
        return;   // nothing to repeat
    const int64_t mapW = int64_t(width) * T, mapH = int64_t(height) * T;
    // The picture is laid from (8 - bw, 8 - bh) on, so its point (bw - 8, bh - 8) is at
    // the map's top-left corner.
    for (int64_t x = 8 - bw; x < mapW; x += bw)
        for (int64_t y = 8 - bh; y < mapH; y += bh) {
            // The last copy in each row and column is cut at the map's edge, to mapW - x by mapH -
            // y dots.
            const int w = int(std::min<int64_t>(bw, mapW - x)), h = int(std::min<int64_t>(bh, mapH - y));
            background.DrawGeneral(dc, int(x), int(y), w, h, 0, 0, w, h);
        }
}

void TolvaMap::drawBackgroundInRect(gfx::Bitmap& dc, int x, int y, int widthInCells, int heightInCells)
{
    const int bw = background.GetWidth(), bh = background.GetHeight();
    if (bw <= 0 || bh <= 0)
        return;
    // Steps through the rectangle's dot area by the picture's size, starting from the rectangle's
    // corner, and draws a T × T piece from the picture's top-left each time.
    const int64_t right = (int64_t(x) + widthInCells) * T, bottom = (int64_t(y) + heightInCells) * T;
    for (int64_t px = int64_t(x) * T; px < right; px += bw)
        for (int64_t py = int64_t(y) * T; py < bottom; py += bh)
            background.DrawGeneral(dc, int(px), int(py), T, T, 0, 0, T, T);
}

// The whole-map versions ask for cells 0..width-1 by 0..height-1 at origin 0, 0.
void TolvaMap::drawBackTiles(gfx::Bitmap& dc) { drawBackTilesInRect(dc, 0, 0, 0, 0, width - 1, height - 1); }
void TolvaMap::drawFrontTiles(gfx::Bitmap& dc) { drawFrontTilesInRect(dc, 0, 0, 0, 0, width - 1, height - 1); }
void TolvaMap::drawTileTypes(gfx::Bitmap& dc) { drawTileTypesInRect(dc, 0, 0, 0, 0, width - 1, height - 1); }
void TolvaMap::drawZones(gfx::Bitmap& dc) { drawZonesInRect(dc, 0, 0, 0, 0, width - 1, height - 1); }
void TolvaMap::drawTiles(gfx::Bitmap& dc, int originX, int originY)
{
    drawTilesInRect(dc, originX, originY, 0, 0, width - 1, height - 1);
}

void TolvaMap::drawBackTilesInRect(gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1)
{
    const int columns = tileset.Columns();
    // left and top are the clipped corner, so cell (left, top) lands at the origin: drawing cells
    // 5..9 at origin 0 puts cell 5 at dot 0 and cell 6 at dot T.
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    forCellsInRect(x0, y0, x1, y1, [&](int x, int y, uint16_t tile, uint16_t) {
        // The stored value becomes a tileset index through the column count, and that index's
        // attribute decides which layer the tile belongs to.
        const int index = TolvaTileset::IndexFromStored(tile, columns);
        if (isBackTile(tileset.Attribute(index)))
            tileset.DrawTile(index, (x - left) * T + originX, (y - top) * T + originY, dc, true);
    });
}

void TolvaMap::drawFrontTilesInRect(gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1)
{
    const int columns = tileset.Columns();
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    forCellsInRect(x0, y0, x1, y1, [&](int x, int y, uint16_t tile, uint16_t) {
        const int index = TolvaTileset::IndexFromStored(tile, columns);
        if (isFrontTile(tileset.Attribute(index)))
            tileset.DrawTile(index, (x - left) * T + originX, (y - top) * T + originY, dc, true);
    });
}

void TolvaMap::drawTileTypesInRect(gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1)
{
    const int columns = tileset.Columns();
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    forCellsInRect(x0, y0, x1, y1, [&](int x, int y, uint16_t tile, uint16_t) {
        // Every cell is drawn, whatever its attribute, as its tile type's picture.
        tileset.DrawTileType(TolvaTileset::IndexFromStored(tile, columns), (x - left) * T + originX,
                             (y - top) * T + originY, dc, true);
    });
}

void TolvaMap::drawZonesInRect(gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1)
{
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    forCellsInRect(x0, y0, x1, y1, [&](int x, int y, uint16_t, uint16_t zone) {
        drawZoneCell(zone, (x - left) * T + originX, (y - top) * T + originY, dc);
    });
}

void TolvaMap::drawTilesInRect(gfx::Bitmap& dc, int originX, int originY, int x0, int y0, int x1, int y1)
{
    const int columns = tileset.Columns();
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    forCellsInRect(x0, y0, x1, y1, [&](int x, int y, uint16_t tile, uint16_t) {
        // Every cell's tile is drawn, back and front alike.
        tileset.DrawTile(TolvaTileset::IndexFromStored(tile, columns), (x - left) * T + originX,
                         (y - top) * T + originY, dc, true);
    });
}

void TolvaMap::drawTileScaled(gfx::Bitmap& dc, int originX, int originY, int column, int row, int zoom)
{
    // A zoom of zero or less, or a negative column or row, draws nothing. Otherwise tile (column,
    // row) of the tileset picture is stretched to a square of zoom × T dots.
    if (zoom <= 0 || column < 0 || row < 0)
        return;
    gfx::stretch(dc, {originX, originY, T * zoom, T * zoom}, tileset.picture.bitmap(), {column * T, row * T, T, T});
}

} // namespace tolva::model
