#include "app/ModCodeCommands.h"

#include "app/MainWindow.h"
#include "model/EditorMod.h"
#include "modhost/ModCodeHost.h"

void InstallModCodeCommands(CTolvaEditorDlg& window, ModCodeHost& host)
{
    CTolvaEditorDlg* w = &window;
    ModCodeHost* h = &host;
    // The command itself is the user's consent to run the mod's code: no question.
    w->SetCommandHandler(mainwnd::ID_DATA_LOAD_MOD_CODE, [w, h] {
        // On failure the host has shown its own messages; the items stay as they were.
        if (h->LoadModCode(g_OpenMod.config.path, true, ModCodeConsent::Given))
            w->UpdateEnabling();
    });
    w->SetCommandHandler(mainwnd::ID_DATA_UNLOAD_MOD_CODE, [w, h] {
        if (!h->codeLoaded())
            return;
        h->Unload();
        w->UpdateEnabling();
    });
}
