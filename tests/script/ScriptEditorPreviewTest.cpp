/*
 * Tests the script editor's text-box preview and its command button over a staged mod with two
 * maps: the preview shown above the text and run to the event under the caret, the transfer
 * command rewritten through its dialog, and the command catalogue read once for many editors. The
 * fixture writes the catalogue into a temporary start directory, then makes the editor, so the
 * editor finds it there. openText writes a TSC-encoded script to the staged Cave0.tsc and opens
 * it. caretAt moves the caret, and control looks up children by their "id" object names.
 * ScriptedUi answers the dialogs and message boxes that the clicks open.
 */
#include "widgets/SkinnedControls.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "script/MapTransferDialog.h"
#include "script/MessageBoxPreview.h"
#include "script/ScriptEditorDlg.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace tolva::script;
using namespace tolva::model;

namespace {

// The script editor with the text-box preview and the transfer command editor, over a mod
// with two maps.
class ScriptEditorPreviewTest : public ::testing::Test {
protected:
    // The start directory is switched before the editor is made, because each editor reads the
    // catalogue when it is made. The old directory is kept for TearDown. Cave1 is map index 1,
    // which the transfer command's first argument picks in the tests below.
    void SetUp() override
    {
        m_savedStart = g_StartDirectory;
        g_StartDirectory = fixture.dir.path();
        ASSERT_TRUE(writeBytes(fixture.dir.file("TE_TSC_Info.txt"), scripttest::kCatalogueText));
        fixture.addMap("Cave0", "First", 30, 20);
        fixture.addMap("Cave1", "Second", 12, 12);
        dlg = std::make_unique<ScriptEditorDlg>();
        dlg->resize(1000, 700);
        // Sounds are recorded rather than played: sound 2 is the one counted for each typed
        // character.
        dlg->preview()->setPlaySound([this](int n) { sounds.push_back(n); });
    }
    void TearDown() override
    {
        // The editor is destroyed first, while the start directory it was made with still holds.
        dlg.reset();
        g_StartDirectory = m_savedStart;
    }
    // Every call writes the same staged file, so each open replaces the script before it. A map of
    // -1 opens the script without a map.
    void openText(const std::string& plain, int map = 0)
    {
        const std::string path = fixture.stage("Cave0.tsc");
        ASSERT_TRUE(writeBytes(path, EncodeTsc(plain)));
        ASSERT_TRUE(dlg->OpenScript(path, map));
        dlg->show();
    }
    // Positions count characters of the control's text. In "#0001\n<TRA..." the header and its end
    // take 0 to 5, '<' is at 6, and so position 8 is inside the command's name.
    void caretAt(int position)
    {
        QTextCursor cursor = dlg->editor()->textCursor();
        cursor.setPosition(position);
        dlg->editor()->setTextCursor(cursor);
    }
    // Child lookup by object name, so 1066 finds "id1066"; the result is null when no child of
    // type T has that name.
    template <class T = QWidget>
    T* control(int id) const
    {
        return dlg->findChild<T*>(QStringLiteral("id%1").arg(id));
    }

