#pragma once
// What the windows below the main window (map editor, script editor, table editors) may ask
// of it. The main window implements this and sets g_MainDlg while it exists, so that those
// windows never include anything from app/.
#include <string>
#include <vector>

class QWidget;
namespace tolva::model {
class TolvaBitMap;
}

namespace tolva::widgets {

class MainWindowLink {
public:
    // The lists whose texts other dialogs copy (the map properties dialog's drop-downs).
    enum class NameList { Tilesets, Spritesets, Backgrounds };

    virtual ~MainWindowLink() = default;

    // The main window itself, as the parent of message boxes and dialogs.
    virtual QWidget* mainWidget() = 0;

    // The open mod's unsaved-changes flag, which Save clears and the quit path asks about.
    virtual bool isModModified() const = 0;
    virtual void setModModified(bool modified) = 0;

    // Rewrites line mapIndex of the map list from the open mod's map entry ("[%.3i] %s (%s)"),
    // keeping the list's selection.
    virtual void rewriteMapListLine(int mapIndex) = 0;
    // Refills every resource list from the open mod.
    virtual void refreshLists() = 0;
    // The texts of one of the main window's lists, in the list's order.
    virtual std::vector<std::string> listTexts(NameList which) const = 0;

    // The skin picture the skinned controls draw from (empty when it failed to load).
    virtual const model::TolvaBitMap& skinImage() const = 0;

    // Opens a map of the open mod in a map tab (selecting its tab when it is already open).
    virtual void openMapTab(int mapIndex) = 0;
    // Opens a script file in the script editor; mapIndex is the map it belongs to, or -1.
    virtual void openScript(const std::string& path, int mapIndex) = 0;
    // A map editor stored new properties into entry mapIndex; oldFile is the map's file name
    // before (its files may have been renamed): the other windows on that map follow.
    virtual void mapEntryChanged(const std::string& /*oldFile*/, int /*mapIndex*/) {}
};

// The one main window while it exists; null otherwise (and in tests that build none).
extern MainWindowLink* g_MainDlg;

} // namespace tolva::widgets
