#include "mapedit/PictureEditorBase.h"
#include "mapedit/ToolWindowPlace.h"
#include "widgets/ScreenDots.h"

#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "platform/ui.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

using namespace tolva;
using namespace tolva::mapedit::pictureedit;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::mapedit {

QCursor pictureedit::PencilCursor()
{
    const QPixmap pencil(QStringLiteral(":/CURSOR/146"));
    if (pencil.isNull())
        return QCursor(Qt::CrossCursor);
    // The pencil's tip is its bottom-left pixel.
    return QCursor(pencil, 1, pencil.height() - 2);
}

int pictureedit::OffscreenDepth()
{
    const int d = g_Options.colorDepth;
    return d == 16 || d == 24 || d == 32 ? d : 32;
}

// The drawn part of the client area; it shows the editor's canvas and hands the mouse on.
class PictureEditorView final : public QWidget {
public:
    explicit PictureEditorView(PictureEditorBase* editor) : QWidget(editor), m_editor(editor)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAccessibleName(QStringLiteral("Picture"));
        setCursor(PencilCursor());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        m_editor->m_dirtyCells = 0;
        m_editor->m_dirtyBounds = QRect();
        QPainter p(this);
        const gfx::Bitmap& canvas = m_editor->m_canvas;
        if (canvas.isNull()) {
            p.fillRect(rect(), Qt::black);
            return;
        }
        // The canvas holds the screen's own dots: laid on them one to one.
        const double d = m_editor->Dots();
        const QRect dots = screendots::dotsCover(event->rect(), d);
        screendots::paint(p, canvas.displayImage(), d, dots.topLeft(), dots);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_editor->OnLeftPress(event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_editor->OnMouseMove(event->position(), event->buttons());
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        m_editor->OnContextMenu(event->pos(), event->globalPos());
    }
    void wheelEvent(QWheelEvent* event) override
    {
        const int dy = event->angleDelta().y();
        if (dy == 0)
            return;
        // Touchpads send small steps: one zoom step per 120 units turned.
        m_editor->m_wheelRest += dy;
        while (m_editor->m_wheelRest >= 120) {
            m_editor->m_wheelRest -= 120;
            m_editor->OnWheelStep(event->position().toPoint(), true);
        }
        while (m_editor->m_wheelRest <= -120) {
            m_editor->m_wheelRest += 120;
            m_editor->OnWheelStep(event->position().toPoint(), false);
        }
        event->accept();
    }

private:
    PictureEditorBase* m_editor;
};

// The client area under the menu: the view and the two scroll bars.
class PictureEditorClient final : public QWidget {
public:
    explicit PictureEditorClient(PictureEditorBase* editor) : QWidget(editor), m_editor(editor) {}

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (m_editor->m_opened)
            m_editor->UpdateScrollBars();
    }

private:
    PictureEditorBase* m_editor;
};

PictureEditorBase::PictureEditorBase(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id148"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    layout->setMenuBar(m_menuBar);
    m_client = new PictureEditorClient(this);
    layout->addWidget(m_client, 1);
    m_view = new PictureEditorView(this);
    m_view->setParent(m_client);
    m_hbar = new QScrollBar(Qt::Horizontal, m_client);
    m_vbar = new QScrollBar(Qt::Vertical, m_client);
    m_hbar->setAccessibleName(QStringLiteral("Horizontal"));
    m_vbar->setAccessibleName(QStringLiteral("Vertical"));
    m_hbar->hide();
    m_vbar->hide();
    connect(m_hbar, &QScrollBar::actionTriggered, this, [this](int a) { OnScrollAction(Qt::Horizontal, a); });
    connect(m_vbar, &QScrollBar::actionTriggered, this, [this](int a) { OnScrollAction(Qt::Vertical, a); });

    struct Item {
        int id;
        const char* text;
        bool checkable;
    };
    auto addMenu = [this](const char* title, std::initializer_list<Item> items) {
        QMenu* menu = m_menuBar->addMenu(QString::fromLatin1(title));
        for (const Item& item : items) {
            QAction* action = menu->addAction(QString::fromLatin1(item.text));
            action->setObjectName(QStringLiteral("id%1").arg(item.id));
            action->setCheckable(item.checkable);
            const int id = item.id;
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
            m_actions[id] = action;
        }
    };
    addMenu("File", {{ID_FILE_SAVE, "Save", false}, {ID_FILE_EXIT, "Exit", false}});
    addMenu("View", {{ID_GRID_OFF, "Grid Off", true},
                     {ID_GRID_16, "16x16 Grid", true},
                     {ID_GRID_32, "32x32 Grid", true},
                     {ID_GRID_64, "64x64 Grid", true}});
    addMenu("Tools", {{ID_TOOLS_RESIZE, "Resize", false}, {ID_TOOLS_EDIT_PALETTE, "Edit Palette", false}});
    resize(640, 480);
}

