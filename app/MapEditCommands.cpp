#include "app/MapEditCommands.h"

#include "app/MainWindow.h"
#include "mapedit/MapTabManager.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "platform/fs.h"
#include "platform/ui.h"

#include <QListWidget>

using namespace tolva;

namespace {
void OnEditMap(CTolvaEditorDlg& window, MapTabManager& tabs)
{
    const QList<QListWidgetItem*> items = window.m_MapList->selectedItems();
    const int row = items.isEmpty() ? -1 : window.m_MapList->row(items.first());
    const auto& maps = g_OpenMod.config.maps;
    if (row < 0 || size_t(row) >= maps.size()) {
        ui::messageBox(&window, QStringLiteral("Select a map first."), QString::fromLatin1(kApplicationName));
        return;
    }
    // A free slot holds no map to open; re-creating one comes with the map properties dialog.
    if (maps[size_t(row)].isFreeSlot())
        return;
    if (!g_GameFolder.empty())
        fs::setCurrentFolder(g_GameFolder);
    if (!tabs.OpenMap(row))
        return;
    if (!tabs.isVisible()) {
        if (g_Options.maximizeMapWindow)
            tabs.showMaximized();
        else
            tabs.show();
    }
    if (!g_Options.focusMapWindowOnLoad)
        window.raise();
}
} // namespace

MapTabManager* InstallMapEditCommands(CTolvaEditorDlg& window)
{
    auto* tabs = new MapTabManager(&window);
    tabs->hide();
    window.SetCommandHandler(mainwnd::IDC_EDIT_MAP, [&window, tabs] { OnEditMap(window, *tabs); });
    window.SetCommandHandler(mainwnd::ID_CTX_EDIT_MAP, [&window, tabs] { OnEditMap(window, *tabs); });
    window.SetMapTabOpener([tabs](int mapIndex) {
        if (tabs->OpenMap(mapIndex) && !tabs->isVisible())
            tabs->show();
    });
    // Open maps are asked about before the mod itself, so that their saves reach the mod.
    window.AddCloseQuestion([tabs] { return tabs->AskToSaveAll(); }, true);
    return tabs;
}
