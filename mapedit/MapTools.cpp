// The mouse side of the map editor: painting, fills, rectangle fills, tile replacement, zone
// painting and the right-button brush, and the undo and redo commands.
#include "mapedit/MapTabManager.h"
#include "mapedit/NpcPreview.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "mapedit/TolvaMapToolPanel.h"
#include "mapedit/TolvaMapZoneInfo.h"
#include "platform/text.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <cmath>

using namespace tolva;
using namespace mapedit;
using namespace tolva::widgets;

namespace {
constexpr int T = TolvaMap::kTileSize;

int posMod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

bool inside(const TolvaMap& map, int x, int y) { return x >= 0 && y >= 0 && x < map.width && y < map.height; }

bool layersMatch(const TolvaMap& map)
{
    const size_t cells = size_t(std::max(map.width, 0)) * size_t(std::max(map.height, 0));
    return cells > 0 && map.tileLayer.size() == cells && map.zoneLayer.size() == cells;
}
} // namespace

// ---- Helpers -----------------------------------------------------------------------------

QCursor TolvaMapEditDlg::ToolCursor(int resourceId)
{
    // Hot spots: the pencil's tip, the drop under the bucket, the centre of the cross-hairs.
    struct Spot {
        int id, x, y;
    };
    static const Spot spots[] = {{146, 1, 30}, {147, 3, 28}, {148, 15, 15}, {149, 15, 15}};
    const QPixmap picture(QStringLiteral(":/CURSOR/%1").arg(resourceId));
    if (picture.isNull())
        return QCursor(Qt::CrossCursor);
    for (const Spot& s : spots)
        if (s.id == resourceId)
            return QCursor(picture, s.x, s.y);
    return QCursor(picture);
}

QPoint TolvaMapEditDlg::TileAt(QPoint p) const
{
    const double x = p.x() / 16.0 / m_Zoom + m_ScrollX / 16.0;
    const double y = p.y() / 16.0 / m_Zoom + m_ScrollY / 16.0;
    return {int(std::trunc(x)), int(std::trunc(y))};
}

bool TolvaMapEditDlg::PointCounts(QPoint p) const
{
    const QPoint t = TileAt(p);
    return m_View->rect().contains(p) && t.x() >= 0 && t.y() >= 0 && t.x() < m_Map.width && t.y() < m_Map.height;
}

TolvaMapEditDlg::TileSelection TolvaMapEditDlg::selection() const
{
    TileSelection sel;
    sel.cols = m_Map.tileset.Columns();
    if (m_TilesetPicker) {
        sel.first = m_TilesetPicker->firstTile();
        sel.w = m_TilesetPicker->SelectionWidth();
        sel.h = m_TilesetPicker->SelectionHeight();
    }
    return sel;
}

int TolvaMapEditDlg::patternTile(const TileSelection& sel, int dx, int dy)
{
    const int index = sel.first + posMod(dx, sel.w) + posMod(dy, sel.h) * sel.cols;
    return TolvaTileset::StoredFromIndex(index, sel.cols);
}

void TolvaMapEditDlg::redrawCells(const std::vector<uint32_t>& cells)
{
    const int w = m_Map.width;
    if (w <= 0)
        return;
    for (uint32_t c : cells)
        m_Layers.redrawCell(int(c % uint32_t(w)), int(c / uint32_t(w)));
    Redraw(false);
}

void TolvaMapEditDlg::setEditorTitle(const QString& title)
{
    QWidget* target = m_pTabManager ? static_cast<QWidget*>(m_pTabManager) : this;
    if (target->windowTitle() != title)
        target->setWindowTitle(title);
}

// ---- Mouse handlers -----------------------------------------------------------------------

