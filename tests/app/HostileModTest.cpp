// A mod whose every list holds names that lead out of its folder, and links to files and
// folders outside it, run through every command of the main window and the map editor that
// reads or writes files: nothing outside the mod folder (and the output folder the user
// chose, for Pack) may change or even be opened, and nothing from outside may reach a file
// the run writes.
#include "app/MapEditCommands.h"
#include "audio/MciFilePlayer.h"
#include "audio/Mixer.h"
#include "audio/BrelodyPlayer.h"
#include "audio/SoundSystem.h"
#include "app/ModPackerDlg.h"
#include "app/ScriptCommands.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/PictureEditorBase.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/MapCompiler.h"
#include "model/MapJobs.h"
#include "model/OpenModHooks.h"
#include "model/ProgressJob.h"
#include "script/ScriptEditorDlg.h"
#include "tests/app/LogWindowWatcher.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/HostileMod.h"
#include "widgets/ProgressMessageBox.h"

#include <QApplication>
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdlib>
#include <filesystem>

using namespace tolva;
using namespace tolva::app;
using namespace tolva::script;
using namespace tolva::widgets;
using namespace tolva::audio;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
// Answers every question the way that does the most: Yes, OK, the hostile picks, and a
// handler of the test's choosing for modal dialogs.
class AnsweringUi final : public ui::UiHost {
public:
    AnsweringUi() : m_previous(ui::setHost(this)) {}
    ~AnsweringUi() override { ui::setHost(m_previous); }

    std::vector<std::string> picks;
    std::string folder;
    std::function<int(QDialog&)> dialog;
    QStringList messages;

