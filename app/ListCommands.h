#pragma once

namespace tolva::app {

// The commands of the main window's seven lists (add, edit, copy, delete of maps,
// tilesets, sprite sets, backgrounds, areas and music) and the whole-mod commands whose
// windows live in app/: Reorder Maplist and Edit Text Script Commands.
class CTolvaEditorDlg;

// Registers every list command whose window exists; the others keep no handler and stay
// disabled.
void InstallListCommands(CTolvaEditorDlg& window);

} // namespace tolva::app
