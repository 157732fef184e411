/*
 * Binds the Edit Bullets and Edit Weapons commands to one template that runs the given table
 * editor modally and marks the mod modified when the editor ends with OK.
 */
#include "app/GameplayEditorCommands.h"

#include "app/TolvaEditorDlg.h"
#include "platform/ui.h"
#include "tables/DlgBulletEditor.h"
#include "tables/DlgWeaponEditor.h"

using namespace tolva;
using namespace tolva::app::mainwnd;
using namespace tolva::tables;

namespace tolva::app {

namespace {
template <class Editor>
void RunTableEditor(CTolvaEditorDlg& window)
{
    // Run with no parent, as a window of its own.
    Editor editor(nullptr);
    // Cancel leaves m_Modified as it was, so an earlier unsaved change still counts.
    if (ui::host().execDialog(editor) == QDialog::Accepted)
        window.m_Modified = true;
}
} // namespace

void InstallGameplayEditorCommands(CTolvaEditorDlg& window)
{
    window.SetCommandHandler(ID_CTX_EDIT_BULLETS, [&window] { RunTableEditor<DlgBulletEditor>(window); });
    window.SetCommandHandler(ID_CTX_EDIT_WEAPONS, [&window] { RunTableEditor<DlgWeaponEditor>(window); });
}

} // namespace tolva::app
