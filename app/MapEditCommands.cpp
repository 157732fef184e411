#include "app/MapEditCommands.h"

#include "app/TolvaEditorDlg.h"
#include "mapedit/MapTabManager.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/fs.h"
#include "platform/ui.h"

#include <QListWidget>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace tolva::app {

namespace {
// Opens a map of the open mod in its tab and shows the tab window as the options say.
void OpenMapInTab(CTolvaEditorDlg& window, MapTabManager& tabs, int mapIndex)
{
    if (!tabs.OpenMap(mapIndex))
        return;
    if (!tabs.isVisible()) {
        if (g_Options.maximizeMapWindow)
            tabs.showMaximized();
        else
            tabs.show();
    } else if (tabs.isMinimized()) {
        // A minimised window is open but shows nothing: the map asked for comes back on the
        // screen, maximised again when it was.
        tabs.setWindowState(tabs.windowState() & ~Qt::WindowMinimized);
        tabs.show();
    }
    // The option brings the map window to the front, whether it was just shown or already
    // open behind the main window; without it the main window stays in front, the one the
    // keyboard goes to.
    QWidget& front = g_Options.focusMapWindowOnLoad ? static_cast<QWidget&>(tabs) : static_cast<QWidget&>(window);
    front.raise();
    front.activateWindow();
}
} // namespace

MapTabManager* InstallMapEditCommands(CTolvaEditorDlg& window)
{
    auto* tabs = new MapTabManager(&window);
    tabs->hide();
    // Edit Map and the map list's double click (the list commands) open maps through this.
    window.SetMapTabOpener([&window, tabs](int mapIndex) { OpenMapInTab(window, *tabs, mapIndex); });
    // Open maps are asked about before the mod itself, so that their saves reach the mod.
    window.AddCloseQuestion([tabs] { return tabs->AskToSaveAll(); }, true);
    // The tabs belong to the open mod: they close before another one opens.
    window.AddModCloser([tabs] { tabs->CloseWindow(); });
    CTolvaEditorDlg::MapWindowHooks hooks;
    hooks.entryClosing = [tabs](int mapIndex) { return tabs->CloseTabOfEntry(mapIndex); };
    hooks.listChanged = [tabs] { tabs->MapListChanged(); };
    hooks.entryChanged = [tabs](const std::string& oldFile, int mapIndex, const StageRecord* entryBefore) {
        tabs->MapEntryChanged(oldFile, mapIndex, entryBefore);
    };
    window.AddMapWindowHooks(std::move(hooks));
    return tabs;
}

} // namespace tolva::app
