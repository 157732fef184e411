// The main window's script commands: Edit Script, Edit Map Script and the opener that
// other windows reach through g_MainDlg, with a save that recompiles the map.
#include "app/ScriptCommands.h"
#include "model/MapJobs.h"
#include "model/ProgressJob.h"
#include "model/TscFile.h"
#include "platform/text.h"
#include "script/ScriptEditorDlg.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/HostileMod.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <unistd.h>

using namespace tolva::app;
using namespace tolva::script;
using namespace tolva::widgets;
using namespace tolva::model;

namespace {

using tolva::ui::Answer;
using namespace tolva::app::mainwnd;

// Fixture that opens the main window on a fresh mod and returns the main window's single script
// editor. The editor already exists right after open() and stays hidden until a command loads a
// script into it.
class ScriptCommandsTest : public MainWindowTest {
protected:
    ScriptEditorDlg& openWithMod()
    {
        setStartupMod(makeMod());
        open();
        window->show();
        EXPECT_TRUE(MainScriptEditor());
        return *MainScriptEditor();
    }
    // Moves the cursor to the end before typing, so the keys are added to the text and replace
    // none of it.
    void typeAtEnd(ScriptEditorDlg& editor, const QString& keys)
    {
        editor.editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor.editor(), keys);
    }
    // Replaces the whole text by typing a clean script.
    void retype(ScriptEditorDlg& editor, const QString& keys)
    {
        // Ctrl+A selects the whole text, so the keys typed next replace it.
        QTest::keyClick(editor.editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor.editor(), keys);
    }
    // Scripts are stored encoded; DecodeTsc gives back the plain text the checks compare.
    std::string plainOf(const std::string& path) { return DecodeTsc(readBytes(path)); }
};

TEST_F(ScriptCommandsTest, EditScriptOpensTheSelectedScriptOfTheModFolder)
{
    ScriptEditorDlg& editor = openWithMod();
    ASSERT_GT(window->m_ScriptList->count(), 0);
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Select a script first.");
        window->OnCommand(IDC_EDIT_SCRIPT);
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].caption, "Error");   // as every missing selection of the main window
    }
    EXPECT_FALSE(editor.isVisible());
    window->m_ScriptList->setCurrentRow(0);
    // The list text is turned into the byte string that names the file, as the path on the next
    // line needs.
    const std::string name = tolva::text::toBytes(window->m_ScriptList->item(0)->text());
    const std::string path = g_OpenMod.config.path + "/" + name + ".tsc";
    const std::string before = plainOf(path);
    window->OnCommand(ID_CTX_EDIT_SCRIPT);
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.scriptPath(), path);
    EXPECT_EQ(editor.mapIndex(), -1);

    // The control holds line ends without carriage returns, so its length is the file's length
    // less one for each '\r'.
    EXPECT_EQ(editor.controlText().size(), before.size() - std::count(before.begin(), before.end(), '\r'));
    retype(editor, "#0001<MSGHello");
    // The Return typed here is saved as "\r\n", as the final comparison expects.
    QTest::keyClick(editor.editor(), Qt::Key_Return);
    QTest::keyClicks(editor.editor(), "<END");
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "No Syntax Errors.");
        editor.OnCheckSyntax();
    }
    ScriptedUi ui;   // a clean script saves without a question
    ASSERT_TRUE(editor.SaveScript());
    EXPECT_EQ(plainOf(path), "#0001<MSGHello\r\n<END");
}

