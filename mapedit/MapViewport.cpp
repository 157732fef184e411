/*
 * Holds the editor view's zoom, scroll and sizes, and derives the scroll bars' ranges and steps,
 * the wheel's zoom ladder and the conversions between view points, map dots and tiles. A zoom
 * change takes several calls: wheelZoom proposes the next zoom, scrollForZoomAt moves the scroll
 * for it, setZoom stores it, and clampToRange then pulls the scroll back inside the new ranges.
 */
#include "mapedit/MapViewport.h"

#include <algorithm>
#include <cmath>

namespace tolva::mapedit {
namespace {
constexpr int T = 16;   // a tile's side in map dots

// A zoom below 1 is 1/k; the wheel walks k one step at a time, computed afresh each time
// so that the ladder comes back to exactly 1.
int reciprocalStep(double zoom) { return int(std::lround(1.0 / zoom)); }
}   // namespace

// Snaps any zoom onto the ladder: 0.3 gives 1/lround(3.33) = 1/3 and 2.6 rounds to 3. NaN fails
// the first test and gives 0.2.
double boundedZoom(double zoom)
{
    if (!(zoom >= 0.2))
        return 0.2;
    if (zoom >= 5)
        return 5;
    if (zoom < 1)
        return 1.0 / std::clamp(reciprocalStep(zoom), 2, 5);
    return std::round(zoom);
}

void MapViewport::setScroll(int x, int y)
{
    m_scrollX = x;
    m_scrollY = y;
}

void MapViewport::setScroll(Axis axis, int position) { (axis == Axis::X ? m_scrollX : m_scrollY) = position; }

void MapViewport::setMapSize(int widthTiles, int heightTiles)
{
    m_mapWidth = widthTiles;
    m_mapHeight = heightTiles;
}

MapViewport::ScrollRange MapViewport::range(Axis axis) const
{
    // For a map 40 tiles wide the range is 641 dots. A 320-dot view at zoom 2 shows 160 dots, so
    // the maximum is 641 - 160 + 1 = 482 and the bar is enabled.
    const int range = (axis == Axis::X ? m_mapWidth : m_mapHeight) * T + 1;
    const double page = (axis == Axis::X ? m_viewSize.width() : m_viewSize.height()) / m_zoom;
    const int p = int(page);
    // The last position is range - page + 1, as on the original's bars.
    return {std::max(0, range - p + 1), std::max(1, p), page < range};
}

void MapViewport::clampToRange()
{
    // range floors the maximum at 0, so clamp's bounds stay ordered even when the map fits inside
    // the view.
    for (Axis axis : {Axis::Y, Axis::X})
        setScroll(axis, std::clamp(scroll(axis), 0, range(axis).maximum));
}

int MapViewport::stepped(Axis axis, ScrollCode code, int thumb) const
{
    const int position = scroll(axis);
    const int viewLength = axis == Axis::X ? m_viewSize.width() : m_viewSize.height();
    const int limit = range(axis).maximum;
    const double step = m_zoom * 16;
    const int s = std::max(1, int(step));
    // At zoom 1/3, k is 3, so a 200-dot view pages by 100 / 3 * 3 = 99, a multiple of k.
    const int k = m_zoom < 1 ? reciprocalStep(m_zoom) : 1;
    const int page = std::max(1, viewLength / 2 / k * k);
    switch (code) {
    // At zoom 2 the step is 32. From position 40, 40 % 32 = 8, so LineDown lands on 64.
    case ScrollCode::LineDown: return std::min(limit, int(position + step - (position % s)));
    case ScrollCode::LineUp: return std::max(0, int(position - step - (position % s)));
    case ScrollCode::PageUp: return std::max(0, position - page);
    case ScrollCode::PageDown: return std::min(limit, position + page);
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: return std::clamp(thumb, 0, limit);
    // Top, Bottom and EndScroll leave the position where it is.
    default: return position;
    }
}

std::optional<double> MapViewport::wheelZoom(int delta) const
{
    const double old = m_zoom;
    // Zooming out from 2 gives 1, from 1 gives 1/(1+1) = 1/2, and from 1/4 gives 1/5. At 1/5,
    // which is below 0.25, there is no further step.
    if (delta <= 0) {
        if (old < 0.25)
            return std::nullopt;
        return old < 1.5 ? 1.0 / (reciprocalStep(old) + 1) : old - 1;
    }
    // Zooming in from 1/2 gives 1/(2-1) = 1, from 4 gives 5, and above 4 there is none.
    if (old > 4)
        return std::nullopt;
    return old < 1 ? 1.0 / (reciprocalStep(old) - 1) : old + 1;
}

void MapViewport::scrollForZoomAt(QPoint p, double next)
{
    const double old = m_zoom;
    const QSize view = m_viewSize;
    // The point is held inside the view first, so a point outside it shifts the scroll no farther
    // than from the view's edge.
    const int px = std::clamp(p.x(), 0, view.width()), py = std::clamp(p.y(), 0, view.height());
    const int hx = view.width() / 2, hy = view.height() / 2;
    // Take a view 400 wide going from zoom 2 to zoom 1 with the point at x 300. The first shift,
    // (300-200)/2 = 50, brings the pointed dot to the middle. The second, 200/2 - 200/1 = -100,
    // keeps that middle in place at the new zoom.
    m_scrollX += int((px - hx) / old);
    m_scrollY += int((py - hy) / old);
    m_scrollX += int(hx / old - hx / next);
    m_scrollY += int(hy / old - hy / next);
}

QPoint MapViewport::tileTowardZero(QPoint p) const
{
    // Unlike tileFloor, a value of x = -0.5 truncates to tile 0 here, not -1.
    const double x = p.x() / 16.0 / m_zoom + m_scrollX / 16.0;
    const double y = p.y() / 16.0 / m_zoom + m_scrollY / 16.0;
    return {int(std::trunc(x)), int(std::trunc(y))};
}

QPoint MapViewport::tileFloor(QPoint p) const
{
    return {int(std::floor((p.x() / m_zoom + m_scrollX) / T)), int(std::floor((p.y() / m_zoom + m_scrollY) / T))};
}

QPoint MapViewport::mapDotAt(QPoint p) const { return {int(p.x() / m_zoom + m_scrollX), int(p.y() / m_zoom + m_scrollY)}; }

QPoint MapViewport::pictureCorner(QPoint tile, double z) const
{
    return {int((tile.x() * T - m_scrollX) * z), int((tile.y() * T - m_scrollY) * z)};
}

QPoint MapViewport::hostScroll() const { return {m_scrollX * 512, m_scrollY * 512}; }
}   // namespace tolva::mapedit
