#pragma once

namespace tolva::app {

// The main window's Edit Tile Set, Edit Sprite Set and Edit Background commands: each opens
// the selected entry's picture in its editor.
class CTolvaEditorDlg;

void InstallPictureEditorCommands(CTolvaEditorDlg& window);

} // namespace tolva::app
