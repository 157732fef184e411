#pragma once
// What the image editor and the tileset editor share: menu 146, the zoomed and scrolled
// client area with its scroll bars, the mouse wheel zoom, the floating palette window, the
// palette editor, the grid commands and the close question.
#include "mapedit/PaletteWindows.h"
#include "model/TolvaBitMap.h"
#include "platform/gfx.h"

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <map>
#include <memory>

class QAction;
class QMenuBar;
class QScrollBar;

namespace tolva::mapedit {

namespace pictureedit {
enum CommandId : int {
    ID_FILE_SAVE = 57603, ID_FILE_EXIT = 32847,
    ID_GRID_OFF = 32822, ID_GRID_16 = 32821, ID_GRID_32 = 32812, ID_GRID_64 = 32820,
    ID_TOOLS_RESIZE = 32845, ID_TOOLS_EDIT_PALETTE = 32846,
};
inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 7;
inline constexpr tolva::gfx::Color kMagenta = 0xFF00FF;
// The program's pencil cursor, hot spot at its tip.
QCursor PencilCursor();
// The depth of the off-screen bitmaps (the option, where it names one we can make).
int OffscreenDepth();
} // namespace pictureedit

class PictureEditorBase : public QDialog {
    Q_OBJECT
public:
    ~PictureEditorBase() override;

    std::unique_ptr<PaletteSelectDlg> m_PalettePanel;
    bool m_Modified = false;
    bool m_CloseRequested = false;
    bool m_LeftDown = false;
    int m_Grid = 0;
    QPoint m_LastDot;
    bool m_InScrollUpdate = false;
    int m_Zoom = 2;
    int m_ScrollX = 0;
    int m_ScrollY = 0;

    QAction* Action(int id) const;
    // The view: the client area less the scroll bars; mouse events arrive here.
    QWidget* View() const { return m_view; }
    QScrollBar* HorizontalBar() const { return m_hbar; }
    QScrollBar* VerticalBar() const { return m_vbar; }
    // What the view shows (the last drawing, with the dots and marks drawn since).
    const tolva::gfx::Bitmap& Canvas() const { return m_canvas; }

    void OnCommand(int id);
    void UpdateScrollBars();
    virtual void Draw() = 0;

public slots:
    void accept() override {}   // Enter does nothing
    void reject() override;     // Escape does nothing; the close step runs only when asked

protected:
    explicit PictureEditorBase(QWidget* parent);

    virtual model::TolvaBitMap& Picture() = 0;
    // The width that the picture's zoomed width must fit in, for a client width.
    virtual int ViewWidthFor(int clientWidth) const { return clientWidth; }
    // The horizontal page, in picture dots.
    virtual int HorizontalPage(int clientWidth, int zoom) const { return clientWidth / zoom; }
    // The wheel's pointer mapped into the zoomed area, and that area.
    virtual QPoint WheelPoint(QPoint p) const { return p; }
    virtual QRect WheelArea() const;
    virtual bool SaveFiles() = 0;   // shows its own message on failure
    virtual void OnResize() = 0;
    virtual void OnLeftPress(QPointF p) = 0;
    virtual void OnMouseMove(QPointF p, Qt::MouseButtons buttons);
    virtual void OnContextMenu(QPoint local, QPoint global) {}
    // Set-up on opening (the first show).
    virtual void OnInitDialog();

    void UpdatePalette();
    void OnEditPalette();
    void SetGrid(int spacing);
    void OnScrollAction(Qt::Orientation orientation, int action);
    void OnWheelStep(QPoint pointer, bool forward);
    // The grid's magenta frames, for the picture scrolled and zoomed, onto a bitmap whose
    // origin is the picture's scroll position.
    void DrawGrid(tolva::gfx::Bitmap& dst, int pictureWidth, int pictureHeight) const;
    // The canvas is composed in the screen's own dots (Dots() of them per logical dot), so
    // that frames are one screen dot and picture dots whole blocks of screen dots.
    double Dots() const;
    // Screen dots per picture dot.
    double ScreenZoom() const { return std::max(1, m_Zoom) * Dots(); }
    // The canvas column (or row) where picture dot n, counted from the scroll position,
    // begins: picture dot n covers [Edge(n), Edge(n + 1)).
    int Edge(int64_t n) const;
    bool InView(QPointF p) const { return p.x() >= 0 && p.y() >= 0 && p.x() < m_view->width() && p.y() < m_view->height(); }
    // The canvas dot under a view point (logical dots, as the mouse gives them).
    QPoint CanvasDotAt(QPointF p) const;
    // The picture dot shown at a canvas dot, counted from the scroll position.
    int DotOfCanvas(int canvasDot) const;
    // Picture dots src (w x h from its top-left) stretched nearest-neighbour onto dst with
    // their top-left at canvas dot (x, y), each a whole block on the Edge() lines.
    void StretchDots(tolva::gfx::Bitmap& dst, int x, int y, const tolva::gfx::Bitmap& src, tolva::gfx::Rect srcRect) const;
    tolva::gfx::Bitmap& CanvasForView();
    // Repaints the view where it shows the canvas dots in `changed` (all of it when null).
    void ShowCanvas(const QRect& changed = QRect());

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    tolva::gfx::Bitmap m_canvas;

private:
    friend class PictureEditorView;
    friend class PictureEditorClient;
    void CancelStep();
    void LayoutClient(bool hbar, bool vbar);
    // Shows the palette window once the editor is on the screen.
    void ShowPalette();
    // The shown palette goes beside the editor's frame where it is now.
    void PlacePalette();
    // ... again where the editor's frame, or the palette's, is no longer the one it was
    // placed with.
    void KeepPaletteBeside();
    class WindowSystemWatch;
    std::unique_ptr<WindowSystemWatch> m_windowSystemWatch;
    QRect m_paletteOwnerFrame;          // the editor's frame the palette was placed beside
    QMargins m_paletteMargins;          // the palette's frame margins then
    bool m_paletteCheckAsked = false;   // the palette's place is to be looked at

    QMenuBar* m_menuBar;
    QWidget* m_client;
    QWidget* m_view;
    QScrollBar* m_hbar;
    QScrollBar* m_vbar;
    std::map<int, QAction*> m_actions;
    bool m_opened = false;
    bool m_paletteWaiting = false;   // the palette waits for the editor to be on the screen
    bool m_paletteFraming = false;   // the palette waits for its frame
    int m_wheelRest = 0;
    static constexpr int kSeparateCells = 16;
    int m_dirtyCells = 0;
    QRect m_dirtyBounds;
};

} // namespace tolva::mapedit
