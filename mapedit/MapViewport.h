#pragma once
// Where the map editor's view looks: its zoom, its scroll position in map dots, the view's
// size in logical dots, the range each scroll bar spans and the steps it takes, and the
// conversions between view points, map dots and tiles. No widget: the window keeps its
// scroll bars in step with it, and the tools, the entity code and the preview tick ask it
// where a point lies. Each rounding rule is written here once, under its own name.
#include <QPoint>
#include <QSize>
#include <optional>

namespace tolva::mapedit {
// Scroll bar codes, as the bars report them.
// clang-format off
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };
// clang-format on

// The zoom steps the wheel walks: 1/5 .. 1/2, 1 .. 5.
double boundedZoom(double zoom);
// The steps a map can open at that the whole-number default zoom of the settings names.
inline constexpr int kDefaultZoomSteps[] = {1, 2, 3, 4, 5};

class MapViewport {
public:
    // clang-format off
    enum class Axis { X, Y };
    // clang-format on
    // What a scroll bar spans: positions 0 .. maximum, a page of pageStep, and whether the
    // map is longer than the view along it at all.
    struct ScrollRange {
        int maximum = 0, pageStep = 1;
        bool enabled = false;
        bool operator==(const ScrollRange&) const = default;
    };

    double zoom() const { return m_zoom; }
    // The zoom only: the scroll stays where it is until clampToRange.
    void setZoom(double zoom) { m_zoom = zoom; }
    int scrollX() const { return m_scrollX; }
    int scrollY() const { return m_scrollY; }
    int scroll(Axis axis) const { return axis == Axis::X ? m_scrollX : m_scrollY; }
    void setScroll(int x, int y);
    void setScroll(Axis axis, int position);
    // The view's size in logical dots, as the window lays the view out.
    QSize viewSize() const { return m_viewSize; }
    void setViewSize(QSize size) { m_viewSize = size; }
    // The map's size in tiles, which the ranges span.
    void setMapSize(int widthTiles, int heightTiles);

    // The range of the scroll along an axis at the present zoom: the map's dots and one
    // more, less the dots of one view (cut to whole dots), and one more again; a page is
    // the view's length in map dots.
    ScrollRange range(Axis axis) const;
    // The scroll put back inside both ranges, as the bars would hold it.
    void clampToRange();
    // Where a scroll code takes the position along an axis: a line is one tile of the view
    // (snapped back onto the line grid), a page half the view's length in view dots (at a
    // zoom of 1/k cut to a whole number of view dots, k map dots each, so that a page step
    // moves the view's dots rather than composing it afresh), a thumb where it is dragged;
    // never past the range.
    int stepped(Axis axis, ScrollCode code, int thumb = 0) const;

    // The next zoom one wheel notch walks to (delta > 0 zooms in), none at either end.
    std::optional<double> wheelZoom(int delta) const;
    // Moves the scroll for a zoom to `next` at a point of the view: the map dot under the
    // point comes to the view's middle, as the original did. The zoom itself is not set.
    void scrollForZoomAt(QPoint viewPoint, double next);

    // The tile under a view point, cut towards zero: the tools' rule, under which a point up
    // to a tile left of or above the map still lies on tile 0.
    QPoint tileTowardZero(QPoint viewPoint) const;
    // The tile under a view point, rounded down: the hover cell's and the entity pick's rule.
    QPoint tileFloor(QPoint viewPoint) const;
    // The map dot under a view point, cut towards zero.
    QPoint mapDotAt(QPoint viewPoint) const;
    // Where a tile's top-left corner lies on the view's picture, composed at screenZoom
    // picture dots per map dot, cut towards zero.
    QPoint pictureCorner(QPoint tile, double screenZoom) const;
    // The scroll in the units the mod code host takes (1/512 map dot).
    QPoint hostScroll() const;

private:
    double m_zoom = 1.0;
    int m_scrollX = 0, m_scrollY = 0;
    QSize m_viewSize;
    int m_mapWidth = 0, m_mapHeight = 0;   // tiles
};
}   // namespace tolva::mapedit
