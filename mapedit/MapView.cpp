#include "mapedit/MapView.h"

#include "mapedit/NpcPreview.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/NpcNameTable.h"
#include "model/TolvaMap.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace tolva;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {
constexpr int T = TolvaMap::kTileSize;

int cut(double v) { return int(v); }

bool outside(const gfx::Rect& r, const gfx::Bitmap& view)
{
    return r.right() <= 0 || r.bottom() <= 0 || r.x >= view.width() || r.y >= view.height() || r.isEmpty();
}

// Grid: a one-dot frame around every cell, ((16 i - scroll) * zoom) to ((16 i - scroll + 16)
// * zoom + 1) exclusive. At a whole-number zoom a cell's right and bottom frame lines are the
// next cell's left and top ones, so the frames together are whole lines across the map;
// otherwise the cells that can reach the view are framed one by one.
void drawGrid(gfx::Bitmap& view, const TolvaMap& map, const MapViewState& s)
{
    const double z = s.zoom;
    if (z == std::floor(z)) {
        const int64_t zi = int64_t(z);
        const int64_t left = (0 - int64_t(s.scrollX)) * zi, right = (int64_t(map.width) * T - s.scrollX) * zi;
        const int64_t top = (0 - int64_t(s.scrollY)) * zi, bottom = (int64_t(map.height) * T - s.scrollY) * zi;
        const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, view.width() - 1);
        const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, view.height() - 1);
        if (x0 > x1 || y0 > y1)
            return;
        const int64_t step = T * zi;
        for (int64_t x = left + std::max<int64_t>(0, (x0 - left + step - 1) / step) * step; x <= x1; x += step)
            gfx::fillRect(view, {int(x), int(y0), 1, int(y1 - y0 + 1)}, kGridColour);
        for (int64_t y = top + std::max<int64_t>(0, (y0 - top + step - 1) / step) * step; y <= y1; y += step)
            gfx::fillRect(view, {int(x0), int(y), int(x1 - x0 + 1), 1}, kGridColour);
        return;
    }
    auto firstCell = [&](int scroll) { return std::max(0, int(std::floor(scroll / double(T))) - 1); };
    const int i0 = firstCell(s.scrollX), j0 = firstCell(s.scrollY);
    const int i1 = std::min(map.width - 1, int((s.scrollX + view.width() / z) / T) + 1);
    const int j1 = std::min(map.height - 1, int((s.scrollY + view.height() / z) / T) + 1);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const int left = cut((i * T - s.scrollX) * z), top = cut((j * T - s.scrollY) * z);
            const int right = cut((i * T - s.scrollX + T) * z + 1), bottom = cut((j * T - s.scrollY + T) * z + 1);
            gfx::frameRect(view, gfx::Rect::fromEdges(left, top, right, bottom), kGridColour);
        }
}

// The picture an NPC record's surface number names; null when there is none or it is not loaded.
const TolvaBitMap* spriteSource(TolvaMap& map, int surface)
{
    switch (surface) {
    case SURFACE_ID_MAP_TILESET: return &map.tileset.picture;
    case SURFACE_ID_NPC_TILESET_1: return &map.spritesheet1;
    case SURFACE_ID_NPC_TILESET_2: return &map.spritesheet2;
    default: break;
    }
    const TolvaBitMap* p = g_OpenMod.Surface(surface);
    return p && !p->IsNull() ? p : nullptr;
}

void drawEntitySprite(gfx::Bitmap& view, gfx::Bitmap& scratch, TolvaMap& map, const MapViewState& s, int index)
{
    const MapEntity& e = map.entities[size_t(index)];
    const auto& npcs = g_OpenMod.config.npcs;
    // A type the NPC table does not hold has no sprite: its box is drawn alone.
    if (e.type >= npcs.size())
        return;
    const QVMOD_NPC_STRUCT& npc = npcs[e.type];
    const TolvaBitMap* source = spriteSource(map, npc.surface);
    if (!source || source->IsNull())
        return;
    const double z = s.zoom;
    const int left = cut((e.x * T - npc.displayBoxLeft + 8 - s.scrollX) * z);
    const int top = cut((e.y * T - npc.displayBoxTop + 8 - s.scrollY) * z);
    const int w = cut((int64_t(npc.spriteRight) - npc.spriteLeft) * z);
    const int h = cut((int64_t(npc.spriteBottom) - npc.spriteTop) * z);
    if (w <= 0 || h <= 0 || outside({left, top, w, h}, view))
        return;
    // A clean scratch for each sprite, so that the transparent dots of one do not show the
    // one drawn before it.
    gfx::fillRect(scratch, {0, 0, std::min(w, scratch.width()), std::min(h, scratch.height())}, gfx::kKeyBlack);
    const_cast<TolvaBitMap*>(source)->DrawRect(npc.spriteLeft, npc.spriteTop, npc.spriteRight, npc.spriteBottom,
                                               scratch, 0, 0, w, h, true);
    gfx::copyKeyed(view, left, top, scratch, {0, 0, w, h}, gfx::kKeyBlack);
}