TEST_F(ScriptCommandsTest, EditScriptTakesTheSelectedLineNeverAStaleRow)
{
    // The user's ways to a script list whose current row is not the selected line.
    enum class Way {
        KeyboardMovesTheLine, CtrlClickClearsTheSelection, DoubleClickBelowTheLines, ListRefilled, FileGone,
        FolderNamedLikeAScript
    };
    const struct {
        const char* name;
        Way way;
        int opened;   // the line whose script opens, -1 none
        const char* question;   // asked instead
    } cases[] = {
        {"Ctrl+Down moves to the next line", Way::KeyboardMovesTheLine, 1, nullptr},
        {"Ctrl+click clears the selection", Way::CtrlClickClearsTheSelection, -1, "Select a script first."},
        {"a double click below the last line", Way::DoubleClickBelowTheLines, -1, "Select a script first."},
        {"the list refilled by a load", Way::ListRefilled, -1, "Select a script first."},
        // The list was read at the load: its line may no longer be a script file.
        {"the line's file deleted since", Way::FileGone, -1, "could not be opened"},
        {"a folder named like a script", Way::FolderNamedLikeAScript, -1, "could not be opened"},
    };
    ScriptEditorDlg& editor = openWithMod();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QListWidget* list = window->m_ScriptList;
    ASSERT_GE(list->count(), 3);
    // The real Edit Script button is clicked, so the command reads the list exactly as the input
    // left it.
    auto* button = control<QPushButton>(IDC_EDIT_SCRIPT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no script open. That way an empty scriptPath() in a refused case
        // cannot be left over from the case before.
        editor.CloseScript();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const QRect first = list->visualItemRect(list->item(0));
        windowinput::click(list->viewport(), first.center());
        ASSERT_EQ(selected(list), 0);
        switch (c.way) {
        case Way::KeyboardMovesTheLine:
            QTest::keyClick(window->windowHandle(), Qt::Key_Down, Qt::ControlModifier);
            ASSERT_EQ(list->currentRow(), 1);
            break;
        case Way::CtrlClickClearsTheSelection:
            // A Ctrl+click on the selected line unselects it, while the current row stays at 0.
            windowinput::click(list->viewport(), first.center(), Qt::LeftButton, Qt::ControlModifier);
            ASSERT_EQ(list->currentRow(), 0);
            break;
        case Way::DoubleClickBelowTheLines: {
            list->clearSelection();
            const QRect last = list->visualItemRect(list->item(list->count() - 1));
            // The point 6 dots below the last line must still fall inside the viewport; otherwise
            // the double click would leave the list.
            ASSERT_LT(last.bottom() + 8, list->viewport()->height());
            windowinput::doubleClick(list->viewport(), QPoint(last.center().x(), last.bottom() + 6));
            EXPECT_FALSE(editor.isVisible());
            break;
        }
        case Way::ListRefilled: {
            ScriptedUi ui;
            tolva::console::Capture quiet;
            // Reloading the mod refills the list, so a row held from before the load must not be
            // used.
            ASSERT_TRUE(window->LoadMod(g_OpenMod.config.path));
            break;
        }
        case Way::FileGone:
            ASSERT_TRUE(tolva::fs::removeFile(g_OpenMod.config.path + "/" +
                                              tolva::text::toBytes(list->item(0)->text()) + ".tsc"));
            break;
        case Way::FolderNamedLikeAScript: {
            // A folder whose name ends in .tsc is listed as "zz" after the reload and is selected.
            // Opening it must fail like a missing file.
            ASSERT_TRUE(tolva::fs::makeDirectories(g_OpenMod.config.path + "/zz.tsc"));
            {
                ScriptedUi ui;
                tolva::console::Capture quiet;
                ASSERT_TRUE(window->LoadMod(g_OpenMod.config.path));
            }
            const int last = list->count() - 1;
            ASSERT_EQ(list->item(last)->text(), QStringLiteral("zz"));
            windowinput::click(list->viewport(), list->visualItemRect(list->item(last)).center());
            ASSERT_EQ(selected(list), last);
            break;
        }
        }
        ScriptedUi ui;
        // Cases with no question expect no box at all.
        if (c.question)
            ui.answerMessage(Answer::Ok, QString::fromLatin1(c.question));
        windowinput::click(button, button->rect().center());
        // No window without its script: an error leaves the editor as it was.
        EXPECT_EQ(editor.isVisible(), c.opened >= 0);
        if (c.opened < 0) {
            EXPECT_EQ(editor.scriptPath(), "");
        }
        if (c.opened >= 0) {
            EXPECT_EQ(editor.scriptPath(),
                      g_OpenMod.config.path + "/" + tolva::text::toBytes(list->item(c.opened)->text()) + ".tsc");
        }
    }
}

TEST_F(ScriptCommandsTest, AMapScriptSaveRecompilesThatMap)
{
    ScriptEditorDlg& editor = openWithMod();
    ASSERT_GT(g_OpenMod.config.mapCount(), 0);
    const std::string file = g_OpenMod.config.maps[0].file;
    const std::string script = g_OpenMod.config.path + "/Stage/" + file + ".tsc";
    const std::string compiled = g_OpenMod.config.path + "/Stage/" + file + ".qvcm";
    window->m_MapList->setCurrentRow(0);
    window->OnCommand(ID_CTX_EDIT_MAP_SCRIPT);
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.scriptPath(), script);
    EXPECT_EQ(editor.mapIndex(), 0);

    // The compiled map is removed first, so its presence after the save can only come from the
    // recompile.
    tolva::fs::removeFile(compiled);
    retype(editor, "#0090<MSGCompiled!<END");
    HeadlessProgress progress;
    tolva::console::Capture quiet;
    ScriptedUi ui;
    ASSERT_TRUE(editor.SaveScript());
    // The recompile runs as a progress job; run() drives it to the end before the compiled file is
    // checked.
    progress.run();
    EXPECT_TRUE(tolva::fs::exists(compiled));
    EXPECT_NE(readBytes(compiled).size(), 0u);
    EXPECT_EQ(plainOf(script), "#0090<MSGCompiled!<END");
}

