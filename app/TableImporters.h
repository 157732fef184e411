#pragma once
// Importing the base game's map and music tables and map tile files into the open mod:
// every row's resources and map (or music name) are registered, each step reported in a
// log window.
#include <string>

namespace tolva::app {

class CTolvaEditorDlg;

void ImportStageTable(const std::string& path);
void ImportMrmapBin(const std::string& path);
void ImportMusicTable(const std::string& path);
// Picks map tile files and tables (several at once) and dispatches each.
void OnImportMap();

// Registers Import Map... and Import Maps... with the main window.
void InstallTableImporters(CTolvaEditorDlg& window);

} // namespace tolva::app