    MapEditFixture fixture;
    std::unique_ptr<ScriptEditorDlg> dlg;
    std::vector<int> sounds;

private:
    std::string m_savedStart;
};

TEST_F(ScriptEditorPreviewTest, ToggleTextboxShowsThePreviewAboveTheText)
{
    // The editor's top before the preview shows is what the preview takes over when it appears.
    openText("#0001\n<MSGHello<NOD<END");
    CMessageBoxPreview* preview = dlg->preview();
    const int top = dlg->editor()->geometry().top();
    EXPECT_TRUE(preview->isHidden());
    QTest::mouseClick(control<QPushButton>(1066), Qt::LeftButton);
    EXPECT_FALSE(preview->isHidden());
    EXPECT_TRUE(preview->timerRunning());
    EXPECT_EQ(preview->geometry().top(), top);
    // The text moves down by the preview's height plus an 8-pixel gap, and the preview is centred
    // over the text within a pixel.
    EXPECT_EQ(dlg->editor()->geometry().top(), top + preview->height() + 8);
    const QRect text = dlg->editor()->geometry();
    EXPECT_NEAR(preview->geometry().center().x(), text.center().x(), 1);
    QTest::mouseClick(control<QPushButton>(1066), Qt::LeftButton);
    EXPECT_TRUE(preview->isHidden());
    EXPECT_FALSE(preview->timerRunning());
    EXPECT_EQ(dlg->editor()->geometry().top(), top);

    // Closing the window hides it too.
    QTest::mouseClick(control<QPushButton>(1066), Qt::LeftButton);
    dlg->reject();
    EXPECT_TRUE(preview->isHidden());
}

TEST_F(ScriptEditorPreviewTest, CaretRestartsTheEventAndFastForwardsToIt)
{
    // "#0001\n" and "<END\n" and "#0002\n" take 17 characters, and "<MSGab<NOD<MSG" takes 14 more,
    // so "cd" starts at 31.
    const std::string script = "#0001\n<END\n#0002\n<MSGab<NOD<MSGcd<NOD";
    openText(script);
    CMessageBoxPreview* preview = dlg->preview();
    QTest::mouseClick(control<QPushButton>(1066), Qt::LeftButton);
    // Behind the third command of event 2.
    const int c = static_cast<int>(script.find("cd"));
    caretAt(c);
    EXPECT_EQ(preview->m_Event, 2);
    // The three commands before the caret in event 2 are <MSG, <NOD and <MSG. The "ab" between
    // them plays no sound, so only the one character typed after them adds a 2.
    EXPECT_EQ(preview->fastForward(), 3);
    preview->Step();
    // The three commands ran in one tick, silently; the character after them is typed.
    EXPECT_EQ(preview->m_Position, c + 1);
    EXPECT_EQ(sounds, std::vector<int>{2});

    // Without an event before the caret there is nothing to run to.
    openText("<MSGab<NOD\n#0001\n<END");
    // Position 8 lies in "<NOD", before any event header.
    caretAt(8);
    EXPECT_EQ(dlg->preview()->fastForward(), 0);
    dlg->preview()->Step();

    // An edit while the preview shows restarts its event on the new text.
    openText("#0003\n<MSGxy<NOD");
    QTest::mouseClick(control<QPushButton>(1066), Qt::LeftButton);
    preview->JumpToEvent(3);
    // With no fast-forward and the fast text box checked, five steps reach the <NOD key wait.
    preview->setFastForward(0);
    preview->fastTextBox()->m_Checked = true;
    for (int i = 0; i < 5; ++i)
        preview->Step();
    ASSERT_EQ(preview->mode(), CMessageBoxPreview::MODE_KEY);
    dlg->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(dlg->editor(), "z");
    EXPECT_EQ(preview->m_Event, 3);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_RUNNING);
    EXPECT_EQ(preview->m_Position, 6);
}

TEST_F(ScriptEditorPreviewTest, ToggleTextboxPlaysTheEventUnderTheCaretAndShowsItsText)
{
    // "Plain text here." is 16 characters, so the key wait comes at column 16 after 16 typing
    // sounds.
    const std::string script = "#0102\n<MSGPlain text here.<NOD<END";
    struct Case {
        const char* name;
        int caret;
    } cases[] = {
        {"in the message command", 8},
        {"in the text", static_cast<int>(script.find("text"))},
        {"in the header", 3},
        {"before the event", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a new editor destroys the old one, so the sound recorder is set again on the
        // new preview and the list is cleared.
        dlg = std::make_unique<ScriptEditorDlg>();   // each case on a window of its own
        dlg->resize(1000, 700);
        sounds.clear();
        dlg->preview()->setPlaySound([this](int n) { sounds.push_back(n); });
        openText(script);
        // Each case expects event 102, even with the caret in the header or before it at position
        // 0.
        ASSERT_TRUE(windowinput::showWindowOf(dlg.get()));
        caretAt(c.caret);
        auto* toggle = control<QPushButton>(1066);
        windowinput::click(toggle, toggle->rect().center());
        CMessageBoxPreview* preview = dlg->preview();
        ASSERT_FALSE(preview->isHidden());
        EXPECT_EQ(preview->m_Event, 102);
        // It types the text with its sound and stops at the key wait, the text in the box.
        for (int tick = 0; tick < 400 && preview->mode() != CMessageBoxPreview::MODE_KEY; ++tick)
            preview->Step();
        ASSERT_EQ(preview->mode(), CMessageBoxPreview::MODE_KEY);
        EXPECT_EQ(preview->m_Column, 16);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 2), 16);
        // Each pixel column with any non-zero pixel counts once. More than 96 columns for 16
        // characters means the text was drawn, not just advanced.
        const tolva::gfx::Bitmap& line = preview->m_LinePictures[0];
        int drawnColumns = 0;
        for (int x = 0; x < line.width(); ++x) {
            bool drawn = false;
            for (int y = 0; y < line.height() && !drawn; ++y)
                drawn = line.pixel(x, y) != 0;
            drawnColumns += drawn ? 1 : 0;
        }
        EXPECT_GT(drawnColumns, 16 * 6);   // more than a pixel column per character
    }
}

