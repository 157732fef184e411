#pragma once
// The main window's commands on the open mod as a whole: New, the silent save, Save and
// Test, Compile Release Mod, Compile and Extract Maps, Options, Load and Unload Mod Code.
// (Load and Save live with the window itself.)
#include <string>

namespace tolva::model {
class ModConfigResource;
}

namespace tolva::app {

class CTolvaEditorDlg;

// Gives the window the handlers of these commands. Load and Unload Mod Code get theirs only
// when a mod code host is installed in the window's services.
void RegisterModCommands(CTolvaEditorDlg& window);

// What New creates, once the game program and the create-mod dialog have been answered.
struct NewModRequest {
    std::string gameFolder;   // with its trailing '/'
    std::string dataPath;     // the mod folder's name below the game folder
    std::string title;
    std::string author;
    bool includeAssets = false;
};

// The new mod's folder: the game folder and the data path joined, with forward slashes.
std::string NewModPath(const std::string& gameFolder, const std::string& dataPath);

// Creates the mod folder of a request and saves its mod file, without touching the open
// mod: writes the embedded base mod as the game's data/dbg-mod.qvmod when that cannot be
// read, fills the new mod from the base data and, with the assets, writes the separate
// files of every copied compiled map ("Failed to open stage '%s'!" for one that does not
// read). On success out holds the new mod, saved and read back. On failure error says why
// (for a message box); files already copied stay.
bool CreateModFolder(const NewModRequest& request, model::ModConfigResource& out, std::string& error);

} // namespace tolva::app
