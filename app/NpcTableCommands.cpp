#include "app/NpcTableCommands.h"

#include "app/MainWindow.h"
#include "platform/ui.h"
#include "tables/NPCTableEditorDlg.h"

void InstallNpcTableCommands(CTolvaEditorDlg& window)
{
    window.SetCommandHandler(mainwnd::IDC_EDIT_NPC_TABLE, [] {
        // The editor marks the mod modified itself when it writes the table back.
        NPCTableEditorDlg editor(nullptr);
        tolva::ui::host().execDialog(editor);
    });
}