void TolvaMapEditDlg::OnMouseMove(Qt::MouseButtons buttons, QPoint p)
{
    if (!m_Loaded)
        return;
    if (buttons & Qt::RightButton) {
        m_InMouseMove = true;
        OnRButtonDown(buttons, p);
        m_InMouseMove = false;
    }
    if (buttons & Qt::LeftButton) {
        m_InMouseMove = true;
        OnLButtonDown(buttons, p);
        m_InMouseMove = false;
    }
    if (m_BrushActive && m_TilesetPicker && m_TilesetPicker->clickCount() != m_BrushStamp)
        m_BrushActive = false;

    m_HoverX = int(std::floor((p.x() / m_Zoom + m_ScrollX) / T));
    m_HoverY = int(std::floor((p.y() / m_Zoom + m_ScrollY) / T));
    // The point hosted NPCs follow is the mouse, in map pixels.
    NpcPreview& preview = npcPreview();
    if (preview.codeLoaded())
        preview.setFocusPosition(int(p.x() / m_Zoom + m_ScrollX), int(p.y() / m_Zoom + m_ScrollY));
    const bool counts = m_View->rect().contains(p) && m_HoverX < m_Map.width && m_HoverY < m_Map.height;
    const QString base = WindowTitle();
    if (counts) {
        // The map takes the keyboard back from its own panels and picker, for the shortcuts.
        if (QWidget* focus = QApplication::focusWidget()) {
            for (QWidget* panel : {static_cast<QWidget*>(m_TilesetPicker), static_cast<QWidget*>(m_ToolPanel),
                                   static_cast<QWidget*>(m_EntityPanel)})
                if (panel && (focus == panel || panel->isAncestorOf(focus))) {
                    setFocus();
                    break;
                }
        }
        setEditorTitle(base + QStringLiteral(" (%1, %2)").arg(m_HoverX).arg(m_HoverY));
        if (editMode() == EditMode::Map && m_ToolPanel)
            m_View->setCursor(ToolCursor(146 + int(m_ToolPanel->CheckedTool())));
        else
            m_View->setCursor(Qt::ArrowCursor);
    } else {
        setEditorTitle(base);
        m_View->setCursor(Qt::ArrowCursor);
    }
    drawHoverFrame();
}

void TolvaMapEditDlg::OnLButtonDown(Qt::MouseButtons buttons, QPoint p)
{
    // A click that opened the map, or one before the mouse has moved over it with no button
    // held, paints nothing (the view's guard holds such clicks back).
    if (!m_OpeningClick->armed())
        return;
    if (m_TilesetPicker)
        m_TilesetPicker->setEnabled(false);
    const QPoint tile = TileAt(p);
    if (!m_InMouseMove) {
        m_AnchorX = tile.x();
        m_AnchorY = tile.y();
        m_PressTaken = true;
        m_PressPushed = false;
        OnMouseMove(buttons, p);
        return;
    }
    const bool firstStep = !m_LeftDragging;
    m_LeftDragging = true;
    if (!PointCounts(p))
        return;
    switch (editMode()) {
    case EditMode::Map:
        if (m_ToolPanel && m_ToolPanel->CheckedTool() == Tool::Draw) {
            // One step per press, however long the drag; also when it entered the map late.
            if (!m_PressPushed) {
                PushUndo(true, "Draw Tiles");
                m_PressPushed = true;
            }
            PaintBrush(tile.x(), tile.y());
        }
        break;
    case EditMode::Zones:
        if (!m_PressPushed) {
            PushUndo(true, "Set NetGroup Type");
            m_PressPushed = true;
        }
        PaintZone(tile.x(), tile.y());
        break;
    case EditMode::Entities:
        EntityDragStep(tile.x(), tile.y(), firstStep);
        break;
    }
}

