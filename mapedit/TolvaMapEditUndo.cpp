// The map editor's undo and redo commands over its undo ring.
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"

#include <QAction>

UndoEntityChange* TolvaMapEditDlg::PushUndo(bool tileSnapshot, const char* actionName)
{
    UndoEntityChange* change = m_Undo.push(tileSnapshot, actionName, m_Map);
    UpdateUndoMenu();
    return change;
}

void TolvaMapEditDlg::Undo()
{
    // A step taken back in the middle of a drag would fight the drag.
    if (m_EntityGrabbed || !m_Undo.undo(m_Map, m_SelectedEntity))
        return;
    ShowSelectedEntityInPanel();
    UpdateUndoMenu();
    Redraw(true);
}

void TolvaMapEditDlg::Redo()
{
    if (m_EntityGrabbed || !m_Undo.redo(m_Map, m_SelectedEntity))
        return;
    ShowSelectedEntityInPanel();
    UpdateUndoMenu();
    Redraw(true);
}

void TolvaMapEditDlg::UpdateUndoMenu()
{
    QAction* undo = Action(mapedit::ID_EDIT_UNDO);
    QAction* redo = Action(mapedit::ID_EDIT_REDO);
    undo->setText(QString::fromStdString(m_Undo.undoMenuText()));
    undo->setEnabled(m_Undo.canUndo());
    redo->setText(QString::fromStdString(m_Undo.redoMenuText()));
    redo->setEnabled(m_Undo.canRedo());
}
