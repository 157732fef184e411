#include "mapedit/MapView.h"

#include "mapedit/NpcPreview.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/NpcNameTable.h"
#include "model/TolvaMap.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

using namespace tolva;

namespace mapedit {

namespace {
constexpr int T = TolvaMap::kTileSize;

int cut(double v) { return int(v); }

bool outside(const gfx::Rect& r, const gfx::Bitmap& view)
{
    return r.right() <= 0 || r.bottom() <= 0 || r.x >= view.width() || r.y >= view.height() || r.isEmpty();
}

// Grid: a one-dot frame around every cell. Cells whose frame cannot reach the view draw
// nothing, so only those that can are framed.
void drawGrid(gfx::Bitmap& view, const TolvaMap& map, const MapViewState& s)
{
    const double z = s.zoom;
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

void drawEntityBoxes(gfx::Bitmap& view, const TolvaMap& map, const MapViewState& s, const NpcNameTable* names,
                     const gfx::Font& font, int index)
{
    const MapEntity& e = map.entities[size_t(index)];
    const double z = s.zoom;
    const int cx = cut((e.x * T - s.scrollX + 8) * z), cy = cut((e.y * T - s.scrollY + 8) * z);
    gfx::Rect box = gfx::Rect::fromEdges(cut(cx - 8 * z), cut(cy - 8 * z), cut(cx + 8 * z), cut(cy + 8 * z));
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
} // namespace

ViewExtent visibleExtent(int viewW, int viewH, int mapW, int mapH, const MapViewState& s)
{
    if (!(s.zoom > 0))
        return {};
    ViewExtent e;
    e.w = std::min<int64_t>(int64_t(viewW / s.zoom), mapW);
    e.h = std::min<int64_t>(int64_t(viewH / s.zoom), mapH);
    if (mapW < e.w + s.scrollX)
        e.w = mapW - s.scrollX;
    if (mapH < e.h + s.scrollY)
        e.h = mapH - s.scrollY;
    return e;
}

void RenderMapView(gfx::Bitmap& view, TolvaMap& map, MapLayerStore& layers, const MapViewState& s,
                   const NpcNameTable* names, TolvaMapEditDlg* editor)
{
    if (view.isNull() || !(s.zoom > 0))
        return;
    const double z = s.zoom;
    const int mapW = layers.widthInDots(), mapH = layers.heightInDots();
    const ViewExtent ext = visibleExtent(view.width(), view.height(), mapW, mapH, s);

    gfx::fillRect(view, view.rect(), kOutsideColour);
    if (ext.w >= 0 && ext.h >= 0) {
        gfx::fillRect(view, gfx::Rect::fromEdges(0, 0, cut(ext.w * z + 1), cut(ext.h * z + 1)), kEdgeColour);
        gfx::fillRect(view, gfx::Rect::fromEdges(0, 0, cut(ext.w * z), cut(ext.h * z)), kOutsideColour);
    }

    if (ext.w > 0 && ext.h > 0) {
        const AxisMapping xs = AxisMapping::make(s.scrollX, ext.w, cut(ext.w * z), view.width(), mapW);
        const AxisMapping ys = AxisMapping::make(s.scrollY, ext.h, cut(ext.h * z), view.height(), mapH);
        // The blended overlays need a tile-type icon sheet with alpha; without one the tile
        // types are keyed on black and the zone layer is not shown.
        const bool iconsHaveAlpha = g_TileTypeIcons.GetBPP() == 32;
        const LayerBlend blendMode = g_Options.colorDepth == 32 ? LayerBlend::PerPixelAlpha : LayerBlend::Flat;
        const bool shown[LAYER_COUNT] = {s.background, s.backTiles, s.frontTiles, s.tileTypes, false};
        for (int n = 0; n < LAYER_COUNT; ++n) {
            if (((n == LAYER_TILE_TYPES && s.tileTypes) || (n == LAYER_ZONES && s.editZones)) && iconsHaveAlpha)
                layers.compose(n, view, xs, ys, blendMode, g_Options.tileTypeOpacity);
            else if (shown[n])
                layers.compose(n, view, xs, ys, LayerBlend::Keyed, 255);
        }
    }

    if (s.grid && z >= 1)
        drawGrid(view, map, s);

    NpcPreview& preview = npcPreview();
    const int count = int(map.entities.size());
    if (s.entitySprites && !preview.codeLoaded()) {
        gfx::Bitmap scratch(512, 512, 32);
        for (int i = 0; i < count; ++i)
            drawEntitySprite(view, scratch, map, s, i);
    }

    if ((s.entities || s.entityText) && count > 0) {
        const gfx::Font font = gfx::Font::fromPointTenths("Arial Narrow", cut(40 * z));
        for (int i = 0; i < count; ++i)
            drawEntityBoxes(view, map, s, names, font, i);
        if (s.selectedEntity >= 0 && s.selectedEntity < count) {
            const MapEntity& e = map.entities[size_t(s.selectedEntity)];
            const double left = e.x * z * 16 - s.scrollX * z, top = e.y * z * 16 - s.scrollY * z;
            gfx::frameRect(view, gfx::Rect::fromEdges(cut(left), cut(top), cut(left + 16 * z), cut(top + 16 * z)),
                           kSelectedColour);
        }
    }

    if (preview.codeLoaded() && s.entitySprites && editor) {
        preview.setView(cut(8 * z), cut(8 * z), s.scrollX * 512, s.scrollY * 512, cut(z));
        gfx::Bitmap& scratch = editor->npcScratch();
        for (int i = 0; i < count; ++i)
            preview.drawNpc(i, *editor, scratch, view);
    }
}

MapViewWidget::MapViewWidget(TolvaMapEditDlg* editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("id1199"));
    setAccessibleName(QString());
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

gfx::Bitmap& MapViewWidget::pictureForCompose()
{
    const int w = std::max(1, width()), h = std::max(1, height());
    if (m_picture.width() != w || m_picture.height() != h)
        m_picture = gfx::Bitmap(w, h, 32);
    return m_picture;
}

void MapViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(0, 0, m_picture.displayImage());
}

void MapViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_editor)
        m_editor->OnViewMouseMove(event->position().toPoint());
}

void MapViewWidget::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (dy == 0 || !m_editor) {
        event->ignore();
        return;
    }
    // Touchpads send small steps: one notch is 120.
    m_wheelRest += dy;
    while (m_wheelRest >= 120 || m_wheelRest <= -120) {
        const int notch = m_wheelRest > 0 ? 120 : -120;
        m_wheelRest -= notch;
        m_editor->OnMouseWheel(notch, event->modifiers(), event->position().toPoint());
    }
    event->accept();
}

} // namespace mapedit