TEST_F(ScriptCommandsTest, OtherWindowsOpenScriptsThroughTheMainWindowLink)
{
    ScriptEditorDlg& editor = openWithMod();
    const std::string script = g_OpenMod.config.path + "/Stage/" + g_OpenMod.config.maps[0].file + ".tsc";
    ASSERT_TRUE(g_MainDlg);
    g_MainDlg->openScript(script, 0);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.scriptPath(), script);

    // The owning map editor is marked by a successful save only.
    QObject mapEditor;
    // Counts the calls the editor makes to the owner's mark callback.
    int marks = 0;
    editor.SetOwnerMapEditor(&mapEditor, [&] { ++marks; });
    retype(editor, "#0001<END");
    HeadlessProgress progress;
    tolva::console::Capture quiet;
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Error writing to file!");
        // A read-only script makes the save fail. With the error box answered, SaveScript returns
        // false, and the mark count and the unsaved text below show that nothing counted as saved.
        ASSERT_TRUE(tolva::fs::setReadOnly(script, true));
        EXPECT_FALSE(editor.SaveScript());
    }
    EXPECT_EQ(marks, 0);
    EXPECT_TRUE(editor.HasUnsavedText());
    ASSERT_TRUE(tolva::fs::setReadOnly(script, false));
    {
        ScriptedUi ui;
        // Once the file is writable again, the same text saves and the owner is marked exactly
        // once.
        EXPECT_TRUE(editor.SaveScript());
    }
    EXPECT_EQ(marks, 1);
    progress.run();
}

TEST_F(ScriptCommandsTest, QuittingWithUnsavedScriptTextAsks)
{
    ScriptEditorDlg& editor = openWithMod();
    window->m_ScriptList->setCurrentRow(0);
    window->OnCommand(IDC_EDIT_SCRIPT);
    typeAtEnd(editor, "x");
    {
        ScriptedUi ui;
        // Cancel on the save question keeps the window open and the text unsaved. The second try
        // answers No, which quits without saving.
        ui.answerMessage(Answer::Cancel, "Do you want to save your changes?");
        window->Action(ID_FILE_EXIT)->trigger();
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(editor.HasUnsavedText());
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::No, "Do you want to save your changes?");
        window->Action(ID_FILE_EXIT)->trigger();
    }
    EXPECT_FALSE(window->isVisible());
}

} // namespace

namespace {

TEST_F(ScriptCommandsTest, AMapWhoseScriptIsMissingSaysSoAndLosesNothing)
{
    ScriptEditorDlg& editor = openWithMod();
    window->m_ScriptList->setCurrentRow(0);
    window->OnCommand(IDC_EDIT_SCRIPT);
    const std::string opened = editor.scriptPath();
    const std::string text = editor.controlText();
    const std::string script = g_OpenMod.config.path + "/Stage/" + g_OpenMod.config.maps[0].file + ".tsc";
    // The first map's script is deleted while the editor holds a script from the list.
    ASSERT_TRUE(tolva::fs::removeFile(script));
    window->m_MapList->setCurrentRow(0);
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "could not be opened");
        window->OnCommand(ID_CTX_EDIT_MAP_SCRIPT);
    }
    // The failed open leaves the earlier script, both its path and its text, in the editor.
    EXPECT_EQ(editor.scriptPath(), opened);
    EXPECT_EQ(editor.controlText(), text);
    EXPECT_FALSE(tolva::fs::exists(script));
}