void TolvaMapEditDlg::OnLButtonUp(Qt::MouseButtons, QPoint p)
{
    if (m_TilesetPicker)
        m_TilesetPicker->setEnabled(true);
    m_LeftDragging = false;
    m_EntityGrabbed = false;
    // A release whose press was not taken (the map opened under it) does nothing either.
    const bool taken = m_PressTaken;
    m_PressTaken = m_PressPushed = false;
    if (taken && (editMode() == EditMode::Entities || editMode() == EditMode::Zones)) {
        // Ends a grab; a release without a move picks the entity under the point, in Edit
        // Zones as in Edit Entities.
        EntityButtonUp(p, PointCounts(p));
        m_AnchorX = m_AnchorY = -1;
        return;
    }
    if (!taken || !PointCounts(p))
        return;
    const QPoint tile = TileAt(p);
    if (editMode() == EditMode::Map && m_ToolPanel) {
        const int target = m_Map.getTile(tile.x(), tile.y());
        switch (m_ToolPanel->CheckedTool()) {
        case Tool::Fill: {
            m_AnchorX = m_AnchorY = -1;
            const TileSelection sel = selection();
            if (sel.cols <= 0 || target == TolvaTileset::StoredFromIndex(sel.first, sel.cols))
                break;
            PushUndo(true, "Fill Tiles");
            FloodFill(tile.x(), tile.y(), target, 0, 0);
            break;
        }
        case Tool::Rectangle:
            PushUndo(true, "Block Fill Tiles");
            BlockFill(tile.x(), tile.y(), m_AnchorX, m_AnchorY);
            break;
        case Tool::Replace:
            PushUndo(true, "Replace Tiles");
            ReplaceTiles(tile.x(), tile.y(), target);
            break;
        case Tool::Draw: break;
        }
    }
    m_AnchorX = m_AnchorY = -1;
}

void TolvaMapEditDlg::OnRButtonDown(Qt::MouseButtons buttons, QPoint p)
{
    if (!m_OpeningClick->armed())
        return;
    if (m_TilesetPicker)
        m_TilesetPicker->setEnabled(false);
    if (!PointCounts(p))
        return;
    const QPoint tile = TileAt(p);
    switch (editMode()) {
    case EditMode::Entities: break;   // the context menu comes on release
    case EditMode::Zones:
        if (m_ZonePanel)
            m_ZonePanel->SelectZone(m_Map.getZone(tile.x(), tile.y()));
        break;
    case EditMode::Map:
        if (m_InMouseMove) {
            m_RightDragging = true;
        } else {
            m_BrushAnchorX = tile.x();
            m_BrushAnchorY = tile.y();
            OnMouseMove(buttons, p);
        }
        break;
    }
}

void TolvaMapEditDlg::OnRButtonUp(Qt::MouseButtons buttons, QPoint p)
{
    if (m_TilesetPicker)
        m_TilesetPicker->setEnabled(true);
    if (editMode() == EditMode::Map) {
        m_RightDragging = false;
        const QPoint tile = TileAt(p);
        const int w = tile.x() - m_BrushAnchorX + 1, h = tile.y() - m_BrushAnchorY + 1;
        // Only a drag that this press began on the map and that ends on it takes a brush,
        // however many cells it spans.
        if (m_View->rect().contains(p) && m_BrushAnchorX >= 0 && m_BrushAnchorY >= 0 && inside(m_Map, tile.x(), tile.y()) &&
            w > 0 && h > 0) {
            m_BrushStamp = m_TilesetPicker ? m_TilesetPicker->clickCount() : 0;
            m_BrushActive = true;
            m_BrushWidth = w;
            m_BrushHeight = h;
            m_Brush.assign(size_t(w) * size_t(h), 0);
            for (int i = 0; i < w * h; ++i)
                m_Brush[size_t(i)] = uint16_t(m_Map.getTile(m_BrushAnchorX + i % w, m_BrushAnchorY + i / w));
        }
        m_BrushAnchorX = m_BrushAnchorY = -1;
    }
    OnMouseMove(buttons, p);
}

// ---- Tool operations ----------------------------------------------------------------------

