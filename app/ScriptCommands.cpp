#include "app/ScriptCommands.h"

#include "app/TolvaEditorDlg.h"
#include "model/EditorMod.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "script/ScriptEditorDlg.h"
#include "widgets/ShownLine.h"

#include <QListWidget>
#include <QPointer>
#include <cstring>

using namespace tolva::script;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::app {

namespace {
QPointer<ScriptEditorDlg> g_scriptEditor;
QPointer<CTolvaEditorDlg> g_scriptOwner;

// Made on first use, as a window of its own (not a child) that the main window destroys
// with itself.
ScriptEditorDlg* editor()
{
    if (!g_scriptEditor && g_scriptOwner) {
        g_scriptEditor = new ScriptEditorDlg(g_scriptOwner.data());
        g_scriptEditor->hide();
    }
    return g_scriptEditor.data();
}

void showScript(const std::string& path, int mapIndex)
{
    if (!editor())
        return;
    // A script that cannot be opened has been reported; the editor stays as it was.
    if (!g_scriptEditor->OpenScript(path, mapIndex))
        return;
    g_scriptEditor->show();
    g_scriptEditor->raise();
    g_scriptEditor->activateWindow();
}

// A name that builds a script's path must stay one component of the mod's folders.
bool refuseUnsafe(CTolvaEditorDlg& window, const std::string& name, const char* what)
{
    if (tolva::fs::isSafeName(name))
        return true;
    tolva::ui::messageBox(&window,
                          QStringLiteral("\"%1\" is not a valid %2 file name.")
                              .arg(tolva::text::fromBytes(name), QString::fromLatin1(what)),
                          QStringLiteral("Error"));
    return false;
}

void OnEditScript(CTolvaEditorDlg& window)
{
    const int row = shownline::of(*window.m_ScriptList);
    if (row < 0) {
        tolva::ui::messageBox(&window, QStringLiteral("Select a script first."), QStringLiteral("Error"));
        return;
    }
    // The line is a file's name as the system gave it.
    const std::string line = tolva::text::toPath(window.m_ScriptList->item(row)->text());
    if (line.empty())
        return;
    if (!refuseUnsafe(window, line, "script"))
        return;
    // The scripts of this list belong to no map.
    showScript(g_OpenMod.config.path + "/" + line + ".tsc", -1);
}

void OnEditMapScript(CTolvaEditorDlg& window)
{
    const int index = shownline::of(*window.m_MapList);
    if (index < 0 || index >= static_cast<int>(g_OpenMod.config.mapCount()))
        return;
    const QVMOD_MAP_STRUCT& entry = g_OpenMod.config.maps[static_cast<size_t>(index)];
    const std::string file(tolva::text::fieldText(entry.file, sizeof entry.file));
    if (!refuseUnsafe(window, file, "map"))
        return;
    showScript(g_OpenMod.config.path + "/Stage/" + file + ".tsc", index);
}
} // namespace

ScriptEditorDlg* MainScriptEditor() { return editor(); }

void InstallScriptCommands(CTolvaEditorDlg& window)
{
    g_scriptOwner = &window;
    window.SetCommandHandler(mainwnd::IDC_EDIT_SCRIPT, [&window] { OnEditScript(window); });
    window.SetCommandHandler(mainwnd::ID_CTX_EDIT_SCRIPT, [&window] { OnEditScript(window); });
    window.SetCommandHandler(mainwnd::ID_CTX_EDIT_MAP_SCRIPT, [&window] { OnEditMapScript(window); });
    window.SetScriptOpener([](const std::string& path, int mapIndex) { showScript(path, mapIndex); });
    // Quitting never drops unsaved script text without a question.
    window.AddCloseQuestion([] { return !g_scriptEditor || g_scriptEditor->MaybeSaveChanges(); }, false);
    // Its script belongs to the open mod: it is forgotten before another mod opens.
    window.AddModCloser([] {
        if (g_scriptEditor)
            g_scriptEditor->CloseScript();
    });
    // A map renamed from the main window keeps its script open under the new name.
    CTolvaEditorDlg::MapWindowHooks hooks;
    hooks.entryChanged = [](const std::string& oldFile, int mapIndex, const StageRecord*) {
        const auto& maps = g_OpenMod.config.maps;
        if (!g_scriptEditor || mapIndex < 0 || static_cast<size_t>(mapIndex) >= maps.size())
            return;
        const char* file = maps[static_cast<size_t>(mapIndex)].file;
        const std::string stage = g_OpenMod.config.path + "/Stage/";
        g_scriptEditor->ScriptMoved(stage + oldFile + ".tsc",
                                    stage + std::string(tolva::text::fieldText(file, sizeof maps[0].file)) + ".tsc");
    };
    // A reorder or delete moves the map whose script is open: the editor follows it.
    hooks.listChanged = [] {
        if (g_scriptEditor)
            g_scriptEditor->FollowMapList();
    };
    window.AddMapWindowHooks(std::move(hooks));
}

} // namespace tolva::app
