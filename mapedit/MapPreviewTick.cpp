#include "mapedit/MapPreviewTick.h"

#include "mapedit/NpcPreview.h"
#include "model/TileTypeTable.h"
#include "model/TolvaMap.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

using namespace tolva;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {
// One flag for the whole program: hosted code may run a nested event loop inside a tick.
bool s_tickRunning = false;

constexpr int kSlots = 640;   // the host's NPC slots and redraw list
constexpr int kUnitsPerTile = 8192;

struct TickScope {
    TickScope() { s_tickRunning = true; }
    ~TickScope() { s_tickRunning = false; }
};
} // namespace

MapPreviewTick::MapPreviewTick(MapPreviewContext& context) : m_context(context) {}

MapPreviewTick::~MapPreviewTick() { KillPreviewTimer(); }

bool MapPreviewTick::previewTickRunning() { return s_tickRunning; }

void MapPreviewTick::SendMapToPreview()
{
    NpcPreview& preview = npcPreview();
    preview.resetTileAttributes(m_context.map().width, m_context.map().height);
    preview.killAllNpcs();
    // The grid the host made may be smaller than the map (a size it refused).
    const std::span<uint16_t> grid = preview.tileAttributes();
    const int columns = m_context.map().tileset.Columns();
    const size_t cells = std::min(grid.size(), m_context.map().tileLayer.size());
    for (size_t i = 0; i < cells; ++i)
        grid[i] = m_context.map().tileset.Attribute(TolvaTileset::IndexFromStored(m_context.map().tileLayer[i], columns));
    for (int j = 0; j < int(m_context.map().entities.size()) && j < kSlots; ++j)
        SyncNpcOfEntity(j);
}

void MapPreviewTick::SyncNpcOfEntity(int index)
{
    NpcPreview& preview = npcPreview();
    if (!preview.codeLoaded() || index < 0 || size_t(index) >= m_context.map().entities.size())
        return;
    const MapEntity& e = m_context.map().entities[size_t(index)];
    preview.setNpc(index, e.type, e.x * kUnitsPerTile, e.y * kUnitsPerTile, 0, 0, int(e.flags & 0x1000), e.flagId,
                   e.event);
}

void MapPreviewTick::StartPreviewTimer()
{
    if (!m_PreviewTimer) {
        m_PreviewTimer = new QTimer(this);
        m_PreviewTimer->setInterval(kPreviewPeriodMs);
        m_PreviewTimer->setTimerType(Qt::PreciseTimer);
        connect(m_PreviewTimer, &QTimer::timeout, this, [this] { OnTimer(kPreviewTimerId); });
    }
    m_PreviewTimer->start();
}

void MapPreviewTick::KillPreviewTimer()
{
    if (m_PreviewTimer)
        m_PreviewTimer->stop();
}

bool MapPreviewTick::previewTimerActive() const { return m_PreviewTimer && m_PreviewTimer->isActive(); }