// How far from its cell's corner an entity may draw, in map dots: its box, and its sprite
// (placed by its type's display box, as wide as its sprite) where sprites are shown.
int64_t entityReach(const MapViewState& s)
{
    int64_t reach = 2 * T;
    if (s.entitySprites)
        for (const QVMOD_NPC_STRUCT& npc : g_OpenMod.config.npcs) {
            const int64_t w = std::abs(int64_t(npc.spriteRight) - npc.spriteLeft);
            const int64_t h = std::abs(int64_t(npc.spriteBottom) - npc.spriteTop);
            reach = std::max({reach, T + int64_t(npc.displayBoxLeft) + w, T + int64_t(npc.displayBoxTop) + h});
        }
    return reach;
}

// The entities a paint of this view draws, in their order. Cells too far from the view for
// anything of theirs to reach it are passed over whole, so that a paint (and a scroll's
// strip) costs what the entities near the view cost, not the whole map's. Many on one cell
// look like their topmost few: of each cell only the last entity of each type is drawn (a
// copy draws the same sprite, box and names again), and of those at most the
// kMaxKindsPerCell topmost, so that a paint costs the same however many entities share a
// cell.
constexpr int kMaxKindsPerCell = 16;
std::vector<int> entitiesToDraw(const TolvaMap& map, const MapViewState& s, int viewW, int viewH)
{
    const int count = int(map.entities.size());
    const int64_t reach = entityReach(s);
    const int64_t left = int64_t(s.scrollX) - reach, top = int64_t(s.scrollY) - reach;
    const int64_t right = int64_t(s.scrollX) + int64_t(std::ceil(viewW / s.zoom)) + 1 + reach;
    const int64_t bottom = int64_t(s.scrollY) + int64_t(std::ceil(viewH / s.zoom)) + 1 + reach;
    std::vector<int> drawn;
    std::unordered_map<uint32_t, int> kindsOfCell;
    std::unordered_set<uint64_t> cellTypes;
    for (int i = count - 1; i >= 0; --i) {
        const MapEntity& e = map.entities[size_t(i)];
        const int64_t x = int64_t(e.x) * T, y = int64_t(e.y) * T;
        if (x + T < left || x > right || y + T < top || y > bottom)
            continue;
        const uint32_t cell = uint32_t(e.x) << 16 | e.y;
        int& kinds = kindsOfCell[cell];
        if (kinds >= kMaxKindsPerCell || !cellTypes.insert(uint64_t(cell) << 16 | e.type).second)
            continue;
        ++kinds;
        drawn.push_back(i);
    }
    std::reverse(drawn.begin(), drawn.end());
    return drawn;
}