// Hears everything the window system says while the palette is shown, and has the palette's
// place looked at once it has been taken in: a window manager tells a window its frame, or a
// change of it, by a property of the window, which Qt turns into no event of the window's.
class PictureEditorBase::WindowSystemWatch final : public QAbstractNativeEventFilter {
public:
    explicit WindowSystemWatch(PictureEditorBase& editor) : m_editor(editor)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override
    {
        if (!m_editor.m_paletteCheckAsked) {
            m_editor.m_paletteCheckAsked = true;
            QMetaObject::invokeMethod(&m_editor, &PictureEditorBase::KeepPaletteBeside, Qt::QueuedConnection);
        }
        return false;
    }

private:
    PictureEditorBase& m_editor;
};

PictureEditorBase::~PictureEditorBase() = default;

QAction* PictureEditorBase::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void PictureEditorBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened)
        OnInitDialog();
}

void PictureEditorBase::OnInitDialog()
{
    m_opened = true;
    m_InScrollUpdate = false;
    if (std::optional<std::vector<uint8_t>> icon = CreateResourceStream("128", "ICON")) {
        QPixmap pixmap;
        if (pixmap.loadFromData(icon->data(), static_cast<uint>(icon->size()), "PNG"))
            setWindowIcon(QIcon(pixmap));
    }
    m_PalettePanel = std::make_unique<PaletteSelectDlg>(this);
    UpdatePalette();
    // The palette is shown once the editor is on the screen: shown before (from here, while
    // the editor is not yet mapped), a window manager stacks the editor, and even the main
    // window, over it.
    m_paletteWaiting = true;
    QWindow* window = windowHandle();
    if (window)
        window->installEventFilter(this);
    if (!window || window->isExposed())
        QMetaObject::invokeMethod(this, &PictureEditorBase::ShowPalette, Qt::QueuedConnection);
    UpdateScrollBars();
}

bool PictureEditorBase::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the editor has the window manager bring it to the front (before the click
    // arrives here), which may take it over its palette: the palette goes on top again.
    if (event->type() == QEvent::MouseButtonPress && watched == windowHandle() && m_PalettePanel &&
        m_PalettePanel->isVisible())
        m_PalettePanel->raise();
    if (event->type() == QEvent::Expose) {
        if (m_paletteWaiting && watched == windowHandle() && windowHandle()->isExposed())
            QMetaObject::invokeMethod(this, &PictureEditorBase::ShowPalette, Qt::QueuedConnection);
        // The palette's first exposure comes once the window system has framed it: placed
        // again with its frame, it stays whole on the screen.
        if (m_paletteFraming && m_PalettePanel && watched == m_PalettePanel->windowHandle() &&
            m_PalettePanel->windowHandle()->isExposed()) {
            m_paletteFraming = false;
            PlacePalette();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PictureEditorBase::ShowPalette()
{
    if (!m_paletteWaiting || !m_PalettePanel || !isVisible())
        return;
    m_paletteWaiting = false;
    // A tool window of the editor: the window system keeps it above its editor, and the
    // modal editor does not block it.
    m_PalettePanel->show();
    if (QWindow* window = m_PalettePanel->windowHandle()) {
        m_paletteFraming = true;
        window->installEventFilter(this);
    }
    // Beside the editor, where it does not hide the picture (placed once shown, when its
    // layout has given it its size).
    PlacePalette();
    m_PalettePanel->raise();
    if (!m_windowSystemWatch)
        m_windowSystemWatch = std::make_unique<WindowSystemWatch>(*this);
}

void PictureEditorBase::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    KeepPaletteBeside();
}

void PictureEditorBase::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    KeepPaletteBeside();
}

// The palette's frame less its window: what the window system put around it.
static QMargins frameMargins(const QWidget& window)
{
    const QRect frame = mapedit::windowFrame(&window), inside = window.geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

void PictureEditorBase::PlacePalette()
{
    mapedit::placeBeside(m_PalettePanel.get(), this);
    m_paletteOwnerFrame = mapedit::windowFrame(this);
    m_paletteMargins = frameMargins(*m_PalettePanel);
}

void PictureEditorBase::KeepPaletteBeside()
{
    m_paletteCheckAsked = false;
    // The palette follows its editor, moved or made smaller than the screen, rather than
    // staying where the editor's frame was (over the picture, or far from it); so it does
    // when the window manager frames the editor, or the palette, after it was placed. Where
    // neither frame changed, it stays where it is: the user may have moved it there.
    if (!m_PalettePanel || !m_PalettePanel->isVisible() || m_paletteWaiting)
        return;
    if (mapedit::windowFrame(this) != m_paletteOwnerFrame || frameMargins(*m_PalettePanel) != m_paletteMargins)
        PlacePalette();
}

void PictureEditorBase::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Brought to the front, the editor keeps its palette in front of it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_PalettePanel && m_PalettePanel->isVisible()) {
        KeepPaletteBeside();
        m_PalettePanel->raise();
    }
}

