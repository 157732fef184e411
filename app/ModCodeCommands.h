#pragma once
// The main window's Data > "Load Mod Code" and "Unload Mod Code" commands.
class CTolvaEditorDlg;
class ModCodeHost;

// Registers both commands on the window, acting on the host (which must outlive the window).
void InstallModCodeCommands(CTolvaEditorDlg& window, ModCodeHost& host);
