// The mouse side of the map editor: the window as its tools see it (the tools and their
// loop are mapedit::MapToolLoop), what follows the pointer, and the undo and redo commands.
#include "mapedit/MapEditToolContext.h"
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
#include <cmath>

using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

// ---- Helpers -----------------------------------------------------------------------------

namespace tolva::mapedit {

QPoint TolvaMapEditDlg::TileAt(QPoint p) const { return m_Viewport.tileTowardZero(p); }

// A view point counts only when it lies in the widget's rectangle and its tile is on the map.
// Because the tile is cut towards zero, the view-rectangle test is what excludes points outside
// the widget.
bool TolvaMapEditDlg::PointCounts(QPoint p) const
{
    const QPoint t = TileAt(p);
    return m_View->rect().contains(p) && t.x() >= 0 && t.y() >= 0 && t.x() < m_Document.map().width &&
        t.y() < m_Document.map().height;
}

TileSelection TolvaMapEditDlg::selection() const
{
    // cols comes from the map's tileset even without a picker; without a picker the selection
    // stays the default first tile 0, 1 by 1.
    TileSelection sel;
    sel.cols = m_Document.map().tileset.Columns();
    if (m_TilesetPicker) {
        sel.first = m_TilesetPicker->firstTile();
        sel.w = m_TilesetPicker->SelectionWidth();
        sel.h = m_TilesetPicker->SelectionHeight();
    }
    return sel;
}

void TolvaMapEditDlg::redrawCells(const std::vector<uint32_t>& cells)
{
    m_Document.cellsChanged(cells);
}

void TolvaMapEditDlg::setEditorTitle(const QString& title)
{
    // With a tab manager the title goes on the tabbed window, otherwise on this editor. It is
    // compared first, so an unchanged title is not set again on every mouse move.
    QWidget* target = m_pTabManager ? static_cast<QWidget*>(m_pTabManager) : this;
    if (target->windowTitle() != title)
        target->setWindowTitle(title);
}

// ---- The window as the tools see it -------------------------------------------------------

TolvaMap& TolvaMapEditDlg::ToolContext::map() { return m_editor.m_Document.map(); }
bool TolvaMapEditDlg::ToolContext::mapLoaded() const { return m_editor.m_Loaded; }
EditMode TolvaMapEditDlg::ToolContext::editMode() const { return m_editor.editMode(); }

// Without a tool panel the tools act as if Draw were checked.
Tool TolvaMapEditDlg::ToolContext::checkedTool() const
{
    return m_editor.m_ToolPanel ? m_editor.m_ToolPanel->CheckedTool() : Tool::Draw;
}

bool TolvaMapEditDlg::ToolContext::pressesArmed() const { return m_editor.m_OpeningClick->armed(); }
QPoint TolvaMapEditDlg::ToolContext::tileAt(QPoint p) const { return m_editor.TileAt(p); }

// Rounded down, unlike tileAt: a point half a tile before column 0 is cell -1 here but tile 0
// there.
QPoint TolvaMapEditDlg::ToolContext::cellUnder(QPoint p) const { return m_editor.m_Viewport.tileFloor(p); }

bool TolvaMapEditDlg::ToolContext::pointCounts(QPoint p) const { return m_editor.PointCounts(p); }
bool TolvaMapEditDlg::ToolContext::inView(QPoint p) const { return m_editor.m_View->rect().contains(p); }
TileSelection TolvaMapEditDlg::ToolContext::selection() const { return m_editor.selection(); }

// Without a picker the count stays 0, so a picked brush never expires by clicks.
int TolvaMapEditDlg::ToolContext::pickerClicks() const
{
    return m_editor.m_TilesetPicker ? m_editor.m_TilesetPicker->clickCount() : 0;
}

void TolvaMapEditDlg::ToolContext::setPickerEnabled(bool enabled)
{
    if (m_editor.m_TilesetPicker)
        m_editor.m_TilesetPicker->setEnabled(enabled);
}

int TolvaMapEditDlg::ToolContext::selectedZone() const
{
    // -1 means that no zone is painted when there is no zone panel.
    return m_editor.m_ZonePanel ? m_editor.m_ZonePanel->GetSelectedZone() : -1;
}

bool TolvaMapEditDlg::ToolContext::zoneFillMode() const
{
    return m_editor.m_ZonePanel && m_editor.m_ZonePanel->IsFillMode();
}

void TolvaMapEditDlg::ToolContext::selectZone(int zone)
{
    if (m_editor.m_ZonePanel)
        m_editor.m_ZonePanel->SelectZone(zone);
}

// A tile step always takes a snapshot of the tiles.
void TolvaMapEditDlg::ToolContext::pushTileStep(const char* actionName) { m_editor.PushUndo(true, actionName); }

void TolvaMapEditDlg::ToolContext::recordEntityStep(const char* actionName, int kind, int index,
                                                    const MapEntity& before)
{
    m_editor.recordEntityStep(actionName, kind, index, before);
}

void TolvaMapEditDlg::ToolContext::markModifiedByStep() { m_editor.MarkModifiedByStep(); }
void TolvaMapEditDlg::ToolContext::setModified(bool modified) { m_editor.SetModified(modified); }
void TolvaMapEditDlg::ToolContext::redrawCells(const std::vector<uint32_t>& cells) { m_editor.redrawCells(cells); }
void TolvaMapEditDlg::ToolContext::redrawCell(int x, int y) { m_editor.RedrawCell(x, y); }
void TolvaMapEditDlg::ToolContext::redraw() { m_editor.Redraw(false); }
int TolvaMapEditDlg::ToolContext::selectedEntity() const { return m_editor.m_Document.selectedEntity(); }
void TolvaMapEditDlg::ToolContext::pickEntityAt(QPoint p) { m_editor.PickEntityAt(p); }
void TolvaMapEditDlg::ToolContext::syncNpcOfEntity(int index) { m_editor.m_PreviewTick->SyncNpcOfEntity(index); }
void TolvaMapEditDlg::ToolContext::followPointer(QPoint p) { m_editor.followPointer(p); }

// The context is made first, because the loop's constructor hands it to every tool by reference.
void TolvaMapEditDlg::buildTools()
{
    m_toolContext = std::make_unique<ToolContext>(*this);
    m_Tools = std::make_unique<MapToolLoop>(*m_toolContext);
}

// ---- Mouse handlers -----------------------------------------------------------------------

void TolvaMapEditDlg::OnMouseMove(Qt::MouseButtons buttons, QPoint p) { m_Tools->move(buttons, p); }

void TolvaMapEditDlg::OnLButtonDown(Qt::MouseButtons buttons, QPoint p) { m_Tools->press(Qt::LeftButton, buttons, p); }

void TolvaMapEditDlg::OnLButtonUp(Qt::MouseButtons buttons, QPoint p) { m_Tools->release(Qt::LeftButton, buttons, p); }

void TolvaMapEditDlg::OnRButtonDown(Qt::MouseButtons buttons, QPoint p) { m_Tools->press(Qt::RightButton, buttons, p); }

void TolvaMapEditDlg::OnRButtonUp(Qt::MouseButtons buttons, QPoint p) { m_Tools->release(Qt::RightButton, buttons, p); }

void TolvaMapEditDlg::followPointer(QPoint p)
{
    // The loop sets the hover before calling this, so it is the cell under p at this move.
    const QPoint hover = m_Tools->hover();
    // The point hosted NPCs follow is the mouse, in map pixels.
    NpcPreview& preview = npcPreview();
    if (preview.codeLoaded())
        preview.setFocusPosition(m_Viewport.mapDotAt(p).x(), m_Viewport.mapDotAt(p).y());
    // The test uses the hover cell, not the cut tile; the title then shows that cell's
    // coordinates.
    const bool counts = m_View->rect().contains(p) && hover.x() < m_Document.map().width && hover.y() < m_Document.map().height;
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
        setEditorTitle(base + QStringLiteral(" (%1, %2)").arg(hover.x()).arg(hover.y()));
        // The cursor is that of the tool a left press would take now.
        m_View->setCursor(m_Tools->cursor());
    } else {
        setEditorTitle(base);
        m_View->setCursor(Qt::ArrowCursor);
    }
    // The hover frame is drawn again whether or not the point counts.
    drawHoverFrame();
}

