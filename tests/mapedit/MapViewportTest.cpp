// The map viewport without a window: the range a scroll stays in at every zoom, the steps the
// bars take, the wheel's zoom ladder and where view points lie under each rounding rule.
#include "mapedit/MapViewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

using tolva::mapedit::MapViewport;
using tolva::mapedit::ScrollCode;
using Axis = MapViewport::Axis;

namespace {
// Every zoom the wheel and the menu reach.
constexpr double kZooms[] = {0.2, 0.25, 1.0 / 3, 0.5, 1, 2, 3, 4, 5};

MapViewport viewport(double zoom, QSize view, int mapW, int mapH, int scrollX = 0, int scrollY = 0)
{
    MapViewport v;
    v.setZoom(zoom);
    v.setViewSize(view);
    v.setMapSize(mapW, mapH);
    v.setScroll(scrollX, scrollY);
    return v;
}
}   // namespace

TEST(MapViewport, TheRangeSpansTheMapLessOneViewAsTheBarsShowIt)
{
    const struct {
        double zoom;
        QSize view;
        int mapW, mapH;
        MapViewport::ScrollRange x, y;
    } cases[] = {
        // 100 tiles are 1600 dots: 1601 - 300 + 1 across, the page a view long.
        {1, {300, 200}, 100, 50, {1302, 300, true}, {602, 200, true}},
        // At zoom 2 a view of 300 dots holds 150 map dots.
        {2, {300, 200}, 100, 50, {1452, 150, true}, {702, 100, true}},
        // At zoom 1/2 it holds 600; 333 logical dots hold 666.
        {0.5, {333, 200}, 100, 50, {936, 666, true}, {402, 400, true}},
        // A map shorter than the view: the bar is off, its range what is left.
        {1, {300, 200}, 10, 5, {0, 300, false}, {0, 200, false}},
        {4, {64, 64}, 4, 4, {50, 16, true}, {50, 16, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " view " << c.view.width() << "x" << c.view.height());
        const MapViewport v = viewport(c.zoom, c.view, c.mapW, c.mapH);
        EXPECT_EQ(v.range(Axis::X), c.x);
        EXPECT_EQ(v.range(Axis::Y), c.y);
    }
}

TEST(MapViewport, AScrollStaysInsideItsRangeAtEveryZoom)
{
    const QSize views[] = {{1, 1}, {300, 200}, {948, 851}};
    const QSize maps[] = {{1, 1}, {20, 10}, {999, 999}};
    for (double zoom : kZooms)
        for (QSize view : views)
            for (QSize map : maps) {
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << " view " << view.width() << "x" << view.height()
                                                << " map " << map.width() << "x" << map.height());
                for (Axis axis : {Axis::X, Axis::Y}) {
                    MapViewport v = viewport(zoom, view, map.width(), map.height());
                    const int last = v.range(axis).maximum;
                    for (int from : {-100000, -1, 0, last / 2, last, last + 1, 100000000}) {
                        v.setScroll(axis, from);
                        v.clampToRange();
                        ASSERT_EQ(v.scroll(axis), std::clamp(from, 0, last)) << "from " << from;
                    }
                    // No step leaves the range, from either end or the middle.
                    for (int from : {0, last / 2, last})
                        for (ScrollCode code : {ScrollCode::LineUp, ScrollCode::LineDown, ScrollCode::PageUp,
                                                ScrollCode::PageDown, ScrollCode::ThumbTrack}) {
                            v.setScroll(axis, from);
                            const int to = v.stepped(axis, code, from == 0 ? -5 : last + 7);
                            ASSERT_GE(to, 0) << "from " << from << " code " << int(code);
                            ASSERT_LE(to, last) << "from " << from << " code " << int(code);
                        }
                }
            }
}