TEST_F(ScriptEditorPreviewTest, CommandButtonEditsATransferCommand)
{
    // The arguments are map 1, event 94, X 3 and Y 4. The dialog shows map index 1, X 3 and the
    // event field "94".
    const std::string script = "#0001\n<TRA0001:0094:0003:0004<END";
    openText(script);
    auto* button = control<QPushButton>(1058);
    caretAt(8);
    ASSERT_TRUE(button->isEnabled());
    caretAt(static_cast<int>(script.size()));
    EXPECT_FALSE(button->isEnabled());   // <END has no editor
    caretAt(8);

    ScriptedUi ui;
    int shownMap = -1, shownX = -1;
    QString shownEvent;
    ui.answerDialog([&](QDialog& d) {
        auto& transfer = static_cast<MapTransferDialog&>(d);
        shownMap = transfer.m_MapIndex;
        shownX = transfer.m_X;
        shownEvent = transfer.findChild<QLineEdit*>(QStringLiteral("id1218"))->text();
        // Field 1163 takes X and field 1218 takes the event; button 1122 confirms and 1123
        // cancels. Y is left as read, so the command keeps 0004.
        transfer.findChild<QLineEdit*>(QStringLiteral("id1163"))->setText(QStringLiteral("11"));
        transfer.findChild<QLineEdit*>(QStringLiteral("id1218"))->setText(QStringLiteral("120"));
        QTest::mouseClick(transfer.findChild<QPushButton*>(QStringLiteral("id1122")), Qt::LeftButton);
        // The click has closed the dialog, so its result is what the button set.
        return d.result();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(shownMap, 1);
    EXPECT_EQ(shownX, 3);
    EXPECT_EQ(shownEvent, "94");
    EXPECT_EQ(dlg->controlText(), "#0001\n<TRA0001:0120:0011:0004<END");
    EXPECT_TRUE(dlg->HasUnsavedText());

    // Cancel leaves the text alone.
    caretAt(8);
    // The text checked afterwards is the one left by the first edit.
    ui.answerDialog([](QDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("id1123")), Qt::LeftButton);
        return d.result();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dlg->controlText(), "#0001\n<TRA0001:0120:0011:0004<END");
}

TEST_F(ScriptEditorPreviewTest, CommandButtonReplacesOnlyTheCommandAsItStands)
{
    // The dialog's answer: map 1, event 120, X 11, Y as the command gave it (0 when absent).
    struct Case {
        const char* name;
        std::string script, textAfter;
    } cases[] = {
        {"two arguments, then the next line and event", "#0001\n<TRA0001:0094\n<END\n#0002\n<END",
         "#0001\n<TRA0001:0120:0011:0000\n<END\n#0002\n<END"},
        {"no Y", "#0001\n<TRA0001:0094:0003\n<END\n#0002\n<END",
         "#0001\n<TRA0001:0120:0011:0000\n<END\n#0002\n<END"},
        {"no arguments", "#0001\n<TRA\n<END", "#0001\n<TRA0000:0120:0011:0000\n<END"},
        {"a word after the map", "#0001\n<TRA0001:word<END", "#0001\n<TRA0001:0120:0011:0000:word<END"},
        {"every argument, a command right after", "#0001\n<TRA0001:0094:0003:0004<END",
         "#0001\n<TRA0001:0120:0011:0004<END"},
        // Arguments written loosely are the command's, as far as a number can be read in them.
        {"a map of three digits", "#0001\n<TRA001:0094:0010:00\n<END", "#0001\n<TRA0001:0120:0011:0000\n<END"},
        {"short arguments, a command right after", "#0001\n<TRA1:94:3:4<END", "#0001\n<TRA0001:0120:0011:0000<END"},
    };
    // A window of its own for each case, so no caret, pane or dialog state carries over from the
    // case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg = std::make_unique<ScriptEditorDlg>();   // each case on a window of its own
        dlg->resize(1000, 700);
        openText(c.script);
        ASSERT_TRUE(windowinput::showWindowOf(dlg.get()));
        caretAt(8);
        auto* button = control<QPushButton>(1058);
        ASSERT_TRUE(button->isEnabled());
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("id1163"))->setText(QStringLiteral("11"));
            d.findChild<QLineEdit*>(QStringLiteral("id1218"))->setText(QStringLiteral("120"));
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("id1122")), Qt::LeftButton);
            return d.result();
        });
        windowinput::click(button, button->rect().center());
        EXPECT_EQ(dlg->controlText(), c.textAfter);
    }
}