void PictureEditorBase::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_SAVE:
        SaveFiles();
        break;
    case ID_FILE_EXIT:
        m_CloseRequested = true;
        CancelStep();
        break;
    case ID_GRID_OFF: SetGrid(0); break;
    case ID_GRID_16: SetGrid(16); break;
    case ID_GRID_32: SetGrid(32); break;
    case ID_GRID_64: SetGrid(64); break;
    case ID_TOOLS_RESIZE: OnResize(); break;
    case ID_TOOLS_EDIT_PALETTE:
        if (Action(ID_TOOLS_EDIT_PALETTE)->isEnabled())
            OnEditPalette();
        break;
    default: break;
    }
}

void PictureEditorBase::SetGrid(int spacing)
{
    m_Grid = spacing;
    const std::pair<int, int> items[] = {{ID_GRID_OFF, 0}, {ID_GRID_16, 16}, {ID_GRID_32, 32}, {ID_GRID_64, 64}};
    for (const auto& [id, value] : items)
        Action(id)->setChecked(value == spacing);
    Draw();
}

void PictureEditorBase::UpdatePalette()
{
    TolvaBitMap& picture = Picture();
    const bool indexed = picture.IsIndexed();
    Action(ID_TOOLS_EDIT_PALETTE)->setEnabled(indexed);
    if (!m_PalettePanel)
        return;
    if (indexed) {
        const std::vector<gfx::Color> table = picture.GetColorTable();
        m_PalettePanel->SetColours(table, std::min<int>(int(table.size()), 256));
    } else {
        m_PalettePanel->SetColours({}, -1);
    }
}

void PictureEditorBase::OnEditPalette()
{
    if (!m_PalettePanel || m_PalettePanel->m_Count <= 0)
        return;
    PaletteEditorDlg editor(this);
    editor.m_Count = m_PalettePanel->m_Count;
    editor.m_Table = m_PalettePanel->m_Table;
    if (ui::host().execDialog(editor) != QDialog::Accepted)
        return;
    const std::span<const gfx::Color> table(editor.m_Table.data(), size_t(editor.m_Count));
    m_PalettePanel->ReplaceTable(table);
    Picture().SetColorTable(0, table);
    // A colour-table edit is work the close question must not lose.
    m_Modified = true;
    Draw();
}

void PictureEditorBase::reject()
{
    CancelStep();
}

void PictureEditorBase::closeEvent(QCloseEvent* event)
{
    m_CloseRequested = true;
    CancelStep();
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

void PictureEditorBase::CancelStep()
{
    if (!m_CloseRequested)
        return;
    m_CloseRequested = false;
    if (m_Modified) {
        const ui::Answer answer = ui::messageBox(this, QStringLiteral("Do you want to save your changes?"),
                                                 ui::caption(), ui::Buttons::YesNoCancel);
        if (answer == ui::Answer::Cancel)
            return;
        // A failed save keeps the editor open with its work.
        if (answer == ui::Answer::Yes && !SaveFiles())
            return;
    }
    if (m_PalettePanel)
        m_PalettePanel->hide();
    done(QDialog::Rejected);
}

QRect PictureEditorBase::WheelArea() const { return m_view->rect(); }

void PictureEditorBase::LayoutClient(bool hbar, bool vbar)
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize full = m_client->size();
    const int w = std::max(0, full.width() - (vbar ? extent : 0));
    const int h = std::max(0, full.height() - (hbar ? extent : 0));
    m_view->setGeometry(0, 0, w, h);
    m_hbar->setGeometry(0, h, w, extent);
    m_vbar->setGeometry(w, 0, extent, h);
    m_hbar->setVisible(hbar);
    m_vbar->setVisible(vbar);
}

