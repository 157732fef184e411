// A mod whose every list holds names that lead out of its folder, and links to files
// outside it, run through every command of the main window and the map editor that reads
// or writes files: nothing outside the mod folder (and the output folder the user chose,
// for Pack) may change.
#include "app/MapEditCommands.h"
#include "app/ModPacker.h"
#include "app/ScriptCommands.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/MapJobs.h"
#include "model/ProgressJob.h"
#include "script/ScriptEditorDlg.h"
#include "tests/app/LogWindowWatcher.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/HostileMod.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>

using namespace tolva;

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

class HostileModTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        const std::string path = makeMod();
        ASSERT_TRUE(MakeHostileMod(path, hostile));
        // A long file name that the import may see, and a map tile file named "..".
        writeBytes(path + "/Stage/" + std::string(251, 'm') + ".qvm", "");
        writeBytes(path + "/Stage/...qvm", "");
        open();
        tabs = InstallMapEditCommands(*window);
        console::Capture quiet;
        AnsweringUi answers;
        ASSERT_TRUE(window->LoadMod(path));
    }

    // Every compile or extract run started by a command goes to its end.
    static void finishRuns()
    {
        for (int i = 0; i < 100000 && IsMapRunGoing(); ++i)
            QApplication::processEvents();
    }

    void eachRow(QListWidget* list, const std::function<void(int)>& act)
    {
        for (int row = 0; row < list->count(); ++row) {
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
        if (!editor)
            return;
        if (auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("id1067")))
            text->appendPlainText(QStringLiteral("<END"));
        editor->SaveScript();
        finishRuns();
    }

    HostileMod hostile;
    MapTabManager* tabs = nullptr;
};
} // namespace

TEST_F(HostileModTest, NoCommandReadsOrWritesOutsideTheModFolderAndTheChosenOutput)
{
    const std::string out = dir.file("Release");
    FolderSnapshot outside(dir.path(), {hostile.modPath, out, dir.file("TolvaEditor.ini")});
    console::Capture quiet;
    AnsweringUi answers;
    answers.dialog = [](QDialog& d) {
        d.accept();
        return int(QDialog::Accepted);
    };
    using namespace mainwnd;

    eachRow(window->m_MapList, [&](int) {
        window->OnCommand(ID_CTX_EDIT_MAP_SCRIPT);
        editAndSaveScript();
        window->OnCommand(ID_CTX_EDIT_MAP_PROPERTIES);
        window->OnCommand(ID_CTX_COPY_MAP);
        window->OnCommand(IDC_EDIT_MAP);
    });
    // The map editor's own commands, on every tab that opened.
    for (int i = 0; i < tabs->count(); ++i) {
        TolvaMapEditDlg* editor = tabs->editor(i);
        if (!editor)
            continue;
        SCOPED_TRACE(editor->windowTitle().toStdString());
        editor->SetModified(true);
        editor->SaveMap();
        finishRuns();
        editor->OnEditMapScript();
        editAndSaveScript();
        editor->OnMapProperties();
        editor->OnShiftMap();
        editor->OnMirrorMap();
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
    answers.picks.clear();
    for (int id : std::initializer_list<int>{IDC_MOD_SETTINGS, IDC_EDIT_NPC_TABLE, ID_CTX_EDIT_BULLETS, ID_CTX_EDIT_WEAPONS, ID_FILE_SAVE,
                   ID_FILE_COMPILE_RELEASE, ID_DATA_COMPILE_MAPS}) {
        window->OnCommand(id);
        finishRuns();
    }
    window->OnCommand(ID_DATA_EXTRACT_MAPS);
    finishRuns();
    // Pack, into the folder the user chose.
    answers.dialog = [&](QDialog& d) {
        if (auto* packer = qobject_cast<ModPackerDlg*>(&d)) {
            packer->findChild<QLineEdit*>(QStringLiteral("id1163"))->setText(QString::fromStdString(out));
            LogWindowWatcher w;
            packer->OnPack();
            EXPECT_TRUE(w.seen);
            return packer->result();
        }
        return int(QDialog::Rejected);
    };
    window->OnCommand(ID_FILE_PACK_MOD);

    EXPECT_EQ(outside.changesSince(), std::vector<std::string>{});
    // What Pack wrote is the mod's own: nothing that a link inside the mod named.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = readBytes(entry.path().string());
        EXPECT_EQ(bytes.find("secret"), std::string::npos) << entry.path();
    }
    // The script with a 255-byte name was saved in place.
    EXPECT_NE(readBytes(hostile.modPath + "/" + hostile.longScript + ".tsc"), "#0100\r\n<END\r\n");
    tabs->CloseAllTabs();
}