// A mod's script of any size: one larger than a script may be is refused before it is read,
// saying what it is, its size and the limit, by Edit Script and Edit Map Script alike; the
// open script stays. One at the limit still opens whole.
TEST_F(ScriptCommandsTest, AScriptLargerThanTheLimitIsRefusedWithItsSize)
{
    ScriptEditorDlg& editor = openWithMod();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The size limit for scripts, which the box is expected to give as 1.0 MiB.
    const uint64_t limit = tolva::fs::sizeLimit(tolva::fs::FileKind::Script).maxBytes;
    ASSERT_GT(limit, 500000u);   // a file past the control's typing limit loads whole
    window->m_ScriptList->setCurrentRow(0);
    window->OnCommand(IDC_EDIT_SCRIPT);
    const std::string opened = editor.scriptPath();
    const std::string text = editor.controlText();
    // The second listed script is the one made too large, so the first, already open, stays
    // untouched.
    const std::string listed = g_OpenMod.config.path + "/" +
                               tolva::text::toBytes(window->m_ScriptList->item(1)->text()) + ".tsc";
    const std::string mapScript = g_OpenMod.config.path + "/Stage/" + g_OpenMod.config.maps[0].file + ".tsc";
    struct Case {
        const char* name;
        uint64_t size;
        bool map;
    } cases[] = {
        {"a byte over, Edit Script", limit + 1, false},
        {"500 MiB, Edit Script", 500ull << 20, false},
        {"a byte over, Edit Map Script", limit + 1, true},
        {"500 MiB, Edit Map Script", 500ull << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& path = c.map ? mapScript : listed;
        ASSERT_EQ(::truncate(path.c_str(), off_t(c.size)), 0);   // sparse: nothing is written
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "is too large");
        QListWidget* list = c.map ? window->m_MapList : window->m_ScriptList;
        // Clicking the row makes it both current and selected before the command reads it.
        windowinput::click(list->viewport(), list->visualItemRect(list->item(c.map ? 0 : 1)).center());
        window->OnCommand(c.map ? ID_CTX_EDIT_MAP_SCRIPT : ID_CTX_EDIT_SCRIPT);
        ASSERT_EQ(ui.prompts().size(), 1u);
        const std::string said = tolva::text::toBytes(ui.prompts()[0].text);
        EXPECT_NE(said.find("The script \"" + path + "\" is too large"), std::string::npos) << said;
        // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        EXPECT_NE(said.find("(" + std::to_string(c.size) + " bytes)"), std::string::npos) << said;
#pragma GCC diagnostic pop
        EXPECT_NE(said.find("at most 1.0 MiB (" + std::to_string(limit) + " bytes)"), std::string::npos) << said;
        // The refusal must leave the open script's path and text as they were.
        EXPECT_EQ(editor.scriptPath(), opened);
        EXPECT_EQ(editor.controlText(), text);
    }
    // At the limit, the map's script opens whole.
    std::string atLimit;
    // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int event = 0; atLimit.size() + 64 < limit; ++event)
        atLimit += "#" + std::to_string(1000 + event % 9000) + "\n<MSGA line of a message.<NOD<END\n";
#pragma GCC diagnostic pop
    // Pads with 'a' to exactly the limit, so the file sits on the edge that must still open.
    atLimit += std::string(limit - atLimit.size(), 'a');
    ASSERT_EQ(atLimit.size(), limit);
    // Written encoded, the form in which the editor reads scripts from disk.
    ASSERT_TRUE(writeBytes(mapScript, EncodeTsc(atLimit)));
    ScriptedUi ui;
    window->OnCommand(ID_CTX_EDIT_MAP_SCRIPT);
    EXPECT_EQ(editor.scriptPath(), mapScript);
    // A length equal to the limit shows that nothing was cut on loading.
    EXPECT_EQ(editor.controlText().size(), limit);
}

} // namespace

TEST_F(ScriptCommandsTest, ACatalogueOverItsLimitIsNamedInABoxWhenAScriptOpens)
{
    const std::string mod = makeMod();
    const std::string catalogue = mod + "/TE_Commands.txt";
    // A sparse catalogue of 2 MiB, 2097152 bytes, twice the 1 MiB the message gives as its limit.
    // Only its first line is real text.
    WriteSparseFile(catalogue, "<ABC\t0\t0\t0\t\tabc\tabc\n", 2ull << 20);
    setStartupMod(mod);
    {
        tolva::console::Capture quiet;
        open();
    }
    window->show();
    ASSERT_TRUE(MainScriptEditor());
    ASSERT_GT(window->m_ScriptList->count(), 0);
    window->m_ScriptList->setCurrentRow(0);
    const std::string message = "The command catalogue \"" + catalogue +
                                "\" is too large: 2.0 MiB (2097152 bytes); a command catalogue may be at most 1.0 MiB "
                                "(1048576 bytes).";
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, QString::fromStdString(message));
        tolva::console::Capture quiet;
        window->OnCommand(ID_CTX_EDIT_SCRIPT);
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].text.toStdString(), message);
    }
    // The box does not stop the script from opening.
    EXPECT_TRUE(MainScriptEditor()->isVisible());
    // Said once: the next script opens without it.
    ScriptedUi quietUi;
    window->OnCommand(ID_CTX_EDIT_SCRIPT);
    // A fresh ScriptedUi with no prompts shows that the catalogue is reported once, not at each
    // open.
    EXPECT_TRUE(quietUi.prompts().empty());
}