// (dx, dy): where the picture's top-left corner lies on the view (a part of the view drawn
// on its own).
void drawEntityBoxes(gfx::Bitmap& view, const TolvaMap& map, const MapViewState& s, const NpcNameTable* names,
                     const gfx::Font& font, int index, int dx = 0, int dy = 0)
{
    const MapEntity& e = map.entities[size_t(index)];
    const double z = s.zoom;
    const int cx = cut((e.x * T - s.scrollX + 8) * z), cy = cut((e.y * T - s.scrollY + 8) * z);
    gfx::Rect box = gfx::Rect::fromEdges(cut(cx - 8 * z), cut(cy - 8 * z), cut(cx + 8 * z), cut(cy + 8 * z));
    box.x -= dx;
    box.y -= dy;
    if (outside({box.x, box.y, box.w + 1, box.h + 1}, view))
        return;
    if (s.entities)
        gfx::frameRect(view, box, kEntityBoxColour);
    box.w -= 1;
    box.h -= 1;
    if (!s.entityText || !names || e.type >= uint32_t(std::max(names->count, 0)) || e.type >= names->entries.size())
        return;
    const NpcNameEntry& entry = names->entries[e.type];
    if (!entry.used)
        return;
    const int half = cut(z / 2), line = cut(8 * z);
    gfx::drawText(view, box, box.x + half, box.y + half, entry.shortName1, font, gfx::rgb(0, 0, 0));
    gfx::drawText(view, box, box.x + half, box.y + line + half, entry.shortName2, font, gfx::rgb(0, 0, 0));
    gfx::drawText(view, box, box.x, box.y, entry.shortName1, font, kEntityTextColour);
    gfx::drawText(view, box, box.x, box.y + line, entry.shortName2, font, kEntityTextColour);
}

// The boxes, the names and the selected entity's frame of the entities drawn, into a picture
// that shows the region of the view.
void drawBoxesAndNames(gfx::Bitmap& out, gfx::Rect region, const TolvaMap& map, const MapViewState& s,
                       const NpcNameTable* names, const std::vector<int>& drawn)
{
    const double z = s.zoom;
    const int count = int(map.entities.size());
    const gfx::Font font = gfx::Font::fromPointTenths("Arial Narrow", cut(40 * z));
    for (int i : drawn)
        drawEntityBoxes(out, map, s, names, font, i, region.x, region.y);
    if (s.selectedEntity >= 0 && s.selectedEntity < count) {
        const MapEntity& e = map.entities[size_t(s.selectedEntity)];
        const double left = e.x * z * 16 - s.scrollX * z, top = e.y * z * 16 - s.scrollY * z;
        gfx::Rect frame = gfx::Rect::fromEdges(cut(left), cut(top), cut(left + 16 * z), cut(top + 16 * z));
        frame.x -= region.x;
        frame.y -= region.y;
        gfx::frameRect(out, frame, kSelectedColour);
    }
}
} // namespace

void RenderEntityBoxes(gfx::Bitmap& out, gfx::Rect region, int viewW, int viewH, const TolvaMap& map,
                       const MapViewState& s, const NpcNameTable* names)
{
    if (out.isNull() || !(s.zoom > 0) || !(s.entities || s.entityText) || map.entities.empty())
        return;
    drawBoxesAndNames(out, region, map, s, names, entitiesToDraw(map, s, viewW, viewH));
}

ViewExtent visibleExtent(int viewW, int viewH, int mapW, int mapH, const MapViewState& s)
{
    if (!(s.zoom > 0))
        return {};
    // Every view dot shows the map while the map goes on: a view that is not a whole number
    // of map dots wide shows the next map dot in part, so that the magenta edge appears only
    // where the map itself ends.
    auto dotsToFill = [&s](int viewLength) {
        int64_t n = int64_t(viewLength / s.zoom + 1e-9);
        if (n * s.zoom + 1e-9 < viewLength)
            ++n;
        return n;
    };
    ViewExtent e;
    e.w = int(std::min<int64_t>(dotsToFill(viewW), mapW));
    e.h = int(std::min<int64_t>(dotsToFill(viewH), mapH));
    if (mapW < e.w + s.scrollX)
        e.w = mapW - s.scrollX;
    if (mapH < e.h + s.scrollY)
        e.h = mapH - s.scrollY;
    return e;
}

namespace {
// Which map dots the view's dots take on each axis, as the compose maps them.
void viewMappings(int viewW, int viewH, const MapLayerStore& layers, const MapViewState& s, AxisMapping& xs,
                  AxisMapping& ys)
{
    const int mapW = layers.widthInDots(), mapH = layers.heightInDots();
    const ViewExtent ext = visibleExtent(viewW, viewH, mapW, mapH, s);
    if (ext.w <= 0 || ext.h <= 0)
        return;
    xs = AxisMapping::make(s.scrollX, ext.w, std::max(0, cut(ext.w * s.zoom)), viewW, mapW);
    ys = AxisMapping::make(s.scrollY, ext.h, std::max(0, cut(ext.h * s.zoom)), viewH, mapH);
}
} // namespace

