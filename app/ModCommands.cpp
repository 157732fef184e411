#include "app/ModCommands.h"

#include "app/CreateModDlg.h"
#include "app/TolvaEditorDlg.h"
#include "app/OptionsDlg.h"
#include "widgets/ConsoleErrors.h"
#include "model/CompiledMapResource.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "model/MapJobs.h"
#include "model/ModFile.h"
#include "model/NpcNameTable.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/proc.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <span>

using namespace tolva::app::mainwnd;
using namespace tolva;
using namespace tolva::widgets;
using namespace tolva::model;

namespace tolva::app {

namespace {

// Command ids without a menu item, accelerator or control.
constexpr int ID_SAVE_SILENTLY = 32886;
constexpr int ID_COMMAND_32775 = 32775;
constexpr int ID_COMMAND_32903 = 32903;

// The id of the embedded base mod (a mod file in its full form).
constexpr const char* kBaseModResource = "5";
// The game program that Save and Test starts and the mod code host loads.
constexpr const char* kGameProgram = "Merrowin.exe";

std::string joinGameFolder(const std::string& gameFolder, const std::string& name)
{
    const bool endsInSeparator = !gameFolder.empty() && (gameFolder.back() == '/' || gameFolder.back() == '\\');
    return endsInSeparator ? gameFolder + name : gameFolder + "/" + name;
}

// The game's base mod file, written from the embedded copy when it cannot be read.
void ensureBaseModFile(const std::string& gameFolder)
{
    const std::string file = fs::toSlashes(joinGameFolder(gameFolder, "data/dbg-mod.qvmod"));
    if (FileExists(file))
        return;
    size_t length = 0;
    std::unique_ptr<uint8_t[]> bytes = LoadRcData(kBaseModResource, length);
    if (!bytes)
        return;
    // A data folder that cannot take the file gets nothing; the mod is made all the same.
    fs::replaceFileAtomically(file, std::span<const uint8_t>(bytes.get(), length), false);
}

void showError(QWidget* parent, const std::string& text)
{
    ui::messageBox(parent, text::fromPath(text), QStringLiteral("ERROR"), ui::Buttons::Ok, ui::Icon::Error);
}

class ModCommands {
public:
    explicit ModCommands(CTolvaEditorDlg& window) : m_window(window) {}