    ui::Answer messageBox(QWidget*, const QString& text, const QString&, ui::Buttons buttons, ui::Icon) override
    {
        messages << text;
        switch (buttons) {
        case ui::Buttons::YesNo:
        case ui::Buttons::YesNoCancel: return ui::Answer::Yes;
        case ui::Buttons::RetryCancel: return ui::Answer::Cancel;
        default: return ui::Answer::Ok;
        }
    }
    std::optional<std::string> openFile(QWidget*, const QString&, const std::string&, const QString&) override
    {
        return picks.empty() ? std::nullopt : std::optional<std::string>(picks.front());
    }
    std::optional<std::vector<std::string>> openFiles(QWidget*, const QString&, const std::string&,
                                                      const QString&) override
    {
        return picks;
    }
    std::optional<std::string> saveFile(QWidget*, const QString&, const std::string&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(QWidget*, const QString&, const std::string&) override { return folder; }
    std::optional<uint32_t> chooseColour(QWidget*, uint32_t) override { return std::nullopt; }
    QAction* popupMenu(QMenu&, const QPoint&) override { return nullptr; }
    int execDialog(QDialog& d) override { return dialog ? dialog(d) : int(QDialog::Rejected); }
    int runModeless(QDialog& d) override { return execDialog(d); }

private:
    ui::UiHost* m_previous;
};

// The real sound system on SDL's silent driver, started by the mod load.
struct SilentSound : SoundSystem {
    bool IsInitialised() const override { return g_SoundInitialised; }
    bool Init(const std::string& dataFolder) override { return InitSoundSystem(dataFolder); }
};

class HostileModTest : public MainWindowTest, public ::testing::WithParamInterface<LinkedFolder> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Every command runs as in the editor: jobs under the progress box, a saved map
        // compiled, music played through the sound system.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        InstallBrelodyPlayer();
        SetSoundSystem(&sound);
        InstallProgressBox();
        InstallMapCompiler();
        const std::string path = makeMod();
        {
            console::Capture quiet;
            ASSERT_TRUE(MakeHostileMod(path, hostile, GetParam()));
        }
        // A long file name that the import may see, and a map tile file named "..".
        writeBytes(path + "/Stage/" + std::string(251, 'm') + ".qvm", "");
        writeBytes(path + "/Stage/...qvm", "");
        // Tables whose rows carry the hostile names.
        std::string music, stage;
        for (const std::string& name : hostile.unsafeNames) {
            music += field(name, 16);
            stage += field(name, 32) + field(name, 32) + std::string(4, '\0') + field("bk" + name, 32) +
                     field(name, 32) + field(name, 32) + std::string(1, '\0') + std::string(32, '\0') +
                     field("Hostile", 32);
        }
        writeBytes(path + "/music.tbl", music);
        writeBytes(path + "/stage.tbl", stage);
        // Everything outside the mod as it was before the mod is even loaded.
        outside.emplace(dir.path(), std::vector<std::string>{path, dir.file("Release"), dir.file("TolvaEditor.ini")});
        opened.emplace(std::vector<std::string>{hostile.outside}, hostile.aboveMod);
        // Saves clear the read-only bit of their target: the outside files are read-only.
        g_Options.clearReadOnly = true;
        open();
        tabs = InstallMapEditCommands(*window);
        console::Capture quiet;
        AnsweringUi answers;
        ASSERT_TRUE(window->LoadMod(path));
    }

    void TearDown() override
    {
        tabs = nullptr;
        CloseProgressBox();
        QApplication::processEvents();
        SetProgressRunner(nullptr);
        setMapCompiler(nullptr);
        MainWindowTest::TearDown();
        DestroyMediaPlayers();
        ShutdownSoundSystem();
        SetSoundSystem(nullptr);
        SetMusicPlayerHooks({});
    }

    // Every compile or extract run started by a command goes to its end.
    static void finishRuns()
    {
        for (int i = 0; i < 100000 && IsMapRunGoing(); ++i)
            QApplication::processEvents();
    }

    void eachRow(QListWidget* list, const std::function<void(int)>& act)
    {
        // The rows the mod came with: copies made on the way are not walked again.
        const int rows = list->count();
        for (int row = 0; row < rows && row < list->count(); ++row) {
            SCOPED_TRACE(list->item(row)->text().toStdString());
            list->setCurrentRow(row);
            act(row);
            finishRuns();
        }
    }

    // The script editor's text changed and saved, whatever it opened.
    static void editAndSaveScript()
    {
        ScriptEditorDlg* editor = MainScriptEditor();
        // An editor whose first script did not open holds nothing to save.
        if (!editor || editor->scriptPath().empty())
            return;
        if (auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("id1067")))
            text->appendPlainText(QStringLiteral("<END"));
        editor->SaveScript();
        finishRuns();
    }

    static std::string field(const std::string& text, size_t width)
    {
        std::string f = text.substr(0, width);
        f.resize(width, '\0');
        return f;
    }

    SilentSound sound;
    HostileMod hostile;
    MapTabManager* tabs = nullptr;
    std::optional<FolderSnapshot> outside;
    std::optional<OpenWatch> opened;
};

// Every dialog is shown before it is answered, so that what runs as it opens runs.
int shownThen(QDialog& d, const std::function<int(QDialog&)>& answer)
{
    d.show();
    QApplication::processEvents();
    const int result = answer(d);
    d.hide();
    return result;
}
} // namespace

