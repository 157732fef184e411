#include "app/NpcTableCommands.h"

#include "app/TolvaEditorDlg.h"
#include "platform/ui.h"
#include "tables/NPCTableEditorDlg.h"

using namespace tolva::tables;

namespace tolva::app {

void InstallNpcTableCommands(CTolvaEditorDlg& window)
{
    window.SetCommandHandler(mainwnd::IDC_EDIT_NPC_TABLE, [&window] {
        // The editor marks the mod modified itself when it writes the table back. It is
        // kept between opens (its controls cost more to make than the rest of opening).
        tolva::ui::host().execDialog(NPCTableEditorDlg::ForOpening(window.mainWidget()));
    });
}

} // namespace tolva::app
