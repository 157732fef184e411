/*
 * Shows a tileset's picture at zoom 1 or 2 in a floating tool window, lets the user pick or drag
 * out a rectangle of tiles, and hands that rectangle of the tileset picture to the map editor's
 * tool panel as a preview. SetTileset resets zoom and selection and calls Draw, which sizes the
 * window to the zoomed picture and repaints it all; a selection change repaints only the old and
 * new frame edges. Painting goes band by band through drawArea, which composes the tileset, the
 * optional tile-type icons and the green frame in screen dots; canvas() uses the same path for the
 * whole picture. Press, move and release drive the selection, and the lambdas in the constructor
 * let a screen reader list the visible cells.
 */
#include "mapedit/TileSelectDlg.h"
#include "widgets/CellPickerAccessible.h"

#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapToolPanel.h"
#include "widgets/ScreenDots.h"
#include "model/EditorSettings.h"
#include "model/TolvaBitMap.h"
#include "model/TolvaTileset.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

namespace {
// The tile side in tileset dots; every cell position is a dot position divided by T times the
// zoom.
constexpr int T = TolvaTileset::kTileSize;
constexpr gfx::Color kFrameGreen = gfx::rgb(0, 255, 0);
// The dots a paint draws at a time (1 MiB at 32 bits).
constexpr int kBandDots = 1 << 18;

// Only a colour depth option of 24 or 32 is used; any other value gives 32.
int offscreenDepth() { return g_Options.colorDepth == 32 || g_Options.colorDepth == 24 ? g_Options.colorDepth : 32; }
} // namespace