TEST(MapViewport, LineAndPageStepsKeepTheOriginalsRules)
{
    const struct {
        double zoom;
        int from;
        ScrollCode code;
        int to;
    } cases[] = {
        // A line is a tile on the view, snapped back onto the line grid.
        {1, 0, ScrollCode::LineDown, 16},
        {1, 21, ScrollCode::LineDown, 32},
        {1, 21, ScrollCode::LineUp, 0},
        {1, 40, ScrollCode::LineUp, 16},
        {2, 40, ScrollCode::LineDown, 64},
        {0.5, 13, ScrollCode::LineDown, 16},
        {0.5, 21, ScrollCode::LineUp, 8},
        // At 1/5 a line is 3.2 map dots, its grid 3.
        {0.2, 10, ScrollCode::LineDown, 12},
        // A page is half the view's length in view dots, whatever the zoom.
        {1, 500, ScrollCode::PageDown, 650},
        {3, 500, ScrollCode::PageUp, 350},
        {3, 100, ScrollCode::PageUp, 0},
        // The thumb goes where it is dragged; the other codes leave the scroll.
        {1, 500, ScrollCode::ThumbPosition, 77},
        {1, 500, ScrollCode::EndScroll, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " from " << c.from << " code " << int(c.code));
        const MapViewport v = viewport(c.zoom, {300, 300}, 200, 200, c.from, 0);
        EXPECT_EQ(v.stepped(Axis::X, c.code, 77), c.to);
    }
    // At 1/k a page is cut to whole view dots (k map dots each): half of 301 view dots is
    // 150, at 1/2 150 map dots, at 1/4 148, at 1/5 150.
    for (const auto& [zoom, to] : {std::pair{0.5, 650}, std::pair{0.25, 648}, std::pair{0.2, 650}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        const MapViewport v = viewport(zoom, {301, 301}, 200, 200, 500, 500);
        EXPECT_EQ(v.stepped(Axis::X, ScrollCode::PageDown), to);
        EXPECT_EQ(v.stepped(Axis::Y, ScrollCode::PageUp), 1000 - to);
    }
}

TEST(MapViewport, TheWheelWalksTheZoomLadderBetweenItsEnds)
{
    MapViewport v;
    const double in[] = {2, 3, 4, 5};
    for (double next : in) {
        const auto step = v.wheelZoom(120);
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(*step, next);
        v.setZoom(*step);
    }
    EXPECT_FALSE(v.wheelZoom(120).has_value());
    const double out[] = {4, 3, 2, 1, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5};
    for (double next : out) {
        const auto step = v.wheelZoom(-120);
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(*step, next);
        v.setZoom(*step);
    }
    EXPECT_FALSE(v.wheelZoom(-120).has_value());
    for (int n = 0; n < 4; ++n)
        v.setZoom(*v.wheelZoom(120));
    EXPECT_EQ(v.zoom(), 1.0);
}

TEST(MapViewport, AWheelZoomBringsTheMapDotUnderThePointToTheMiddle)
{
    const QSize view(400, 300);
    const QPoint points[] = {{0, 0}, {300, 200}, {399, 1}, {200, 150}, {-50, 900}};
    for (double zoom : kZooms)
        for (int delta : {120, -120})
            for (QPoint p : points) {
                MapViewport v = viewport(zoom, view, 500, 500, 2000, 1500);
                const auto next = v.wheelZoom(delta);
                if (!next)
                    continue;
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << " to " << *next << " at " << p.x() << "," << p.y());
                // A point off the view counts as its nearest edge.
                const QPoint held(std::clamp(p.x(), 0, view.width()), std::clamp(p.y(), 0, view.height()));
                const QPoint under = v.mapDotAt(held);
                v.scrollForZoomAt(p, *next);
                v.setZoom(*next);
                const QPoint middle = v.mapDotAt({view.width() / 2, view.height() / 2});
                // Each of the two moves is cut to whole dots.
                EXPECT_LE(std::abs(middle.x() - under.x()), 2);
                EXPECT_LE(std::abs(middle.y() - under.y()), 2);
            }
}

TEST(MapViewport, EachRoundingRuleAtNegativeAndFractionalPoints)
{
    const struct {
        double zoom;
        int scrollX, scrollY;
        QPoint view;
        QPoint towardZero, floor, mapDot;
    } cases[] = {
        {1, 0, 0, {5, 20}, {0, 1}, {0, 1}, {5, 20}},
        // Left of and above the map by less than a tile: tile 0 for the tools, -1 for the hover.
        {1, 0, 0, {-1, -15}, {0, 0}, {-1, -1}, {-1, -15}},
        {1, 0, 0, {-17, -16}, {-1, -1}, {-2, -1}, {-17, -16}},
        // Half map dots at zoom 2 are cut.
        {2, 0, 0, {31, 33}, {0, 1}, {0, 1}, {15, 16}},
        {2, 0, 0, {-1, -33}, {0, -1}, {-1, -2}, {0, -16}},
        // At zoom 1/2 a view dot is two map dots, counted from the scroll.
        {0.5, 8, 40, {-20, 3}, {-2, 2}, {-2, 2}, {-32, 46}},
        // A fraction of a tile left of the map at zoom 3.
        {3, 5, 0, {-16, 47}, {0, 0}, {-1, 0}, {0, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " scroll " << c.scrollX << "," << c.scrollY << " at "
                                        << c.view.x() << "," << c.view.y());
        const MapViewport v = viewport(c.zoom, {300, 300}, 100, 100, c.scrollX, c.scrollY);
        EXPECT_EQ(v.tileTowardZero(c.view), c.towardZero);
        EXPECT_EQ(v.tileFloor(c.view), c.floor);
        EXPECT_EQ(v.mapDotAt(c.view), c.mapDot);
    }
}

TEST(MapViewport, ATilesCornerOnThePictureIsCutTowardsZero)
{
    const struct {
        double screenZoom;
        int scrollX, scrollY;
        QPoint tile, corner;
    } cases[] = {
        {1, 0, 0, {3, 4}, {48, 64}},
        {1, 20, 4, {1, 0}, {-4, -4}},
        // (32 - 3) * 1.5 = 43.5 and (-16 - 3) * 1.5 = -28.5.
        {1.5, 3, 3, {2, -1}, {43, -28}},
        {0.5, 1, 0, {0, 1}, {0, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.screenZoom << " tile " << c.tile.x() << "," << c.tile.y());
        const MapViewport v = viewport(1, {300, 300}, 100, 100, c.scrollX, c.scrollY);
        EXPECT_EQ(v.pictureCorner(c.tile, c.screenZoom), c.corner);
    }
}