void TolvaMapEditDlg::PaintBrush(int x, int y)
{
    if (!layersMatch(m_Map))
        return;
    if (m_BrushActive && m_TilesetPicker && m_TilesetPicker->clickCount() != m_BrushStamp)
        m_BrushActive = false;
    std::vector<uint32_t>& changed = m_changedCells;
    changed.clear();
    const int W = m_Map.width;
    auto put = [&](int cx, int cy, uint16_t stored) {
        // Cells beyond the map's edges are left out rather than wrapped onto other rows.
        if (!inside(m_Map, cx, cy))
            return;
        const size_t i = size_t(cy) * size_t(W) + size_t(cx);
        if (m_Map.tileLayer[i] != stored) {
            m_Map.tileLayer[i] = stored;
            changed.push_back(uint32_t(i));
        }
    };
    if (m_BrushActive) {
        const int w = m_BrushWidth, h = m_BrushHeight;
        for (int i = 0; i < w * h && size_t(i) < m_Brush.size(); ++i)
            put(x + i % w, y + i / w, m_Brush[size_t(i)]);
    } else {
        const TileSelection sel = selection();
        if (sel.cols <= 0)
            return;
        for (int dy = 0; dy < sel.h; ++dy)
            for (int dx = 0; dx < sel.w; ++dx)
                put(x + dx, y + dy, uint16_t(TolvaTileset::StoredFromIndex(sel.first + dx + dy * sel.cols, sel.cols)));
    }
    if (changed.empty())
        return;
    redrawCells(changed);
    MarkModifiedByStep();
}

void TolvaMapEditDlg::PaintZone(int x, int y)
{
    const int v = m_ZonePanel ? m_ZonePanel->GetSelectedZone() : -1;
    if (v < 0 || !layersMatch(m_Map) || !inside(m_Map, x, y))
        return;
    const int W = m_Map.width, H = m_Map.height;
    std::vector<uint16_t>& zones = m_Map.zoneLayer;
    const size_t start = size_t(y) * size_t(W) + size_t(x);
    // The zone painting step copies the tile layer only: undoing it leaves the zones as
    // painted, so the saved state is not reached again through it.
    if (!m_ZonePanel->IsFillMode()) {
        zones[start] = uint16_t(v);
        SetModified(true);
        RedrawCell(x, y);
        return;
    }
    const uint16_t old = zones[start];
    SetModified(true);
    if (old == uint16_t(v))
        return;
    // First in, first out, neighbours left, right, up, down; a list of our own, so that a
    // region as large as the map needs no deep call stack.
    std::vector<uint32_t>& queue = m_changedCells;
    queue.clear();
    zones[start] = uint16_t(v);
    queue.push_back(uint32_t(start));
    for (size_t head = 0; head < queue.size(); ++head) {
        const uint32_t c = queue[head];
        const int cx = int(c % uint32_t(W)), cy = int(c / uint32_t(W));
        const int nx[4] = {cx - 1, cx + 1, cx, cx};
        const int ny[4] = {cy, cy, cy - 1, cy + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= W || ny[k] >= H)
                continue;
            const size_t n = size_t(ny[k]) * size_t(W) + size_t(nx[k]);
            if (zones[n] == old) {
                zones[n] = uint16_t(v);
                queue.push_back(uint32_t(n));
            }
        }
    }
    redrawCells(queue);
}

