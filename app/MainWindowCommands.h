#pragma once

namespace tolva::app {

// The main window's command files: each registers its handlers with the window.
class CTolvaEditorDlg;

// Called once by the window's constructor, so that every window, the editor's and a test's
// alike, has every command that is built.
void InstallMainWindowCommands(CTolvaEditorDlg& window);

} // namespace tolva::app