void MapPreviewTick::OnTimer(int id)
{
    // 1. Unticking "Entity Sprites" freezes the preview; the timer keeps running.
    if (id != kPreviewTimerId || !m_context.previewShown())
        return;
    // 2. A tick inside a tick is dropped.
    if (s_tickRunning)
        return;
    NpcPreview& preview = npcPreview();
    // 3.
    if (!preview.codeLoaded()) {
        KillPreviewTimer();
        return;
    }
    // 4. The host sees at most its 640 slots; entities beyond them have no NPC.
    TickScope scope;
    QPointer<MapPreviewTick> alive(this);
    const int count = std::min<int>(int(m_context.map().entities.size()), kSlots);
    preview.setRedrawCount(0);
    preview.tickNpcs(count);
    // Hosted code may have run a nested event loop, in which this editor could have gone.
    if (!alive)
        return;
    // 5.
    if (preview.redrawCount() != 0) {
        // 6. The view's geometry, read once: a zoom changed meanwhile counts from the next tick.
        // In the picture's dots: the host draws at the screen's own resolution, at whole
        // magnifications only; between them (zoom 1 on 1.5 screen dots per logical dot) at
        // the next one, its rectangles brought back to the picture's dots.
        const double zoom = m_context.screenZoom();
        const QSize picture = m_context.pictureSize();
        const int viewW = picture.width(), viewH = picture.height();
        const int magnification = HostMagnification(zoom);
        const int origin = magnification >= 1 ? 8 * magnification : int(zoom * 8);
        const int sx = m_context.hostScroll().x(), sy = m_context.hostScroll().y();
        preview.setView(origin, origin, sx, sy, magnification);
        const double back = magnification >= 1 ? zoom / magnification : 1.0;
        auto onPicture = [back](const gfx::Rect& r) {
            if (back == 1)
                return r;
            auto at = [back](int v, bool up) {
                const double d = v * back;
                return int(std::clamp(up ? std::ceil(d - 1e-9) : std::floor(d + 1e-9), -2e9, 2e9));
            };
            return gfx::Rect::fromEdges(at(r.x, false), at(r.y, false), at(r.right(), true), at(r.bottom(), true));
        };
        // 7. The box around the visible NPCs that are drawn again.
        int64_t left = INT_MAX, top = INT_MAX, right = -2147483647, bottom = -2147483647;
        auto visible = [&](const gfx::Rect& r) { return r.right() >= 0 && r.bottom() >= 0 && r.x < viewW && r.y < viewH; };
        auto grow = [&](const gfx::Rect& r) {
            left = std::min<int64_t>(left, r.x);
            top = std::min<int64_t>(top, r.y);
            right = std::max<int64_t>(right, r.right());
            bottom = std::max<int64_t>(bottom, r.bottom());
        };
        m_previewIndices.clear();
        for (int k = 0; k < count; ++k) {
            gfx::Rect a, r;
            preview.getNpcScreenRects(k, 0, 0, a, r);
            r = onPicture(r);
            if (visible(r)) {
                grow(r);
                m_previewIndices.push_back(k);
            }
        }
        // Where a changed NPC stood before the tick is painted over too, or a sprite that
        // crossed a tile line would leave a strip of itself behind.
        if (!m_previewIndices.empty()) {
            int index = 0, oldX = 0, oldY = 0;
            for (int n = 0; preview.redrawEntry(n, index, oldX, oldY); ++n) {
                gfx::Rect before, now;
                preview.getNpcScreenRects(index, oldX, oldY, before, now);
                before = onPicture(before);
                if (visible(before))
                    grow(before);
            }
        }
        // Below zoom 1 the sprites have no size: nothing to draw.
        if (!m_previewIndices.empty() && magnification >= 1) {
            // 8. Out to the tiles on screen, then within the view.
            const double g = 16 * zoom;
            left = int64_t(std::floor(double(left) / g) * g);
            top = int64_t(std::floor(double(top) / g) * g);
            right = int64_t(std::ceil(double(right) / g) * g);
            bottom = int64_t(std::ceil(double(bottom) / g) * g);
            left = std::max<int64_t>(left, 0);
            top = std::max<int64_t>(top, 0);
            right = std::min<int64_t>(right, viewW);
            bottom = std::min<int64_t>(bottom, viewH);
            if (left < right && top < bottom)
                drawPreviewArea(gfx::Rect::fromEdges(int(left), int(top), int(right), int(bottom)), zoom, sx, sy,
                                count);
        }
    }
    // 13.
    preview.advanceTick();
}

void MapPreviewTick::drawPreviewArea(const gfx::Rect& box, double zoom, int sx, int sy, int count)
{
    NpcPreview& preview = npcPreview();
    // 10, 11. Black or the map's background, and the tiles behind the NPCs.
    gfx::Bitmap area(box.w, box.h, 32);
    if (area.isNull())
        return;
    const int scrollType = m_context.map().info.scrollType;
    const MapViewState state = m_context.composeState();
    const QSize picture = m_context.pictureSize();
    const int viewWidth = picture.width(), viewHeight = picture.height();
    RenderPreviewBackdrop(area, box, viewWidth, viewHeight, m_context.layers(), state,
                          scrollType == 3 || scrollType == 4 || scrollType == 8);
    // The boxes and names of the entities in the box, as the compose draws them under the
    // NPCs: painted over, they would be gone from the view until the next compose.
    RenderEntityBoxes(area, box, viewWidth, viewHeight, m_context.map(), state, m_context.npcNames());
    // 9, 12. The NPCs, drawn into a picture whose top-left is the box's, then the box onto
    // the view keyed on (1, 0, 0), so that black stays.
    std::vector<int> drawn;
    for (int k : m_previewIndices)
        if (k < count)
            drawn.push_back(k);
    m_context.drawNpcs(preview, area, QPoint(box.x, box.y), zoom, sx, sy, drawn);
    m_context.putOnView(area, box);
}

} // namespace tolva::mapedit