void TolvaMapEditDlg::FloodFill(int x, int y, int target, int dx, int dy)
{
    if (!layersMatch(m_Map) || !inside(m_Map, x, y))
        return;
    const TileSelection sel = selection();
    if (sel.cols <= 0 || sel.w <= 0 || sel.h <= 0)
        return;
    const int W = m_Map.width, H = m_Map.height;
    // The pattern tiles of one repeat, row by row, in the map's numbering.
    std::vector<uint16_t> pattern(size_t(sel.w) * size_t(sel.h));
    for (int j = 0; j < sel.h; ++j)
        for (int i = 0; i < sel.w; ++i)
            pattern[size_t(j) * size_t(sel.w) + size_t(i)] = uint16_t(patternTile(sel, i, j));
    const int ox = dx - x, oy = dy - y;   // cell (cx, cy) takes the pattern at (cx + ox, cy + oy)
    const uint16_t want = uint16_t(target);
    uint16_t* L = m_Map.tileLayer.data();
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
    std::vector<uint32_t>& changed = m_changedCells;
    changed.clear();
    std::vector<std::pair<int, int>> pending{{x, y}};
    while (!pending.empty()) {
        const auto [sx, sy] = pending.back();
        pending.pop_back();
        if (!fillable(sx, sy))
            continue;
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
    MarkModifiedByStep();
    redrawCells(changed);
}

void TolvaMapEditDlg::BlockFill(int x1, int y1, int x2, int y2)
{
    if (!layersMatch(m_Map) || !inside(m_Map, x1, y1) || !inside(m_Map, x2, y2))
        return;
    const TileSelection sel = selection();
    if (sel.cols <= 0)
        return;
    const int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    const int W = m_Map.width;
    std::vector<uint32_t>& changed = m_changedCells;
    changed.clear();
    for (int cy = top; cy <= bottom; ++cy)
        for (int cx = left; cx <= right; ++cx) {
            const size_t i = size_t(cy) * size_t(W) + size_t(cx);
            const uint16_t t = uint16_t(patternTile(sel, cx - left, cy - top));
            if (m_Map.tileLayer[i] != t) {
                m_Map.tileLayer[i] = t;
                changed.push_back(uint32_t(i));
            }
        }
    MarkModifiedByStep();
    redrawCells(changed);
}

void TolvaMapEditDlg::ReplaceTiles(int x, int y, int target)
{
    if (!layersMatch(m_Map))
        return;
    const TileSelection sel = selection();
    if (sel.cols <= 0)
        return;
    const int W = m_Map.width, H = m_Map.height;
    std::vector<uint32_t>& changed = m_changedCells;
    changed.clear();
    for (int cx = 0; cx < W; ++cx)
        for (int cy = 0; cy < H; ++cy) {
            const size_t i = size_t(cy) * size_t(W) + size_t(cx);
            if (m_Map.tileLayer[i] != uint16_t(target))
                continue;
            const uint16_t t = uint16_t(patternTile(sel, cx - x, cy - y));
            if (t != m_Map.tileLayer[i]) {
                m_Map.tileLayer[i] = t;
                changed.push_back(uint32_t(i));
            }
        }
    if (changed.empty())
        return;
    MarkModifiedByStep();
    redrawCells(changed);
}

// ---- Undo and redo ------------------------------------------------------------------------

UndoEntityChange* TolvaMapEditDlg::PushUndo(bool tileSnapshot, const char* actionName)
{
    // A resize changes the zone layer's size too, so its step keeps that layer as well.
    const bool withZones = tileSnapshot && std::string_view(actionName) == "Map Resize";
    UndoEntityChange* change = m_Undo.push(tileSnapshot, actionName, m_Map, withZones);
    UpdateUndoMenu();
    return change;
}

void TolvaMapEditDlg::redrawAfterUndo(const MapUndoRing::Applied& applied)
{
    if (applied.resized) {
        m_Layers.recreate();
        UpdateScrollBars();
        Redraw(true);
    } else if (applied.tiles) {
        redrawCells(applied.changed);
    } else {
        Redraw(false);
    }
}

void TolvaMapEditDlg::Undo()
{
    if (!CanUndo() || m_EntityGrabbed)
        return;
    MapUndoRing::Applied applied;
    m_Undo.undo(m_Map, m_SelectedEntity, &applied);
    // Back at the saved state the map has nothing to save; anywhere else it has.
    showModified(!m_Undo.atSavePoint());
    ShowSelectedEntityInPanel();
    UpdateUndoMenu();
    redrawAfterUndo(applied);
}

void TolvaMapEditDlg::Redo()
{
    if (!CanRedo() || m_EntityGrabbed)
        return;
    MapUndoRing::Applied applied;
    m_Undo.redo(m_Map, m_SelectedEntity, &applied);
    showModified(!m_Undo.atSavePoint());
    ShowSelectedEntityInPanel();
    UpdateUndoMenu();
    redrawAfterUndo(applied);
}

void TolvaMapEditDlg::UpdateUndoMenu()
{
    QAction* undo = Action(ID_EDIT_UNDO);
    QAction* redo = Action(ID_EDIT_REDO);
    if (!undo || !redo)
        return;
    undo->setText(QString::fromStdString(m_Undo.undoMenuText()));
    undo->setEnabled(CanUndo());
    redo->setText(QString::fromStdString(m_Undo.redoMenuText()));
    redo->setEnabled(CanRedo());
}