void RenderMapView(gfx::Bitmap& view, TolvaMap& map, MapLayerStore& layers, const MapViewState& s,
                   const NpcNameTable* names, TolvaMapEditDlg* editor)
{
    if (view.isNull() || !(s.zoom > 0))
        return;
    const double z = s.zoom;
    const int mapW = layers.widthInDots(), mapH = layers.heightInDots();
    const ViewExtent ext = visibleExtent(view.width(), view.height(), mapW, mapH, s);

    // Black outside the map and a magenta line along its right and bottom edges: what
    // filling the view black, the extent plus one magenta and the extent black gives, with
    // each dot written once (the map's own dots are written by the layers, over black).
    const int edgeR = std::max(0, cut(ext.w * z + 1)), edgeB = std::max(0, cut(ext.h * z + 1));
    const int innerR = std::max(0, cut(ext.w * z)), innerB = std::max(0, cut(ext.h * z));
    AxisMapping xs, ys;
    viewMappings(view.width(), view.height(), layers, s, xs, ys);
    int innerW = int(xs.src.size()), innerH = int(ys.src.size());
    if (innerW == 0 || innerH == 0)
        innerW = innerH = 0;
    using gfx::Rect;
    gfx::fillRect(view, Rect::fromEdges(edgeR, 0, view.width(), view.height()), kOutsideColour);
    gfx::fillRect(view, Rect::fromEdges(0, edgeB, edgeR, view.height()), kOutsideColour);
    if (innerR > 0 && innerB > 0) {
        gfx::fillRect(view, Rect::fromEdges(innerR, 0, edgeR, edgeB), kEdgeColour);
        gfx::fillRect(view, Rect::fromEdges(0, innerB, innerR, edgeB), kEdgeColour);
        gfx::fillRect(view, Rect::fromEdges(innerW, 0, innerR, innerB), kOutsideColour);
        gfx::fillRect(view, Rect::fromEdges(0, innerH, innerW, innerB), kOutsideColour);
    } else {
        gfx::fillRect(view, Rect::fromEdges(0, 0, edgeR, edgeB), kEdgeColour);
    }

    if (innerW > 0 && innerH > 0) {
        // The blended overlays need a tile-type icon sheet with alpha; without one the tile
        // types are keyed on black and the zone layer is not shown.
        const bool iconsHaveAlpha = g_TileTypeIcons.GetBPP() == 32;
        const LayerBlend blendMode = g_Options.colorDepth == 32 ? LayerBlend::PerPixelAlpha : LayerBlend::Flat;
        const bool shown[LAYER_COUNT] = {s.background, s.backTiles, s.frontTiles, s.tileTypes, false};
        auto blended = [&](int n) {
            return ((n == LAYER_TILE_TYPES && s.tileTypes) || (n == LAYER_ZONES && s.editZones)) && iconsHaveAlpha;
        };
        // Blocks now far from the view go first, so that their pictures serve the blocks
        // this compose draws.
        layers.followView(xs, ys);
        // The keyed layers up to the first blended one go in one pass over black.
        int stack[LAYER_COUNT], count = 0, n = 0;
        for (; n < LAYER_COUNT && !blended(n); ++n)
            if (shown[n])
                stack[count++] = n;
        layers.composeKeyedStack(stack, count, view, xs, ys);
        for (; n < LAYER_COUNT; ++n) {
            if (blended(n))
                layers.compose(n, view, xs, ys, blendMode, g_Options.tileTypeOpacity);
            else if (shown[n])
                layers.compose(n, view, xs, ys, LayerBlend::Keyed, 255);
        }
    }

    if (s.grid && z >= 1)
        drawGrid(view, map, s);

    NpcPreview& preview = npcPreview();
    const int count = int(map.entities.size());
    std::vector<int> drawn;
    if ((s.entitySprites && !preview.codeLoaded()) || s.entities || s.entityText)
        drawn = entitiesToDraw(map, s, view.width(), view.height());
    if (s.entitySprites && !preview.codeLoaded()) {
        gfx::Bitmap scratch(512, 512, 32);
        for (int i : drawn)
            drawEntitySprite(view, scratch, map, s, i);
    }

    if ((s.entities || s.entityText) && count > 0)
        drawBoxesAndNames(view, {0, 0, view.width(), view.height()}, map, s, names, drawn);

    if (preview.codeLoaded() && s.entitySprites && editor) {
        std::vector<int> all(size_t(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            all[size_t(i)] = i;
        DrawHostedNpcs(preview, *editor, editor->npcScratch(), view, QPoint(0, 0), z, s.scrollX * 512,
                       s.scrollY * 512, all);
    }
}

int HostMagnification(double z)
{
    if (z < 1)
        return 0;
    return int(std::ceil(z - 1e-9));
}

void DrawHostedNpcs(NpcPreview& preview, TolvaMapEditDlg& editor, gfx::Bitmap& scratch, gfx::Bitmap& target,
                    QPoint corner, double z, int scrollX, int scrollY, const std::vector<int>& indices)
{
    const int m = HostMagnification(z);
    if (m < 1 || target.isNull()) {
        // Below one screen dot per map dot the host draws nothing; it is told so all the same.
        preview.setView(0, 0, scrollX, scrollY, 0);
        return;
    }
    if (m == z) {
        // The host's scroll moves by the region's corner in map units (it turns scroll into
        // view dots by * magnification / 512).
        preview.setView(8 * m, 8 * m, scrollX + int(int64_t(corner.x()) * 512 / m),
                        scrollY + int(int64_t(corner.y()) * 512 / m), m);
        for (int i : indices)
            preview.drawNpc(i, editor, scratch, target);
        return;
    }
    // The region at m dots per map dot: dot X there shows the map dot floor(X / m), taken
    // from that map dot's first screen dot.
    const double k = m / z;
    const int bx = int(std::lround(corner.x() * k)), by = int(std::lround(corner.y() * k));
    const int bigW = int(std::ceil((corner.x() + target.width()) * k - 1e-9)) - bx;
    const int bigH = int(std::ceil((corner.y() + target.height()) * k - 1e-9)) - by;
    gfx::Bitmap big(std::max(1, bigW), std::max(1, bigH), 32);
    if (big.isNull())
        return;
    auto firstScreenDot = [&](int bigDot, int bigStart, int screenStart, int limit) {
        const int mapDot = (bigStart + bigDot) / m;
        return std::clamp(int(std::ceil(mapDot * z - 1e-9)) - screenStart, 0, limit - 1);
    };
    std::vector<int> fromX(size_t(big.width())), fromY(size_t(big.height()));
    for (int x = 0; x < big.width(); ++x)
        fromX[size_t(x)] = firstScreenDot(x, bx, corner.x(), target.width());
    for (int y = 0; y < big.height(); ++y)
        fromY[size_t(y)] = firstScreenDot(y, by, corner.y(), target.height());
    big.detach();
    const gfx::Bitmap& shown = target;
    for (int y = 0; y < big.height(); ++y) {
        const uint32_t* from = shown.row32(fromY[size_t(y)]);
        uint32_t* to = big.row32(y);
        for (int x = 0; x < big.width(); ++x)
            to[x] = from[fromX[size_t(x)]];
    }
    gfx::Bitmap before = big;
    before.detach();
    preview.setView(8 * m, 8 * m, scrollX + int(int64_t(bx) * 512 / m), scrollY + int(int64_t(by) * 512 / m), m);
    for (int i : indices)
        preview.drawNpc(i, editor, scratch, big);
    // Screen dot x takes the enlarged dot floor(x * m / z): of the map dot floor(x / z),
    // where the tiles have it. Only the dots the sprites changed are taken.
    std::vector<int> toX(size_t(target.width()));
    for (int x = 0; x < target.width(); ++x)
        toX[size_t(x)] = std::min(big.width() - 1, int(std::floor((corner.x() + x) * k + 1e-9)) - bx);
    target.detach();
    for (int y = 0; y < target.height(); ++y) {
        const int sy = std::min(big.height() - 1, int(std::floor((corner.y() + y) * k + 1e-9)) - by);
        const uint32_t* drawn = big.row32(sy);
        const uint32_t* under = before.row32(sy);
        uint32_t* out = target.row32(y);
        for (int x = 0; x < target.width(); ++x) {
            const int sx = toX[size_t(x)];
            if (drawn[sx] != under[sx])
                out[x] = drawn[sx];
        }
    }
}

namespace {
// How a scroll of the view at a zoom moves its dots: n view dots per map dot (a whole-number
// zoom), or one view dot per k map dots (1/k). Neither at any other zoom.
struct DotRatio {
    int n = 0, k = 0;
};
DotRatio dotRatio(double z)
{
    if (z >= 1 && z == std::floor(z) && z <= 64)
        return {int(z), 0};
    if (z > 0 && z < 1) {
        const double k = std::round(1 / z);
        // Powers of two only: there k map dots of 1/k make whole view dots exactly, as the
        // whole compose's rounding takes them.
        if (k >= 2 && k <= 64 && 1.0 / k == z && (int(k) & (int(k) - 1)) == 0)
            return {0, int(k)};
    }
    return {};
}
} // namespace

int ScrollMapViewShift(double zoom, int mapDots)
{
    const DotRatio r = dotRatio(zoom);
    return r.n ? mapDots * r.n : r.k ? mapDots / r.k : mapDots;
}

bool ScrollMapView(gfx::Bitmap& view, TolvaMap& map, MapLayerStore& layers, const MapViewState& s, int dx, int dy,
                   const NpcNameTable* names)
{
    const int w = view.width(), h = view.height();
    // At a whole-number zoom n every part of the compose (fills, layers, grid, sprites, boxes
    // and names, the selected frame) lies where the scroll puts it, n view dots a map dot, so
    // a strip of the view that starts on a whole map dot is the compose of a view of the
    // strip's size scrolled to the strip. At 1/k the same holds for the layers while the
    // view shows k map dots a view dot all along the axis (the map's end not in the view) and
    // the step is whole view dots; there the entities' boxes, names and sprites, drawn from
    // rounded places, are left to the whole compose. NPCs drawn by mod code are not known to.
    const DotRatio r = dotRatio(s.zoom);
    if (view.isNull() || (!r.n && !r.k) || (dx != 0 && dy != 0) || (npcPreview().codeLoaded() && s.entitySprites))
        return false;
    if (dx == 0 && dy == 0)
        return true;
    if (r.k) {
        const int step = dx != 0 ? dx : dy;
        const int length = dx != 0 ? w : h;
        const int mapLength = dx != 0 ? layers.widthInDots() : layers.heightInDots();
        const int after = dx != 0 ? s.scrollX : s.scrollY, before = after - step;
        if (step % r.k != 0 || int64_t(length) * r.k > int64_t(mapLength) - std::max(after, before)
            || std::min(after, before) < 0
            || ((s.entities || s.entityText || s.entitySprites) && !map.entities.empty()))
            return false;
    }
    const int vx = ScrollMapViewShift(s.zoom, dx), vy = ScrollMapViewShift(s.zoom, dy);
    if (std::abs(vx) >= w || std::abs(vy) >= h)
        return false;
    // The dots still shown move first.
    view.detach();
    const qsizetype stride = view.pixels32().stride;
    uint32_t* const top = view.row32(0);
    if (vy > 0)
        std::memmove(top, top + qsizetype(vy) * stride, size_t(stride) * size_t(h - vy) * 4);
    else if (vy < 0)
        std::memmove(top - qsizetype(vy) * stride, top, size_t(stride) * size_t(h + vy) * 4);
    else
        for (int y = 0; y < h; ++y) {
            uint32_t* row = top + qsizetype(y) * stride;
            if (vx > 0)
                std::memmove(row, row + vx, size_t(w - vx) * 4);
            else
                std::memmove(row - vx, row, size_t(w + vx) * 4);
        }
    // Then the uncovered strip is composed in place, from the start of the map dot it
    // begins in (the dots of that dot already moved are composed again, the same).
    const int n = r.n ? r.n : 1;
    auto from = [n](int first) { return first / n * n; };
    const gfx::Rect uncovered = vy > 0   ? gfx::Rect{0, from(h - vy), w, h - from(h - vy)}
                                : vy < 0 ? gfx::Rect{0, 0, w, -vy}
                                : vx > 0 ? gfx::Rect{from(w - vx), 0, w - from(w - vx), h}
                                         : gfx::Rect{0, 0, -vx, h};
    gfx::Bitmap strip = view.area(uncovered);
    MapViewState at = s;
    at.scrollX += r.n ? uncovered.x / r.n : uncovered.x * r.k;
    at.scrollY += r.n ? uncovered.y / r.n : uncovered.y * r.k;
    // The blocks kept follow the whole view, not the strip.
    AxisMapping xs, ys;
    viewMappings(w, h, layers, s, xs, ys);
    layers.followView(xs, ys);
    layers.holdFollow(true);
    RenderMapView(strip, map, layers, at, names, nullptr);
    layers.holdFollow(false);
    return true;
}

void RenderPreviewBackdrop(gfx::Bitmap& out, gfx::Rect region, int viewW, int viewH, MapLayerStore& layers,
                           const MapViewState& s, bool blackBackground)
{
    if (out.isNull() || !(s.zoom > 0))
        return;
    const double z = s.zoom;
    const int mapW = layers.widthInDots(), mapH = layers.heightInDots();
    const ViewExtent ext = visibleExtent(viewW, viewH, mapW, mapH, s);
    auto fill = [&](gfx::Rect r, gfx::Color c) { gfx::fillRect(out, {r.x - region.x, r.y - region.y, r.w, r.h}, c); };
    using gfx::Rect;
    fill(region, kOutsideColour);
    const int edgeR = std::max(0, cut(ext.w * z + 1)), edgeB = std::max(0, cut(ext.h * z + 1));
    const int innerR = std::max(0, cut(ext.w * z)), innerB = std::max(0, cut(ext.h * z));
    if (innerR > 0 && innerB > 0) {
        fill(Rect::fromEdges(innerR, 0, edgeR, edgeB), kEdgeColour);
        fill(Rect::fromEdges(0, innerB, innerR, edgeB), kEdgeColour);
    } else {
        fill(Rect::fromEdges(0, 0, edgeR, edgeB), kEdgeColour);
    }
    if (ext.w <= 0 || ext.h <= 0)
        return;
    // The full compose's mapping, from the region's first dot on.
    auto slice = [](const AxisMapping& all, int from, int count) {
        AxisMapping part;
        if (from < 0 || from >= int(all.src.size()))
            return part;
        const int end = int(std::min<int64_t>(int64_t(from) + count, int64_t(all.src.size())));
        part.src.assign(all.src.begin() + from, all.src.begin() + end);
        return part;
    };
    const AxisMapping xs = slice(AxisMapping::make(s.scrollX, ext.w, innerR, viewW, mapW), region.x, region.w);
    const AxisMapping ys = slice(AxisMapping::make(s.scrollY, ext.h, innerB, viewH, mapH), region.y, region.h);
    if (xs.src.empty() || ys.src.empty())
        return;
    for (int n : {int(LAYER_BACKGROUND), int(LAYER_BACK_TILES), int(LAYER_FRONT_TILES)})
        if (n != LAYER_BACKGROUND || !blackBackground)
            layers.compose(n, out, xs, ys, LayerBlend::Keyed, 255);
}

MapViewWidget::MapViewWidget(TolvaMapEditDlg* editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("id1199"));
    setAccessibleName(QStringLiteral("Map"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double MapViewWidget::dotsPerLogicalDot() const
{
    const double ratio = devicePixelRatioF();
    return ratio > 0 ? ratio : 1.0;
}

namespace {
// The screen dots a length of logical dots covers.
int screenDots(int logical, double ratio)
{
    return std::max(1, int(std::ceil(logical * ratio - 1e-9)));
}
} // namespace

void MapViewWidget::updateDots(const QRect& r)
{
    const double ratio = dotsPerLogicalDot();
    if (ratio == 1) {
        update(r);
        return;
    }
    const int left = int(std::floor(r.left() / ratio)), top = int(std::floor(r.top() / ratio));
    const int right = int(std::ceil((r.right() + 1) / ratio)), bottom = int(std::ceil((r.bottom() + 1) / ratio));
    update(QRect(left, top, right - left, bottom - top));
}

gfx::Bitmap& MapViewWidget::pictureForCompose()
{
    const double ratio = dotsPerLogicalDot();
    const int w = screenDots(width(), ratio), h = screenDots(height(), ratio);
    if (m_picture.width() != w || m_picture.height() != h)
        m_picture = gfx::Bitmap(w, h, 32);
    m_composeOnly = true;
    return m_picture;
}

bool MapViewWidget::scrollPicture(TolvaMap& map, MapLayerStore& layers, const MapViewState& s, int dx, int dy,
                                  const NpcNameTable* names)
{
    // The window moves by whole logical dots: on a screen of more dots per logical dot the
    // whole view is composed again.
    if (!m_composeOnly || dotsPerLogicalDot() != 1 || m_picture.width() != width() || m_picture.height() != height()
        || !ScrollMapView(m_picture, map, layers, s, dx, dy, names))
        return false;
    // The window's own dots move with the view (where the window system cannot move them,
    // the whole view is painted again); the uncovered strip is painted from the picture.
    scroll(-ScrollMapViewShift(s.zoom, dx), -ScrollMapViewShift(s.zoom, dy));
    return true;
}

void MapViewWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const double ratio = dotsPerLogicalDot();
    // The picture holds the screen's own dots: laid on them one to one.
    if (ratio != 1) {
        painter.scale(1 / ratio, 1 / ratio);
        painter.drawImage(0, 0, m_picture.displayImage());
        return;
    }
    // Only the dots to paint are made opaque and drawn: after a scroll that is the strip it
    // uncovered, not the whole view. Where the painter writes into a picture of the window's
    // own dots (the window's buffer), they are made opaque on their way there, in one pass.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform toDevice = painter.deviceTransform();
    if (device && device->devType() == QInternal::Image && toDevice.type() <= QTransform::TxTranslate) {
        auto* target = static_cast<QImage*>(device);
        const QPoint offset(qRound(toDevice.dx()), qRound(toDevice.dy()));
        if ((target->format() == QImage::Format_RGB32 || target->format() == QImage::Format_ARGB32_Premultiplied)
            && target->devicePixelRatio() == 1 && QPointF(offset) == QPointF(toDevice.dx(), toDevice.dy())) {
            const gfx::Bitmap::Pixels32 from = m_picture.pixels32();
            for (const QRect& area : event->region()) {
                const QRect r = area & QRect(0, 0, m_picture.width(), m_picture.height())
                                & target->rect().translated(-offset);
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    const uint32_t* s = from.bits + qsizetype(y) * from.stride + r.left();
                    auto* d = reinterpret_cast<uint32_t*>(target->scanLine(y + offset.y())) + r.left() + offset.x();
                    for (int x = 0; x < r.width(); ++x)
                        d[x] = s[x] | 0xFF000000u;
                }
            }
            return;
        }
    }
    for (const QRect& r : event->region()) {
        const QImage dots = m_picture.displayImage({r.x(), r.y(), r.width(), r.height()});
        if (!dots.isNull())
            painter.drawImage(r.topLeft(), dots);
    }
}

void MapViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_editor->OnLButtonDblClk(event->position().toPoint());
    else
        QWidget::mouseDoubleClickEvent(event);
}

void MapViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_editor)
        m_editor->OnMouseMove(event->buttons(), event->position().toPoint());
}

void MapViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (!m_editor)
        return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        m_editor->OnLButtonDown(event->buttons(), p);
    else if (event->button() == Qt::RightButton)
        m_editor->OnRButtonDown(event->buttons(), p);
}

void MapViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_editor)
        return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        m_editor->OnLButtonUp(event->buttons(), p);
    else if (event->button() == Qt::RightButton)
        m_editor->OnRButtonUp(event->buttons(), p);
}

void MapViewWidget::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    if (angle.isNull() || !m_editor) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    // Touchpads send small steps: one notch is 120, summed on each axis apart so that a
    // diagonal swipe scrolls both ways.
    auto notches = [](int& rest, int delta, auto step) {
        rest += delta;
        while (rest >= 120 || rest <= -120) {
            const int notch = rest > 0 ? 120 : -120;
            rest -= notch;
            step(notch);
        }
    };
    notches(m_wheelRest, angle.y(), [&](int notch) { m_editor->OnMouseWheel(notch, event->modifiers(), p); });
    // A sideways wheel (a touchpad's two fingers, a tilt wheel's buttons) scrolls as Shift
    // with the wheel does; where the wheel zooms, it does nothing.
    if (!g_Options.wheelZooms)
        notches(m_wheelRestX, angle.x(), [&](int notch) { m_editor->OnMouseWheel(notch, Qt::ShiftModifier, p); });
    event->accept();
}

} // namespace tolva::mapedit
