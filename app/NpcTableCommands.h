#pragma once

namespace tolva::app {

// The main window's Edit NPC table command: runs the NPC table editor on the open mod.
class CTolvaEditorDlg;

void InstallNpcTableCommands(CTolvaEditorDlg& window);

} // namespace tolva::app
