#pragma once

namespace tolva::app {

// The main window's Edit Bullets and Edit Weapons commands (the Edit Gameplay pop-up): each
// runs its table editor modally and marks the mod modified when the editor ends with OK.
class CTolvaEditorDlg;

void InstallGameplayEditorCommands(CTolvaEditorDlg& window);

} // namespace tolva::app