TEST_F(ScriptEditorPreviewTest, CommandButtonReplacesWhatItReadFromAMalformedCommand)
{
    // A map of three digits: the dialog reads map 1, event 94 and X 10 from the text, and OK
    // puts the command back whole, with nothing of the old one after it.
    const std::string script = "#0001\n<TRA001:0094:0010:00";
    // The loose arguments are read as numbers: "001" as map 1, "0010" as X 10 and "00" as Y 0. OK
    // writes every argument back at four digits.
    openText(script);
    ASSERT_TRUE(windowinput::showWindowOf(dlg.get()));
    caretAt(8);
    auto* button = control<QPushButton>(1058);
    ASSERT_TRUE(button->isEnabled());
    ScriptedUi ui;
    int shownMap = -1, shownEvent = -1, shownX = -1, shownY = -1;
    ui.answerDialog([&](QDialog& d) {
        auto& transfer = static_cast<MapTransferDialog&>(d);
        shownMap = transfer.m_MapIndex;
        shownEvent = transfer.m_EventNumber;
        shownX = transfer.m_X;
        shownY = transfer.m_Y;
        QTest::mouseClick(transfer.findChild<QPushButton*>(QStringLiteral("id1122")), Qt::LeftButton);
        return d.result();
    });
    windowinput::click(button, button->rect().center());
    EXPECT_EQ(shownMap, 1);
    EXPECT_EQ(shownEvent, 94);
    EXPECT_EQ(shownX, 10);
    EXPECT_EQ(shownY, 0);
    EXPECT_EQ(dlg->controlText(), "#0001\n<TRA0001:0094:0010:0000");
}

TEST_F(ScriptEditorPreviewTest, CommandButtonNeedsTheScriptsMap)
{
    const std::string script = "#0001\n<TRA0001:0094:0003:0004<END";
    // A map of -1 opens the script with no map. The button then logs the failed load, quoted below
    // with -001, and leaves the text alone.
    openText(script, -1);
    caretAt(8);
    tolva::console::Capture console;
    ScriptedUi ui;   // no dialog may open
    QTest::mouseClick(control<QPushButton>(1058), Qt::LeftButton);
    EXPECT_TRUE(console.contains(
        "fixme: ScriptEditorDlg::displayCommand() - Failed to load map # -001 (\"\") -- Error Code # -001\r\n"))
        << console.text();
    EXPECT_EQ(dlg->controlText(), script);
}