// ---- Undo and redo ------------------------------------------------------------------------

UndoEntityChange* TolvaMapEditDlg::PushUndo(bool tileSnapshot, const char* actionName)
{
    // The undo menu's text and enabled state follow every pushed step.
    UndoEntityChange* change = m_Document.pushUndo(tileSnapshot, actionName);
    UpdateUndoMenu();
    return change;
}

void TolvaMapEditDlg::onMapChanged(const MapChange& change)
{
    switch (change.what) {
    case MapChange::What::Resized:
        // The layers are rebuilt for the new size before the scroll bars and the full redraw use
        // them.
        m_Layers.recreate();
        UpdateScrollBars();
        Redraw(true);
        break;
    case MapChange::What::Cells:
        // Cells are row-major indices: with width 20, cell 45 is (45 % 20, 45 / 20) = (5, 2). A
        // width of 0 skips the loop, avoiding the division.
        if (const int w = m_Document.map().width; w > 0) {
            for (uint32_t c : change.cells)
                m_Layers.redrawCell(int(c % uint32_t(w)), int(c / uint32_t(w)));
            Redraw(false);
        }
        break;
    case MapChange::What::Entities: Redraw(false); break;
    }
}

void TolvaMapEditDlg::Undo()
{
    // This does nothing while the entity drag holds an entity, so the ring is not moved under a
    // drag in progress.
    if (!CanUndo() || m_Tools->entityDrag().grabbed())
        return;
    m_Document.undo();
    // The entity panel shows the selection as the undone step left it.
    ShowSelectedEntityInPanel();
    UpdateUndoMenu();
}

void TolvaMapEditDlg::Redo()
{
    if (!CanRedo() || m_Tools->entityDrag().grabbed())
        return;
    m_Document.redo();
    ShowSelectedEntityInPanel();
    UpdateUndoMenu();
}

void TolvaMapEditDlg::UpdateUndoMenu()
{
    QAction* undo = Action(ID_EDIT_UNDO);
    QAction* redo = Action(ID_EDIT_REDO);
    // If either action is missing, neither is updated.
    if (!undo || !redo)
        return;
    // Both texts come from the document's undo ring; enabled follows CanUndo and CanRedo.
    undo->setText(QString::fromStdString(m_Document.undoRing().undoMenuText()));
    undo->setEnabled(CanUndo());
    redo->setText(QString::fromStdString(m_Document.undoRing().redoMenuText()));
    redo->setEnabled(CanRedo());
}

} // namespace tolva::mapedit