void PictureEditorBase::UpdateScrollBars()
{
    if (m_InScrollUpdate)
        return;
    m_InScrollUpdate = true;
    const int zoom = std::max(1, m_Zoom);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize full = m_client->size();
    const int64_t pw = Picture().GetWidth(), ph = Picture().GetHeight();
    auto fitsW = [&](int clientWidth) { return pw * zoom <= ViewWidthFor(clientWidth); };
    auto fitsH = [&](int clientHeight) { return ph * zoom <= clientHeight; };
    bool hbar = false, vbar = false;
    if (fitsW(full.width()) && fitsH(full.height())) {
    } else if (fitsW(full.width() - extent)) {
        vbar = true;
    } else if (fitsH(full.height() - extent)) {
        hbar = true;
    } else {
        hbar = vbar = true;
    }
    LayoutClient(hbar, vbar);
    const int cw = m_view->width(), ch = m_view->height();
    const int pageX = std::max(0, HorizontalPage(cw, zoom));
    const int pageY = std::max(0, ch / zoom);
    // A bar over 0..size with a page P stops at size - P + 1, as the window's bars do.
    const int maxX = hbar ? std::max<int>(0, int(pw) - pageX + 1) : 0;
    const int maxY = vbar ? std::max<int>(0, int(ph) - pageY + 1) : 0;
    m_hbar->setRange(0, maxX);
    m_hbar->setPageStep(std::max(1, pageX));
    m_vbar->setRange(0, maxY);
    m_vbar->setPageStep(std::max(1, pageY));
    m_hbar->setValue(m_ScrollX);
    m_vbar->setValue(m_ScrollY);
    m_ScrollX = m_hbar->value();
    m_ScrollY = m_vbar->value();
    m_InScrollUpdate = false;
    Draw();
}

void PictureEditorBase::OnScrollAction(Qt::Orientation orientation, int action)
{
    const bool horizontal = orientation == Qt::Horizontal;
    QScrollBar* bar = horizontal ? m_hbar : m_vbar;
    int& pos = horizontal ? m_ScrollX : m_ScrollY;
    const int span = horizontal ? m_view->width() : m_view->height();
    const int line = std::max(1, span / 10), page = std::max(1, span / 2);
    int next = pos;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: next -= line; break;
    case QAbstractSlider::SliderSingleStepAdd: next += line; break;
    case QAbstractSlider::SliderPageStepSub: next -= page; break;
    case QAbstractSlider::SliderPageStepAdd: next += page; break;
    // The horizontal bar's end requests move by a line; the vertical bar's do nothing.
    case QAbstractSlider::SliderToMinimum: next = horizontal ? next - line : next; break;
    case QAbstractSlider::SliderToMaximum: next = horizontal ? next + line : next; break;
    case QAbstractSlider::SliderMove: next = bar->sliderPosition(); break;
    default: return;
    }
    next = std::clamp(next, 0, bar->maximum());
    bar->setSliderPosition(next);
    pos = next;
    Draw();
}

void PictureEditorBase::OnWheelStep(QPoint pointer, bool forward)
{
    const int old = std::clamp(m_Zoom, kMinZoom, kMaxZoom);
    int zoom = old;
    if (forward && old <= 6)
        ++zoom;
    if (!forward && old > 1)
        --zoom;
    if (zoom == old)
        return;
    const QRect area = WheelArea();
    QPoint p = WheelPoint(pointer);
    p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right())));
    p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom())));
    const int cx = area.width() / 2, cy = area.height() / 2;
    // The dot under the pointer comes to the view's centre.
    m_ScrollX += (p.x() - cx) / old + cx / old - cx / zoom;
    m_ScrollY += (p.y() - cy) / old + cy / old - cy / zoom;
    m_Zoom = zoom;
    m_ScrollX = std::max(0, m_ScrollX);
    m_ScrollY = std::max(0, m_ScrollY);
    UpdateScrollBars();
}