TEST_P(HostileModTest, NoCommandReadsOrWritesOutsideTheModFolderAndTheChosenOutput)
{
    // The packer's default output is the mod's own "OUT" folder, which a mod can ship.
    const bool defaultOutput = GetParam() == LinkedFolder::InsideOutput;
    const std::string out = defaultOutput ? hostile.modPath + "/OUT" : dir.file("Release");
    // No command adds another map or picture name that would lead out of the mod's folders
    // (music names are kept as read and refused where they would build a path).
    const auto unsafeEntries = [] {
        size_t n = 0;
        for (const QVMOD_MAP_STRUCT& m : g_OpenMod.config.maps)
            n += !fs::isSafeName(m.file);
        for (const auto* list : {&g_OpenMod.config.tilesets, &g_OpenMod.config.spritesheets,
                                 &g_OpenMod.config.backgrounds})
            for (const ModNameSlot& slot : *list)
                n += !fs::isSafeName(slot.name);
        return n;
    };
    const size_t unsafeAtStart = unsafeEntries();
    console::Capture quiet;
    AnsweringUi answers;
    answers.dialog = [](QDialog& shown) { return shownThen(shown, [](QDialog& d) {
        // The picture editors save whatever they opened.
        if (auto* picture = qobject_cast<PictureEditorBase*>(&d)) {
            picture->m_Modified = true;
            for (QAction* action : picture->findChildren<QAction*>())
                if (action->text().remove('&') == QStringLiteral("Save"))
                    action->trigger();
            return int(QDialog::Rejected);
        }
        d.accept();
        return int(QDialog::Accepted);
    }); };
    using namespace mainwnd;

    eachRow(window->m_MapList, [&](int) {
        window->OnCommand(ID_CTX_EDIT_MAP_SCRIPT);
        editAndSaveScript();
        window->OnCommand(ID_CTX_EDIT_MAP_PROPERTIES);
        window->OnCommand(ID_CTX_COPY_MAP);
        window->OnCommand(IDC_EDIT_MAP);
    });
    // The map editor's own commands, on every tab that opened.
    const int tabsOpened = tabs->count();
    for (int i = 0; i < tabs->count(); ++i) {
        TolvaMapEditDlg* editor = tabs->editor(i);
        if (!editor)
            continue;
        SCOPED_TRACE(editor->windowTitle().toStdString());
        editor->SetModified(true);
        editor->SaveMap();
        finishRuns();
        editor->OnCommand(mapedit::ID_MAP_EDIT_SCRIPT);
        editAndSaveScript();
        editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
        editor->OnCommand(mapedit::ID_MAP_SHIFT);
        editor->OnCommand(mapedit::ID_MAP_MIRROR);
        editor->SetModified(true);
        editor->SaveMap();
        finishRuns();
    }
    for (QListWidget* list : {window->m_TileSetList, window->m_SpriteSetList, window->m_BackgroundList})
        eachRow(list, [&](int) {
            for (int id : std::initializer_list<int>{IDC_EDIT_TILESET, IDC_EDIT_SPRITESET, IDC_EDIT_BACKGROUND})
                if (list == window->m_TileSetList ? id == IDC_EDIT_TILESET
                                                  : list == window->m_SpriteSetList ? id == IDC_EDIT_SPRITESET
                                                                                    : id == IDC_EDIT_BACKGROUND)
                    window->OnCommand(id);
        });
    eachRow(window->m_ScriptList, [&](int) {
        window->OnCommand(IDC_EDIT_SCRIPT);
        editAndSaveScript();
    });
    eachRow(window->m_MusicList, [&](int) {
        window->OnCommand(IDC_PLAY_MUSIC);
        window->OnCommand(IDC_PLAY_MUSIC);
    });
    answers.picks = {hostile.modPath + "/Stage/...qvm", hostile.modPath + "/Stage/" + std::string(251, 'm') + ".qvm",
                     hostile.modPath + "/Stage/..\\..\\..\\data\\Head.qvm"};
    window->OnCommand(IDC_IMPORT_MAP);
    // Resource files picked below the mod's folders, whose names would lead out of them.
    const std::string& mod = hostile.modPath;
    const std::pair<int, std::vector<std::string>> adds[] = {
        {IDC_ADD_TILESET, {mod + "/Stage/Prt../../../x.png", mod + "/Stage/Prt..\\..\\x.png"}},
        {IDC_ADD_SPRITESET, {mod + "/Npc/Npc../../x.png"}},
        {IDC_ADD_BACKGROUND, {mod + "/bk../../x.png", mod + "/bk..png"}},
        {IDC_ADD_MUSIC, {mod + "/Music/../../x.wav", mod + "/Music/..\\x.ogg"}}};
    for (const auto& [id, picks] : adds) {
        answers.picks = picks;
        window->OnCommand(id);
    }
    // The base game's tables, with the hostile names in every row.
    for (const auto& [id, table] : {std::pair{int(IDC_IMPORT_MAP), mod + "/stage.tbl"},
                                    std::pair{int(IDC_ADD_MUSIC), mod + "/music.tbl"}}) {
        answers.picks = {table};
        LogWindowWatcher w;
        window->OnCommand(id);
        EXPECT_TRUE(w.seen) << table;
    }
    answers.picks.clear();
    for (int id : std::initializer_list<int>{IDC_MOD_SETTINGS, IDC_EDIT_NPC_TABLE, ID_CTX_EDIT_BULLETS, ID_CTX_EDIT_WEAPONS, ID_FILE_SAVE,
                   ID_FILE_COMPILE_RELEASE, ID_DATA_COMPILE_MAPS}) {
        window->OnCommand(id);
        finishRuns();
    }
    window->OnCommand(ID_DATA_EXTRACT_MAPS);
    finishRuns();
    // Pack, into the folder the user chose.
    answers.dialog = [&](QDialog& shown) { return shownThen(shown, [&](QDialog& d) {
        if (auto* packer = qobject_cast<ModPackerDlg*>(&d)) {
            auto* path = packer->findChild<QLineEdit*>(QStringLiteral("id1163"));
            if (defaultOutput) {
                EXPECT_EQ(path->text().toStdString(), out + "/");
            } else {
                path->setText(QString::fromStdString(out));
            }
            LogWindowWatcher w;
            packer->OnPack();
            EXPECT_TRUE(w.seen);
            return packer->result();
        }
        return int(QDialog::Rejected);
    }); };
    window->OnCommand(ID_FILE_PACK_MOD);
    tabs->CloseAllTabs();

    EXPECT_EQ(opened->opened(), std::vector<std::string>{});
    EXPECT_EQ(outside->changesSince(), std::vector<std::string>{});
    // Nothing that a link or a name outside the mod reaches has come into what the run wrote,
    // and every link is still a link.
    EXPECT_EQ(FilesHolding({hostile.modPath, out}, hostile.marker), std::vector<std::string>{});
    for (const std::string& link : hostile.links)
        EXPECT_TRUE(fs::isSymbolicLink(link)) << link;
    // The commands ran, and the names were refused where they would have built a path.
    EXPECT_TRUE(answers.messages.contains(QStringLiteral("\"../../data/Head\" is not a valid map file name.")))
        << answers.messages.join('\n').toStdString();
    // Where the maps and their sprite sheets are the mod's own, map tabs opened.
    EXPECT_TRUE(GetParam() == LinkedFolder::Stage || GetParam() == LinkedFolder::Npc || tabsOpened);
    EXPECT_EQ(unsafeEntries(), unsafeAtStart);
    // The commands ran for real: every job had its box, and the music played.
    EXPECT_FALSE(quiet.contains("No progress box is available")) << quiet.text();
    EXPECT_TRUE(g_SoundInitialised);
    // The script with a 255-byte name was saved in place.
    EXPECT_NE(readBytes(hostile.modPath + "/" + hostile.longScript + ".tsc"), "#0100\r\n<END\r\n");
}

INSTANTIATE_TEST_SUITE_P(Links, HostileModTest,
                         ::testing::Values(LinkedFolder::None, LinkedFolder::Stage, LinkedFolder::Npc,
                                           LinkedFolder::Music, LinkedFolder::InsideOutput),
                         [](const ::testing::TestParamInfo<LinkedFolder>& info) {
                             switch (info.param) {
                             case LinkedFolder::None: return "LinkedFiles";
                             case LinkedFolder::Stage: return "LinkedStageFolder";
                             case LinkedFolder::Npc: return "LinkedNpcFolder";
                             case LinkedFolder::Music: return "LinkedMusicFolder";
                             case LinkedFolder::InsideOutput: return "LinkedFolderInTheOutput";
                             }
                             return "";
                         });