TEST_F(ScriptEditorPreviewTest, CommandButtonNeverWritesAtAStalePosition)
{
    const std::string script = "#0001\n<TRA0001:0094:0003:0004<END";
    // The button is taken once, from the fixture's editor; openText keeps that editor, so the
    // pointer stays valid across the cases.
    auto* button = control<QPushButton>(1058);
    ScriptedUi ui;   // no command dialog may open
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        std::string textAfter;
    };
    // Each change happens after the caret has found the <TRA command at position 8, so any
    // position the button held would now be stale.
    const Case cases[] = {
        {"another script opens",
         [this] { openText("#0002\n<END<END<END<END<END<END<END"); },
         "#0002\n<END<END<END<END<END<END<END"},
        {"the command is deleted",
         [this] {
             QTextCursor cursor(dlg->editor()->document());
             cursor.setPosition(6);
             // Positions 6 to 29 cover the 23 characters of "<TRA0001:0094:0003:0004", which
             // leaves "#0001\n<END".
             cursor.setPosition(29, QTextCursor::KeepAnchor);
             cursor.removeSelectedText();
         },
         "#0001\n<END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openText(script);
        caretAt(8);
        ASSERT_TRUE(button->isEnabled());
        c.meanwhile();
        // Command... waits for the caret to find a command again; the pane shows nothing old.
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(control<QLabel>(1062)->text().isEmpty());
        // The command is run directly even though its button is off; the text must come out
        // unchanged, and no dialog may open.
        dlg->displayCommand();
        EXPECT_EQ(dlg->controlText(), c.textAfter);
    }
}

TEST_F(ScriptEditorPreviewTest, ThePreviewShowsTheEventUnderTheCaretAfterHiddenEdits)
{
    openText("#0001\n<MSGone<END");
    CMessageBoxPreview* preview = dlg->preview();
    caretAt(8);
    EXPECT_TRUE(preview->isHidden());
    // While the preview is hidden a second event is written and the caret rests in it.
    dlg->editor()->moveCursor(QTextCursor::End);
    // The insertion happens while the preview is hidden, so the preview has to pick up the new
    // event only when it is shown.
    dlg->editor()->insertPlainText(QStringLiteral("\n#0002\n<MSGtwo<END"));
    caretAt(int(std::string("#0001\n<MSGone<END\n#0002\n<MS").size()));
    QTest::mouseClick(control<QPushButton>(1066), Qt::LeftButton);
    ASSERT_FALSE(preview->isHidden());
    EXPECT_EQ(preview->m_Event, 2);
    // It types from the line after event 2's header.
    EXPECT_EQ(preview->m_Position, int(std::string("#0001\n<MSGone<END\n#0002\n").size()));

    // The window's close box hides a shown preview, as Close does.
    ScriptedUi ui;
    // The insertion left unsaved text, so closing asks to save; the answer No closes without
    // saving.
    ui.answerMessage(tolva::ui::Answer::No, "Do you want to save your changes?");
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(preview->isHidden());
    EXPECT_FALSE(preview->timerRunning());
}

} // namespace

namespace {
// Every script editor made reads the catalogue: while the mod's command file stays as it
// is, it is read once, and its commands are in every editor.
TEST_F(ScriptEditorPreviewTest, ScriptEditorsMadeOneAfterAnotherReadTheModsCommandsOnce)
{
    // The mod's own command file adds <MZ1, which the built-in catalogue lacks, so finding it in
    // an editor shows the file was merged.
    ASSERT_TRUE(writeBytes(fixture.modPath + "/TE_Commands.txt", "<MZ1\t0\t0\t1\t#---\tMod\tA mod's command\n"));
    std::vector<std::unique_ptr<ScriptEditorDlg>> editors;
    editors.push_back(std::make_unique<ScriptEditorDlg>());
    // The count is taken after the first editor has read the files. Five more editors made from
    // unchanged files must not read them again.
    const int reads = TscCatalogueFileReads();
    for (int i = 0; i < 5; ++i)
        editors.push_back(std::make_unique<ScriptEditorDlg>());
    EXPECT_EQ(TscCatalogueFileReads(), reads);
    for (const auto& editor : editors)
        EXPECT_GE(editor->commands().FindCommand("<MZ1"), 0);
}
} // namespace