TileSelectDlg::TileSelectDlg(TolvaMapEditDlg* editor)
    : QDialog(editor, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_pMapEditor(editor)
{
    setObjectName(QStringLiteral("id135"));
    setWindowTitle(QStringLiteral("Tileset"));
    // A screen reader reads the tiles on the screen, each by its number, place and whether
    // it is selected.
    auto shownCells = [this] {
        // The visible cells as a rectangle of cell coordinates: the window, the canvas and the
        // screen intersected, divided by the zoomed tile size, then clamped to the last column and
        // the tileset's last row.
        const int z = std::max(1, m_Zoom), cols = Columns();
        QRect area = rect().intersected(canvasRect());
        if (const QScreen* s = screen())
            area = area.intersected(QRect(mapFromGlobal(s->geometry().topLeft()), s->geometry().size()));
        // An empty result makes every callback below report no cells.
        if (area.isEmpty() || cols <= 0 || !m_pTileset || m_pTileset->tileCount <= 0)
            return QRect();
        const int lastRow = (m_pTileset->tileCount - 1) / cols;
        QRect cells(QPoint(area.left() / (T * z), area.top() / (T * z)),
                    QPoint(std::min(area.right() / (T * z), cols - 1), std::min(area.bottom() / (T * z), lastRow)));
        return cells;
    };
    tolva::widgets::PickerCells cells;
    cells.shown = [this, shownCells] {
        const QRect c = shownCells();
        if (c.isEmpty())
            return 0;
        // Only the tileset's last row can end early.
        const int cols = Columns(), inLast = std::min(c.right(), m_pTileset->tileCount - 1 - c.bottom() * cols) - c.left() + 1;
        return (c.height() - 1) * c.width() + std::clamp(inLast, 0, c.width());
    };
    cells.cell = [this, shownCells](int n) {
        const QRect c = shownCells();
        // The n-th visible cell, counted row by row inside the visible rectangle, turned into a
        // tileset index.
        return c.isEmpty() ? 0 : (c.left() + n % c.width()) + (c.top() + n / c.width()) * Columns();
    };
    cells.rect = [this](int cell) {
        const int z = std::max(1, m_Zoom), cols = std::max(1, Columns());
        return QRect(cell % cols * T * z, cell / cols * T * z, T * z, T * z);
    };
    cells.name = [](int cell) { return QStringLiteral("Tile %1").arg(cell); };
    cells.selected = [this](int cell) {
        // The corners are taken in either order, because they are only put in order on release.
        const int cols = std::max(1, Columns()), x = cell % cols, y = cell / cols;
        return x >= std::min(m_SelX1, m_SelX2) && x <= std::max(m_SelX1, m_SelX2) && y >= std::min(m_SelY1, m_SelY2) &&
               y <= std::max(m_SelY1, m_SelY2);
    };
    tolva::widgets::ReadPickerCells(this, std::move(cells));
    setAccessibleName(windowTitle());
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A small first size; Draw resizes the window to the canvas once a tileset is set.
    resize(64, 64);
}

// Enter and Escape leave the picker open.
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

void TileSelectDlg::selectTiles(int x1, int y1, int x2, int y2)
{
    m_SelX1 = x1;
    m_SelY1 = y1;
    m_SelX2 = x2;
    m_SelY2 = y2;
    // The corners are stored as given; the first tile is the top-left one of the rectangle.
    m_FirstTile = Columns() * std::min(y1, y2) + std::min(x1, x2);
}

bool TileSelectDlg::CellExists(int cx, int cy) const
{
    const int cols = Columns();
    if (!m_pTileset || cols <= 0 || cx < 0 || cy < 0 || cx >= cols)
        return false;
    // Adding in 64 bits keeps a very large row from overflowing before the comparison with the
    // tile count.
    return int64_t(cx) + int64_t(cy) * cols < m_pTileset->tileCount;
}

void TileSelectDlg::SetTileset(TolvaTileset* tileset)
{
    // The zoom option counts only when it is 2; any other value gives zoom 1.
    m_Zoom = g_Options.defaultTilesetZoom == 2 ? 2 : 1;
    m_FirstTile = 0;
    m_SelX1 = m_SelY1 = m_SelX2 = m_SelY2 = 0;
    m_pTileset = tileset;
    // A null tileset leaves the window's size and picture as they were.
    if (m_pTileset)
        Draw();
}

QPoint TileSelectDlg::cellAt(QPoint p) const
{
    const int z = std::max(1, m_Zoom);
    // Negative coordinates give -1, which CellExists rejects; plain division would truncate small
    // negatives to cell 0.
    auto down = [z](int v) { return v >= 0 ? v / T / z : -1; };
    return {down(p.x()), down(p.y())};
}

QRect TileSelectDlg::canvasRect() const
{
    if (!m_pTileset)
        return {};
    const TolvaBitMap& picture = m_pTileset->picture;
    const int pw = picture.GetWidth(), ph = picture.GetHeight();
    // A tileset without a single whole tile shows nothing.
    if (picture.IsNull() || pw < T || ph < T)
        return {};
    const int z = std::max(1, m_Zoom);
    // The canvas is the tileset picture scaled by the zoom, anchored at the window's top-left.
    return {0, 0, pw * z, ph * z};
}

QRect TileSelectDlg::selectionFrame() const
{
    const int z = std::max(1, m_Zoom);
    // The frame begins one tileset dot left of and above the selection's first tile, scaled by the
    // zoom.
    const int left = (std::min(m_SelX1, m_SelX2) * T - 1) * z, top = (std::min(m_SelY1, m_SelY2) * T - 1) * z;
    const int right = (std::max(m_SelX1, m_SelX2) * T + 17) * z, bottom = (std::max(m_SelY1, m_SelY2) * T + 17) * z;
    return {left, top, right - left, bottom - top};
}

void TileSelectDlg::Draw()
{
    if (!m_pTileset)
        return;
    const QRect canvas = canvasRect();
    // Resizing only when the canvas is not empty and the size differs; update() then repaints the
    // whole window.
    if (!canvas.isEmpty() && size() != canvas.size())
        resize(canvas.size());
    drawPreview();
    update();
}

void TileSelectDlg::selectionChanged(QRect before)
{
    const QRect canvas = canvasRect();
    // When the window does not match the canvas, only a full Draw leaves it right.
    if (canvas.isEmpty() || size() != canvas.size())
        return Draw();
    // Only the frames change: the old one's dots go back to the tiles, the new one is drawn.
    QRegion frames;
    // Each frame contributes its four one-dot edges, so the paint restores tiles under the old
    // frame and draws the new one.
    for (const QRect& f : {before, selectionFrame()}) {
        frames += QRect(f.left(), f.top(), f.width(), 1);
        frames += QRect(f.left(), f.bottom(), f.width(), 1);
        frames += QRect(f.left(), f.top(), 1, f.height());
        frames += QRect(f.right(), f.top(), 1, f.height());
    }
    update(frames);
    drawPreview();
}

gfx::Bitmap TileSelectDlg::canvas() const
{
    const QRect canvas = canvasRect();
    if (canvas.isEmpty())
        return {};
    Scratch scratch;
    drawArea(canvas, scratch);
    return scratch.out;
}

namespace {
// A scratch picture of at least w x h dots at that depth, its top-left w x h black.
void makeReady(gfx::Bitmap& b, int w, int h, int depth)
{
    // The scratch bitmap is reused when it is large enough and of the same depth, so the bands of
    // one paint share one allocation; only its top-left w x h is cleared.
    if (b.isNull() || b.width() < w || b.height() < h || b.bitsPerPixel() != depth)
        b = gfx::Bitmap(w, h, depth);
    else
        gfx::fillRect(b, {0, 0, w, h}, gfx::kKeyBlack);
}
} // namespace

void TileSelectDlg::drawArea(QRect area, Scratch& scratch, double dots) const
{
    TolvaBitMap& picture = m_pTileset->picture;
    const int pw = picture.GetWidth(), ph = picture.GetHeight();
    // z is screen dots per tileset dot, so areas given in screen dots map straight onto tileset
    // dots.
    const double z = std::max(1, m_Zoom) * dots;
    // The tileset's dots under the area, widened to whole tiles for the icons: the tileset
    // drawn onto black, the icons laid over it, stretched by the zoom, the frame on top.
    auto tileOf = [z](int screenDot) { return int(std::floor(screenDot / z / T)); };
    const int x0 = tileOf(area.left()) * T, y0 = tileOf(area.top()) * T;
    // The right and bottom are rounded up to a whole tile but never past the picture.
    const int x1 = std::min(pw, (tileOf(area.right()) + 1) * T), y1 = std::min(ph, (tileOf(area.bottom()) + 1) * T);
    const int depth = offscreenDepth();
    const gfx::Rect part{0, 0, x1 - x0, y1 - y0};
    gfx::Bitmap& sheet = scratch.sheet;
    makeReady(sheet, part.w, part.h, depth);
    picture.Draw(x0, y0, part.w, part.h, sheet, 0, 0, true);
    if (m_ShowTileTypes) {
        gfx::Bitmap& icons = scratch.icons;
        makeReady(icons, part.w, part.h, depth);
        const int cols = pw / T;
        // Icons are drawn only in rows below tileCount / cols, and only for the tiles the area
        // covers.
        const int rows = cols > 0 ? m_pTileset->tileCount / cols : 0;
        const int lastRow = std::min(rows, (y1 + T - 1) / T), lastColumn = std::min(cols, (x1 + T - 1) / T);
        for (int j = y0 / T; j < lastRow; ++j)
            for (int i = x0 / T; i < lastColumn; ++i)
                m_pTileset->DrawTileType(TolvaTileset::IndexFromStored(j * 16 + i, cols), i * T - x0, j * T - y0,
                                         icons, true);
        // Icons from a 32-bit icon set are blended at the option's opacity; others are copied with
        // black as the transparent key.
        if (g_TileTypeIcons.GetBPP() == 32)
            gfx::blend(sheet, part, icons, part, g_Options.tileTypeOpacity, true);
        else
            gfx::copyKeyed(sheet, 0, 0, icons, part, gfx::kKeyBlack);
    }
    // The stretch covers the whole area: no need to clear it.
    gfx::Bitmap& out = scratch.out;
    if (out.isNull() || out.width() < area.width() || out.height() < area.height())
        out = gfx::Bitmap(area.width(), area.height(), 32);
    // Each tileset dot becomes a whole block of screen dots between two edges; subtracting the
    // area's origin places it in out, which starts at the area's top-left.
    auto at = [z](int mapDot) { return screendots::edge(mapDot, z); };
    gfx::stretch(out, gfx::Rect::fromEdges(at(x0) - area.left(), at(y0) - area.top(), at(x1) - area.left(), at(y1) - area.top()),
                 sheet, part);
    // The frame on the same lines as in logical dots, one screen dot wide.
    const QRect f = selectionFrame();
    // The frame's logical edges are already zoomed, so only the screen ratio is applied here.
    auto on = [dots](int logical) { return screendots::edge(logical, dots); };
    gfx::frameRect(out, gfx::Rect::fromEdges(on(f.left()) - area.left(), on(f.top()) - area.top(),
                                             on(f.left() + f.width()) - area.left(), on(f.top() + f.height()) - area.top()),
                   kFrameGreen);
}

void TileSelectDlg::drawPreview()
{
    if (!m_pMapEditor || !m_pMapEditor->toolPanel())
        return;
    // Without a drawable tileset the tool panel gets an empty preview.
    if (canvasRect().isEmpty())
        return m_pMapEditor->toolPanel()->SetPreview(gfx::Bitmap(), {});
    const int x0 = std::min(m_SelX1, m_SelX2) * T, y0 = std::min(m_SelY1, m_SelY2) * T;
    // Exclusive edges: one tile past the larger corner.
    const int x1 = std::max(m_SelX1, m_SelX2) * T + T, y1 = std::max(m_SelY1, m_SelY2) * T + T;
    m_pMapEditor->toolPanel()->SetPreview(m_pTileset->picture.bitmap(), {x0, y0, x1 - x0, y1 - y0});
}

void TileSelectDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect canvas = canvasRect();
    const int z = std::max(1, m_Zoom);
    const double dots = screendots::ratioOf(*this);
    Scratch scratch;   // one set of band pictures for the whole paint
    for (const QRect& exposed : event->region()) {
        painter.fillRect(exposed, Qt::black);
        const QRect shown = exposed & canvas;
        if (shown.isEmpty())
            continue;
        // Bands of whole tile rows of about a MiB each, so a picker as large as the whole
        // tileset at zoom 2 never needs a picture of its size.
        const int tileRow = T * z;
        // Bands are whole zoomed tile rows; max keeps at least one row for very wide areas.
        // Example: width 512 and a zoomed row of 32 give 262144 / 16384 = 16 rows, a band of 512.
        const int band = tileRow * std::max(1, kBandDots / (shown.width() * tileRow));
        for (int y = shown.top(); y <= shown.bottom();) {
            // Band edges are multiples of the band height from the canvas top, not from the
            // exposed rectangle's top.
            const int next = std::min(shown.bottom() + 1, (y / band + 1) * band);
            const QRect part(shown.left(), y, shown.width(), next - y);
            // Composed in the screen's own dots and laid on them one to one.
            const QRect screen = screendots::dotsCover(part, dots);
            drawArea(screen, scratch, dots);
            screendots::paint(painter, scratch.out.displayImage(), dots, screen.topLeft(), QRect(QPoint(), screen.size()));
            y = next;
        }
    }
}

void TileSelectDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = cellAt(screendots::logicalDot(event->position()));
    const QRect before = selectionFrame();
    // A click outside any tile leaves the selection as it was.
    if (CellExists(cell.x(), cell.y())) {
        m_SelX1 = m_SelX2 = cell.x();
        m_SelY1 = m_SelY2 = cell.y();
        m_FirstTile = cell.x() + cell.y() * Columns();
    }
    // Every click counts, even below the last tile: it drops the editor's map brush.
    ++m_ClickCount;
    selectionChanged(before);
}

void TileSelectDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint cell = cellAt(screendots::logicalDot(event->position()));
    const bool exists = CellExists(cell.x(), cell.y());
    const QString title = exists ? QStringLiteral("Tileset - index %1").arg(cell.x() + cell.y() * Columns())
                                 : QStringLiteral("Tileset");
    // The title is set only when its first 255 characters differ, so moving within one cell sets
    // nothing.
    if (windowTitle().left(255) != title.left(255))
        setWindowTitle(title);
    // Dragging needs the left button alone and an existing cell; the first corner stays as the
    // anchor.
    if (event->buttons() == Qt::LeftButton && exists) {
        const QRect before = selectionFrame();
        m_SelX2 = cell.x();
        m_SelY2 = cell.y();
        m_FirstTile = Columns() * std::min(m_SelY1, m_SelY2) + std::min(m_SelX1, m_SelX2);
        selectionChanged(before);
    }
}

void TileSelectDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Release puts the corners in order; the selected tiles stay the same.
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
        // Wheel up gives zoom 2, wheel down zoom 1; Draw runs only on a change, and the event is
        // passed on either way.
        const int zoom = dy > 0 ? 2 : 1;
        if (zoom != m_Zoom) {
            m_Zoom = zoom;
            Draw();
        }
    }
    QDialog::wheelEvent(event);
}

} // namespace tolva::mapedit
