#include "mapedit/TileSelectDlg.h"

#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapToolPanel.h"
#include "model/EditorSettings.h"
#include "model/TolvaBitMap.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

using namespace tolva;

namespace {
constexpr int T = TolvaTileset::kTileSize;
constexpr gfx::Color kFrameGreen = gfx::rgb(0, 255, 0);
constexpr gfx::Color kPreviewMagenta = gfx::rgb(255, 0, 255);

int offscreenDepth() { return g_Options.colorDepth == 32 || g_Options.colorDepth == 24 ? g_Options.colorDepth : 32; }
} // namespace

TileSelectDlg::TileSelectDlg(TolvaMapEditDlg* editor)
    : QDialog(editor, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_pMapEditor(editor)
{
    setObjectName(QStringLiteral("id135"));
    setWindowTitle(QStringLiteral("Tileset"));
    setAccessibleName(windowTitle());
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(64, 64);
}

void TileSelectDlg::accept() {}
void TileSelectDlg::reject() {}

void TileSelectDlg::closeEvent(QCloseEvent* event)
{
    // Closing only hides it: the editor shows it again in its Edit Map mode.
    event->accept();
    hide();
}

int TileSelectDlg::Columns() const
{
    return m_pTileset ? m_pTileset->Columns() : 0;
}

bool TileSelectDlg::CellExists(int cx, int cy) const
{
    const int cols = Columns();
    if (!m_pTileset || cols <= 0 || cx < 0 || cy < 0 || cx >= cols)
        return false;
    return int64_t(cx) + int64_t(cy) * cols < m_pTileset->tileCount;
}

void TileSelectDlg::SetTileset(TolvaTileset* tileset)
{
    m_Zoom = g_Options.defaultTilesetZoom == 2 ? 2 : 1;
    m_FirstTile = 0;
    m_SelX1 = m_SelY1 = m_SelX2 = m_SelY2 = 0;
    m_pTileset = tileset;
    if (m_pTileset)
        Draw();
}

QPoint TileSelectDlg::cellAt(QPoint p) const
{
    const int z = std::max(1, m_Zoom);
    auto down = [z](int v) { return v >= 0 ? v / T / z : -1; };
    return {down(p.x()), down(p.y())};
}

void TileSelectDlg::Draw()
{
    if (!m_pTileset)
        return;
    const TolvaBitMap& picture = m_pTileset->picture;
    const int pw = picture.GetWidth(), ph = picture.GetHeight();
    const int z = std::max(1, m_Zoom);
    // A tileset without a single whole tile shows nothing.
    if (picture.IsNull() || pw < T || ph < T) {
        m_canvas = gfx::Bitmap();
        m_preview = gfx::Bitmap();
        if (m_pMapEditor && m_pMapEditor->m_ToolPanel)
            m_pMapEditor->m_ToolPanel->SetPreview(m_preview);
        update();
        return;
    }
    if (width() != pw * z || height() != ph * z)
        resize(pw * z, ph * z);

    const int depth = offscreenDepth();
    gfx::Bitmap sheet(pw, ph, depth);
    const_cast<TolvaBitMap&>(picture).Draw(0, 0, pw, ph, sheet, 0, 0, true);
    if (m_ShowTileTypes) {
        gfx::Bitmap icons(pw, ph, depth);
        const int cols = pw / T;
        const int rows = cols > 0 ? m_pTileset->tileCount / cols : 0;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i)
                m_pTileset->DrawTileType(TolvaTileset::IndexFromStored(j * 16 + i, cols), i * T, j * T, icons, true);
        if (g_TileTypeIcons.GetBPP() == 32)
            gfx::blend(sheet, sheet.rect(), icons, icons.rect(), g_Options.tileTypeOpacity, true);
        else
            gfx::copyKeyed(sheet, 0, 0, icons, icons.rect(), gfx::kKeyBlack);
    }
    m_canvas = gfx::Bitmap(pw * z, ph * z, 32);
    gfx::stretch(m_canvas, m_canvas.rect(), sheet, sheet.rect());
    const int left = (std::min(m_SelX1, m_SelX2) * T - 1) * z, top = (std::min(m_SelY1, m_SelY2) * T - 1) * z;
    const int right = (std::max(m_SelX1, m_SelX2) * T + 17) * z, bottom = (std::max(m_SelY1, m_SelY2) * T + 17) * z;
    gfx::frameRect(m_canvas, gfx::Rect::fromEdges(left, top, right, bottom), kFrameGreen);
    drawPreview();
    update();
}

void TileSelectDlg::drawPreview()
{
    const TolvaBitMap& picture = m_pTileset->picture;
    const int x0 = std::min(m_SelX1, m_SelX2) * T, y0 = std::min(m_SelY1, m_SelY2) * T;
    const int x1 = std::max(m_SelX1, m_SelX2) * T + T, y1 = std::max(m_SelY1, m_SelY2) * T + T;
    const int w = x1 - x0, h = y1 - y0;
    const int side = std::max(w, h);
    m_preview = gfx::Bitmap(side, side, 32);
    gfx::fillRect(m_preview, m_preview.rect(), kPreviewMagenta);
    gfx::copy(m_preview, side / 2 - w / 2, side / 2 - h / 2, picture.bitmap(), {x0, y0, w, h});
    if (m_pMapEditor && m_pMapEditor->m_ToolPanel)
        m_pMapEditor->m_ToolPanel->SetPreview(m_preview);
}

void TileSelectDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_canvas.isNull())
        painter.drawImage(0, 0, m_canvas.displayImage());
}

void TileSelectDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = cellAt(event->position().toPoint());
    if (CellExists(cell.x(), cell.y())) {
        m_SelX1 = m_SelX2 = cell.x();
        m_SelY1 = m_SelY2 = cell.y();
        m_FirstTile = cell.x() + cell.y() * Columns();
    }
    // Every click counts, even below the last tile: it drops the editor's map brush.
    ++m_ClickCount;
    Draw();
}

void TileSelectDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint cell = cellAt(event->position().toPoint());
    const bool exists = CellExists(cell.x(), cell.y());
    const QString title = exists ? QStringLiteral("Tileset - index %1").arg(cell.x() + cell.y() * Columns())
                                 : QStringLiteral("Tileset");
    if (windowTitle().left(255) != title.left(255))
        setWindowTitle(title);
    if (event->buttons() == Qt::LeftButton && exists) {
        m_SelX2 = cell.x();
        m_SelY2 = cell.y();
        m_FirstTile = Columns() * std::min(m_SelY1, m_SelY2) + std::min(m_SelX1, m_SelX2);
        Draw();
    }
}

void TileSelectDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_SelX1 > m_SelX2)
        std::swap(m_SelX1, m_SelX2);
    if (m_SelY1 > m_SelY2)
        std::swap(m_SelY1, m_SelY2);
    if (m_pMapEditor)
        m_pMapEditor->Redraw(false);
}

void TileSelectDlg::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (g_Options.wheelZooms && dy != 0) {
        const int zoom = dy > 0 ? 2 : 1;
        if (zoom != m_Zoom) {
            m_Zoom = zoom;
            Draw();
        }
    }
    QDialog::wheelEvent(event);
}
