#pragma once

namespace tolva::app {

// The main window's Play Music button: plays the selected music entry and, while the
// sequenced song plays, turns into its Stop Music button.
class CTolvaEditorDlg;

void InstallMusicCommands(CTolvaEditorDlg& window);

} // namespace tolva::app