    void OnNewMod();
    void OnSaveSilently();
    void OnSaveAndTest();
    void OnCompileReleaseMod();
    void OnCompileMaps();
    void OnExtractMaps();
    void OnOptions();
    void OnLoadModCode();
    void OnUnloadModCode();

private:
    CTolvaEditorDlg& m_window;
};

void ModCommands::OnNewMod()
{
    // The open mod's windows and changes are asked about before anything else; they close
    // only once the new mod stands.
    if (!m_window.AskToLeaveMod())
        return;
    ui::messageBox(&m_window, QStringLiteral("Please locate and select the Kestrune Multiplayer executable (Merrowin.exe)."),
                   QStringLiteral("Help - TolvaEditor 2.0"), ui::Buttons::Ok);
    std::optional<std::string> picked =
        ui::host().openFile(&m_window, QStringLiteral("Open"), g_GameFolder + kGameProgram,
                            QStringLiteral("Kestrune Multiplayer Executable (*.exe)"));
    if (!picked)
        return;
    const std::string program = fs::toSlashes(*picked);
    if (!fs::isRegularFile(program)) {
        showError(&m_window, "The game program \"" + program + "\" was not found.");
        return;
    }
    // The folder and name are taken over only once the new mod stands, so a New that fails
    // leaves the open mod's game folder as it was.
    const std::string exeName = fs::fileName(program);
    const std::string gameFolder = program.substr(0, program.size() - exeName.size());

    CCreateModDlg dialog;
    dialog.gameFolder = gameFolder;
    if (ui::host().execDialog(dialog) != QDialog::Accepted)
        return;
    dialog.modPath = NewModPath(gameFolder, dialog.dataPath);

    NewModRequest request{gameFolder, dialog.dataPath, dialog.title, dialog.author, dialog.includeAssets};
    ModConfigResource created;
    std::string error;
    if (!CreateModFolder(request, created, error)) {
        showError(&m_window, error);
        return;
    }
    g_GameFolder = gameFolder;
    g_GameExePath = exeName;
    m_window.LoadMod(created.path);
    if (g_CurrentNpcNameTable)
        g_CurrentNpcNameTable->Refresh();
}

void ModCommands::OnSaveSilently()
{
    // Both forms go to disk as one, unless the mod has only its release form.
    if (g_Options.compileReleaseOnSave && !tolva::model::IsReleaseSave(g_OpenMod.config, false)) {
        bool full = false, release = false;
        g_OpenMod.config.SaveBothForms(full, release);
        return;
    }
    g_OpenMod.Save(false);
    if (g_Options.compileReleaseOnSave)
        g_OpenMod.Save(true);
}

void ModCommands::OnSaveAndTest()
{
    // Only a mod that is on disk is tested.
    if (!m_window.OnSaveMod())
        return;
    std::string gameFolder = fs::parentFolder(g_OpenMod.config.path);
    if (gameFolder.empty())
        gameFolder = fs::currentFolder();
    if (gameFolder.back() != '/')
        gameFolder += '/';
    // The game runs from its folder; the editor's own current folder stays where it was, so
    // that testing the mod changes nothing of what a path means afterwards.
    proc::StartResult started = proc::startProgram(kGameProgram, {kGameProgram}, gameFolder);
    if (!started.started)
        console::printf("ERROR: CTolvaEditorDlg::OnSaveAndTest() - Could not start the game: %s\r\n",
                        started.error.c_str());
}

void ModCommands::OnCompileReleaseMod()
{
    if (g_OpenMod.Save(true))
        ui::messageBox(&m_window, QStringLiteral("Compiled successfully!"), QStringLiteral("Success - TolvaEditor 2.0"),
                       ui::Buttons::Ok);
    else
        ui::messageBox(&m_window,
                       QStringLiteral("Could not write to 'mod.qvmod'.\n\n") +
                           text::fromPath(tolva::model::ModSaveFailureReason(g_OpenMod.config, true)),
                       QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
}

void ModCommands::OnCompileMaps() { CompileMaps(g_OpenMod.config, 0, -1); }

void ModCommands::OnExtractMaps()
{
    if (ui::messageBox(&m_window,
                       QStringLiteral("Are you sure you want to extract all map data? It will overwrite all existing "
                                      "map data."),
                       QStringLiteral("Warning"), ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes)
        return;
    ExtractMaps(g_OpenMod.config, 0, -1);
}

void ModCommands::OnOptions()
{
    OptionsDlg dialog(nullptr);
    ui::host().execDialog(dialog);
}

void ModCommands::OnLoadModCode()
{
    GetMainWindowServices().LoadModCode(g_OpenMod.config.path);
    m_window.UpdateEnabling();
}

void ModCommands::OnUnloadModCode()
{
    if (!GetMainWindowServices().ModCodeLoaded())
        return;
    GetMainWindowServices().UnloadModCode();
    m_window.UpdateEnabling();
}

} // namespace

std::string NewModPath(const std::string& gameFolder, const std::string& dataPath)
{
    return fs::toSlashes(joinGameFolder(gameFolder, dataPath));
}

bool CreateModFolder(const NewModRequest& request, ModConfigResource& out, std::string& error)
{
    const std::string modPath = NewModPath(request.gameFolder, request.dataPath);
    if (!fs::isSafeName(request.dataPath)) {
        error = "\"" + request.dataPath + "\" cannot name a mod folder.";
        return false;
    }
    ConsoleErrors errors;
    // Refused before anything is written.
    if (!tolva::model::IsFolderFreeForNewMod(modPath)) {
        error = errors.firstError();
        return false;
    }
    ensureBaseModFile(request.gameFolder);

    // The folder may exist already, filled by an archive: nothing is written through a link
    // below it.
    const fs::GuardedFolder guard(modPath);
    ModConfigResource mod;
    if (!mod.CreateNewMod(modPath, false, request.title.c_str(), request.author.c_str(),
                          ModVersion(1, 0, 0, 0).packed(), request.includeAssets)) {
        error = errors.firstError();
        if (error.empty())
            error = "Could not create the mod folder \"" + modPath + "\".";
        return false;
    }
    if (request.includeAssets) {
        const std::string stage = mod.path + "/Stage/";
        for (const QVMOD_MAP_STRUCT& m : mod.maps) {
            if (m.isFreeSlot())
                continue;
            const std::string file(m.file, strnlen(m.file, sizeof m.file));
            if (!fs::isSafeName(file))
                continue;
            CompiledMapResource compiled;
            const std::string base = stage + file;
            if (compiled.Load(base + ".qvcm"))
                compiled.ExportToFiles(base);
            else
                console::printf("Failed to open stage '%s'!\n", (base + ".qvcm").c_str());
        }
    }
    if (!mod.Save(false)) {
        error = "Could not write to '" + mod.path + "/" + tolva::model::kModFullFileName + "'.\n\n" +
                tolva::model::ModSaveFailureReason(mod, false);
        return false;
    }
    // The saved file must read back before the open mod is given up for it.
    ModConfigResource check;
    if (!check.Load(mod.path, false, false, false)) {
        error = "Could not read back '" + mod.path + "/" + tolva::model::kModFullFileName + "'.";
        return false;
    }
    out = std::move(mod);
    return true;
}

void RegisterModCommands(CTolvaEditorDlg& window)
{
    auto commands = std::make_shared<ModCommands>(window);
    auto add = [&](int id, void (ModCommands::*handler)()) {
        window.SetCommandHandler(id, [commands, handler] { ((*commands).*handler)(); });
    };
    add(ID_FILE_NEW, &ModCommands::OnNewMod);
    add(ID_SAVE_SILENTLY, &ModCommands::OnSaveSilently);
    add(ID_FILE_SAVE_AND_TEST, &ModCommands::OnSaveAndTest);
    add(ID_FILE_COMPILE_RELEASE, &ModCommands::OnCompileReleaseMod);
    add(ID_DATA_COMPILE_MAPS, &ModCommands::OnCompileMaps);
    add(ID_DATA_EXTRACT_MAPS, &ModCommands::OnExtractMaps);
    add(ID_DATA_OPTIONS, &ModCommands::OnOptions);
    if (GetMainWindowServices().HasModCodeHost()) {
        add(ID_DATA_LOAD_MOD_CODE, &ModCommands::OnLoadModCode);
        add(ID_DATA_UNLOAD_MOD_CODE, &ModCommands::OnUnloadModCode);
    }
    // Kept as the window has them: nothing sends these, and they do nothing.
    window.SetCommandHandler(ID_COMMAND_32775, [] {});
    window.SetCommandHandler(ID_COMMAND_32903, [] {});
}

} // namespace tolva::app
