/*
 * Gathers the main window's command files behind one call: each call below hands the window its
 * own handlers, so a window gets all of them from here.
 */
#include "app/MainWindowCommands.h"

#include "app/GameSettingsDlg.h"
#include "app/GameplayEditorCommands.h"
#include "app/ListCommands.h"
#include "app/ModCommands.h"
#include "app/ModPackerDlg.h"
#include "app/MusicCommands.h"
#include "app/NpcTableCommands.h"
#include "app/PictureEditorCommands.h"
#include "app/ScriptCommands.h"
#include "app/TableImporters.h"

namespace tolva::app {

void InstallMainWindowCommands(CTolvaEditorDlg& window)
{
    // Load and Unload Mod Code are among these only when the window's services have a mod code
    // host.
    RegisterModCommands(window);
    InstallTableImporters(window);
    InstallModPacker(window);
    InstallModSettings(window);
    InstallMusicCommands(window);
    InstallScriptCommands(window);
    InstallPictureEditorCommands(window);
    InstallListCommands(window);
    InstallGameplayEditorCommands(window);
    InstallNpcTableCommands(window);
}

} // namespace tolva::app