void PictureEditorBase::OnMouseMove(QPointF p, Qt::MouseButtons buttons)
{
    if (m_PalettePanel && m_PalettePanel->isActiveWindow())
        activateWindow();
    if ((buttons & Qt::LeftButton) && m_LeftDown)
        OnLeftPress(p);
}

void PictureEditorBase::DrawGrid(gfx::Bitmap& dst, int pw, int ph) const
{
    if (m_Grid <= 0 || pw <= 0 || ph <= 0)
        return;
    const int64_t sx = m_ScrollX, sy = m_ScrollY;
    // Only the cells whose frames reach the bitmap are framed; the others would be clipped.
    // The lines are one canvas dot, on the picture dots' edges.
    auto firstCell = [&](int64_t scroll) { return std::max<int64_t>(0, (scroll / m_Grid - 1) * m_Grid); };
    for (int64_t gy = firstCell(sy); gy < ph && Edge(gy - sy) < dst.height(); gy += m_Grid) {
        const int64_t bottom = Edge(std::min<int64_t>(gy + m_Grid, ph) - sy) + 1;
        for (int64_t gx = firstCell(sx); gx < pw && Edge(gx - sx) < dst.width(); gx += m_Grid) {
            const int64_t right = Edge(std::min<int64_t>(gx + m_Grid, pw) - sx) + 1;
            const int64_t left = Edge(gx - sx), top = Edge(gy - sy);
            if (right <= 0 || bottom <= 0)
                continue;
            gfx::frameRect(dst, gfx::Rect::fromEdges(int(left), int(top), int(right), int(bottom)), kMagenta);
        }
    }
}

double PictureEditorBase::Dots() const
{
    return screendots::ratioOf(*m_view);
}

int PictureEditorBase::Edge(int64_t n) const
{
    // Rounded up, as the nearest-neighbour stretch starts its blocks.
    const double e = std::ceil(double(n) * ScreenZoom() - 1e-9);
    return int(std::clamp(e, -double(1 << 30), double(1 << 30)));
}

QPoint PictureEditorBase::CanvasDotAt(QPointF p) const
{
    // A pointer on a screen dot of its own is at that dot's logical place; a logical point
    // between two screen dots (1.5) goes with the later one, as the blocks start there.
    const double d = Dots();
    return QPoint(int(std::ceil(p.x() * d - 1e-6)), int(std::ceil(p.y() * d - 1e-6)));
}

int PictureEditorBase::DotOfCanvas(int canvasDot) const { return int(std::floor(canvasDot / ScreenZoom())); }

void PictureEditorBase::StretchDots(gfx::Bitmap& dst, int x, int y, const gfx::Bitmap& src, gfx::Rect srcRect) const
{
    // The stretch makes its blocks exact where the count of dots times the zoom is whole:
    // the counts are taken up to such a length, the dots beyond the source left alone.
    const double z = ScreenZoom();
    int step = 1;
    while (step < 8 && std::abs(step * z - std::round(step * z)) > 1e-9)
        ++step;
    const int w = (srcRect.w + step - 1) / step * step, h = (srcRect.h + step - 1) / step * step;
    gfx::stretch(dst, {x, y, Edge(w), Edge(h)}, src, {srcRect.x, srcRect.y, w, h});
}

gfx::Bitmap& PictureEditorBase::CanvasForView()
{
    const double d = Dots();
    const int w = screendots::length(m_view->width(), d), h = screendots::length(m_view->height(), d);
    if (m_canvas.isNull() || m_canvas.width() != w || m_canvas.height() != h || m_canvas.bitsPerPixel() != OffscreenDepth())
        m_canvas = gfx::Bitmap(w, h, OffscreenDepth());
    return m_canvas;
}

void PictureEditorBase::ShowCanvas(const QRect& dots)
{
    if (dots.isNull()) {
        m_view->update();
        return;
    }
    const QRect changed = screendots::logicalCover(dots, Dots());
    // Cells painted before the view gets to repaint (a fast stroke) are shown as one
    // rectangle once there are many: a region of thousands of cells costs more to build
    // than the copy of their bounds.
    m_dirtyBounds |= changed;
    if (++m_dirtyCells <= kSeparateCells)
        m_view->update(changed);
    else
        m_view->update(m_dirtyBounds);
}

} // namespace tolva::mapedit
