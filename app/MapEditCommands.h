#pragma once

namespace tolva::mapedit {
class MapTabManager;
}

namespace tolva::app {

// The main window's map editing: Edit Map (button, double click and context menu) opens the
// selected map in the map tab window, and the quit path asks about open maps first.
class CTolvaEditorDlg;

// Creates the map tab window (owned by the main window) and registers the commands; returns
// the tab window.
mapedit::MapTabManager* InstallMapEditCommands(CTolvaEditorDlg& window);

} // namespace tolva::app
