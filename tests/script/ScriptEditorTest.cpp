/*
 * Tests for the script editor dialog, driven through Qt key, mouse, drag and context-menu events
 * under Google Test. The fixture saves the global start directory and editor options, points them
 * at a fresh temporary folder holding the command catalogue, then builds the dialog; TearDown
 * undoes this in reverse order. Scripts are written through EncodeTsc and read back through
 * DecodeTsc, so each expectation compares plain text. ScriptedUi queues the answers to the message
 * boxes and menus a step will raise and records the prompts it saw. Controls are found by object
 * names of the form "id" plus a number.
 */
#include "widgets/DragReorderListBox.h"
#include "audio/Mixer.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/MapJobs.h"
#include "model/ProgressJob.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "script/MessageBoxPreview.h"
#include "script/ScriptEditorDlg.h"
#include "tests/support/AccessibleNames.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolva::script;
using namespace tolva::widgets;
using namespace tolva::audio;
using namespace tolva::model;

namespace {

using tolva::ui::Answer;

// Fixture shared by every test below. Each test gets its own temporary folder and a dialog built
// after the globals were set.
class ScriptEditorTest : public ::testing::Test {
protected:
    // The catalogue file must exist in the start directory before the dialog is constructed,
    // because the dialog is built last, after the globals point at the temporary folder.
    void SetUp() override
    {
        // Copies are taken before anything changes, so TearDown can put back exactly what other
        // tests left.
        m_savedStart = g_StartDirectory;
        m_savedOptions = g_Options;
        // Fresh default options, so a flag such as clearReadOnly set by one test never reaches the
        // next.
        g_Options = EditorOptions();
        g_StartDirectory = dir.path();
        // ASSERT here stops the test before the dialog is built if the catalogue cannot be
        // written.
        ASSERT_TRUE(writeBytes(dir.file("TE_TSC_Info.txt"), scripttest::kCatalogueText));
        dlg = std::make_unique<ScriptEditorDlg>();
    }
    // Runs SetUp's steps backwards: the dialog goes first, then the open mod is cleared for tests
    // that loaded one, then the saved globals return.
    void TearDown() override
    {
        dlg.reset();
        g_OpenMod.Clear();
        g_Options = m_savedOptions;
        g_StartDirectory = m_savedStart;
    }

    // Writes the plain text in its encoded form and returns the full path. EXPECT is used rather
    // than ASSERT because gtest's fatal assertions only compile in functions returning void; a
    // failed write marks the test failed and the path is still returned.
    std::string writeScript(const std::string& name, const std::string& plain)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeBytes(path, EncodeTsc(plain)));
        return path;
    }
    // Reads the file's raw bytes and decodes them, so tests can compare against plain text such as
    // "#0001\r\n<END".
    std::string savedPlain(const std::string& path) { return DecodeTsc(readBytes(path)); }

    // Looks a child up by object name; for example id 1058 searches for "id1058". findChild
    // returns null when no child of type T has that name, so callers that click the result rely on
    // it existing.
    template <class T = QWidget>
    T* control(int id) const
    {
        return dlg->findChild<T*>(QStringLiteral("id%1").arg(id));
    }
    // The cursor goes to the end first so the keys append. keyClicks sends each character as a
    // real key event, so the editor's text limit and unsaved-text tracking apply just as they do
    // for a user.
    void typeAtEnd(const QString& keys)
    {
        dlg->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(dlg->editor(), keys);
    }

    TempDir dir;
    // Held by unique_ptr so TearDown can destroy the dialog before the globals it was built with
    // are restored.
    std::unique_ptr<ScriptEditorDlg> dlg;

private:
    std::string m_savedStart;
    EditorOptions m_savedOptions;
};

TEST_F(ScriptEditorTest, InitialWindowListsTheCatalogue)
{
    EXPECT_EQ(dlg->windowTitle(), "Script Editor");
    // Ten entries, first and last checked by their full "code  -  name" text.
    ASSERT_EQ(dlg->commandList()->count(), 10);
    EXPECT_EQ(dlg->commandList()->item(0)->text(), "<MSG  -  MeSsaGe");
    EXPECT_EQ(dlg->commandList()->item(9)->text(), "<TRA  -  TRAnsport");
    // With no script open this button is disabled, unlike the preview button below.
    EXPECT_FALSE(control<QPushButton>(1058)->isEnabled());
    EXPECT_TRUE(control<QPushButton>(1066)->isEnabled());   // the text-box preview is always at hand
    // The typing limit is 500000 characters; a later test shows that loading ignores it.
    EXPECT_EQ(dlg->editor()->m_TextLimit, 500000);
    EXPECT_TRUE(QFontInfo(dlg->editor()->font()).fixedPitch());
}

// Round trip of every byte value except the two named in the comment below, plus NUL, which the
// loop skips by starting at 1 and which has its own test.
TEST_F(ScriptEditorTest, EveryByteSurvivesOpenAndSave)
{
    // Every byte but VT, which the control keeps as a line break; LF stands after CR, as
    // every saved line end does.
    std::string plain;
    // For 1..255, VT and LF are left out; each CR gets an LF after it, so the expected file is
    // exactly what a save writes.
    for (int b = 1; b < 256; ++b) {
        if (b == '\v' || b == '\n')
            continue;
        plain.push_back(static_cast<char>(b));
        if (b == '\r')
            plain.push_back('\n');
    }
    // '#' and '<' make faults here; the save asks and goes on.
    const std::string path = writeScript("bytes.tsc", plain);
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    EXPECT_EQ(dlg->windowTitle(), QString::fromStdString("Script Editor - " + path));
    // The save finds script faults and asks first; answering Yes lets it write the file anyway.
    ScriptedUi ui;
    ui.answerMessage(Answer::Yes, "Found a script error:");
    ASSERT_TRUE(dlg->SaveScript());
    EXPECT_EQ(savedPlain(path), plain);
}

TEST_F(ScriptEditorTest, NulBytesAreKept)
{
    // The length argument is needed: built from a plain C string the text would end at the NUL and
    // hold only "A".
    const std::string plain("A\0B\r\n", 5);
    const std::string path = writeScript("nul.tsc", plain);
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    ASSERT_TRUE(dlg->SaveScript());
    EXPECT_EQ(savedPlain(path), plain);
}

// Each kind of line end in the file, CR, LF, CRLF and VT, plus the two typed breaks, must come out
// as CRLF.
TEST_F(ScriptEditorTest, EveryLineEndIsSavedAsCrLf)
{
    const std::string path = writeScript("ends.tsc", "a\rb\nc\r\nd\ve");
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    dlg->editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(dlg->editor(), Qt::Key_Return);
    // Shift+Enter makes the control's own line separator.
    QTest::keyClick(dlg->editor(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(dlg->editor(), "f");
    ASSERT_TRUE(dlg->SaveScript());
    // Trace: "a\rb\nc\r\nd\ve" gives four CRLFs, Return after "e" gives one, Shift+Return gives
    // another, then "f".
    EXPECT_EQ(savedPlain(path), "a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf");
}

TEST_F(ScriptEditorTest, PastedTextKeepsOneLineBreakPerLineEnd)
{
    const std::string path = writeScript("paste.tsc", "#0001");
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    // The clipboard holds both HTML and plain text; only the plain text may be pasted. The
    // clipboard takes ownership of the mime data, so there is no delete.
    auto* rich = new QMimeData;
    rich->setHtml("<b>bold</b>");
    rich->setText("p\r\nq\rr");
    QApplication::clipboard()->setMimeData(rich);
    dlg->editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(dlg->editor(), Qt::Key_V, Qt::ControlModifier);
    // Inside the control, CRLF and a lone CR each become a single "\n"; the save turns each back
    // into CRLF.
    EXPECT_EQ(dlg->controlText(), "#0001p\nq\nr");
    ASSERT_TRUE(dlg->SaveScript());
    EXPECT_EQ(savedPlain(path), "#0001p\r\nq\r\nr");
}

// Typing sets the unsaved flag; button 1057 checks the script, button 1059 saves it.
TEST_F(ScriptEditorTest, TypedEditsAreCheckedAndSaved)
{
    const std::string path = writeScript("typed.tsc", "#0100\r\n<MSG");
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    EXPECT_FALSE(dlg->HasUnsavedText());
    typeAtEnd("Hi<WAI0010<END");
    EXPECT_TRUE(dlg->HasUnsavedText());
    ScriptedUi ui;
    // A clean check still shows a box, captioned with the application name rather than "Syntax
    // Error".
    ui.answerMessage(Answer::Ok, "No Syntax Errors.");
    control<QPushButton>(1057)->click();
    EXPECT_EQ(ui.prompts().back().caption, "TolvaEditor");
    control<QPushButton>(1059)->click();
    EXPECT_EQ(savedPlain(path), "#0100\r\n<MSGHi<WAI0010<END");
    EXPECT_FALSE(dlg->HasUnsavedText());
    // After the save the script text holds the file form with CRLF, not the control's "\n" form.
    EXPECT_EQ(dlg->scriptText(), "#0100\r\n<MSGHi<WAI0010<END");
}

TEST_F(ScriptEditorTest, CheckButtonWalksThroughEveryFault)
{
    const std::string path = writeScript("faults.tsc", "#0100\n<XYZ<WAI0001<QQQ");
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, "Unknown Script Command @ Line # 1");
    ui.answerMessage(Answer::Ok, "Unknown Script Command @ Line # 1");
    control<QPushButton>(1057)->click();
    ASSERT_EQ(ui.prompts().size(), 2u);
    EXPECT_EQ(ui.prompts()[0].caption, "Syntax Error");
    // The last fault stays selected; the clean end shows nothing.
    EXPECT_EQ(dlg->editor()->textCursor().selectionStart(), 18);
    EXPECT_EQ(dlg->editor()->textCursor().selectionEnd(), 22);
}

TEST_F(ScriptEditorTest, CheckButtonGoesOnFromABadEventNumberWithoutAnOrderFault)
{
    // "-001" is refused where it stands, but as the base of the order rule it reads as -1:
    // the later, smaller event number is no further fault.
    const std::string path = writeScript("negative.tsc", "#0100\n#-001\n#0050\n<END");
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, "Invalid Event Number @ Line # 1");
    control<QPushButton>(1057)->click();
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_EQ(ui.prompts()[0].caption, "Syntax Error");
    EXPECT_EQ(dlg->editor()->textCursor().selectionStart(), 6);
    EXPECT_EQ(dlg->editor()->textCursor().selectionEnd(), 11);
}

TEST_F(ScriptEditorTest, CheckButtonShowsEachKindOfFault)
{
    // One script per fault kind, with the box text and the selection the check must leave. The
    // numbers are positions in the control, where CRLF counts as one character.
    struct Case {
        const char* script;
        const char* message;
        int selectionStart, selectionEnd;
    } cases[] = {
        {"#10a0", "Invalid Event Number @ Line # 0", 0, 5},
        {"#0200\r\n#0100", "Events should be ordered from least to greatest @ Line # 1", 6, 11},
        {"#0100\r\n<XYZ", "Unknown Script Command @ Line # 1", 6, 10},
        {"#0100\r\n\r\n<WAI00a1", "Invalid Command Parameter @ Line # 2", 11, 15},
    };
    // Every case reuses "kinds.tsc"; no edit is made, so reopening asks nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(dlg->OpenScript(writeScript("kinds.tsc", c.script), -1));
        ScriptedUi ui;
        // Cancel ends the check at the first fault, so only prompt 0 is read.
        ui.answerMessage(Answer::Cancel, c.message);
        control<QPushButton>(1057)->click();
        EXPECT_EQ(ui.prompts().at(0).text, c.message);
        EXPECT_EQ(ui.prompts().at(0).caption, "Syntax Error");
        EXPECT_EQ(dlg->editor()->textCursor().selectionStart(), c.selectionStart);
        EXPECT_EQ(dlg->editor()->textCursor().selectionEnd(), c.selectionEnd);
    }
}

TEST_F(ScriptEditorTest, CancelStopsTheCheckAtTheFirstFault)
{
    // TRA is given two parameters; with the catalogue's four, the missing ones lie beyond the
    // text.
    const std::string path = writeScript("cut.tsc", "#0100\n<TRA0001:0002");
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    ScriptedUi ui;
    ui.answerMessage(Answer::Cancel, "Invalid Command Parameter @ Line # 1");
    control<QPushButton>(1057)->click();
    // The fault lies past the end: the selection is clamped to the text.
    EXPECT_EQ(dlg->editor()->textCursor().selectionStart(), 19);
}

// Answering No to the save question must leave the file's bytes and the unsaved flag as they were.
TEST_F(ScriptEditorTest, NoToTheSyntaxQuestionWritesNothing)
{
    // The exact encoded bytes are kept so the file can be compared byte for byte afterwards.
    const std::string original = EncodeTsc("#0200\n#0100");
    ASSERT_TRUE(writeBytes(dir.file("order.tsc"), original));
    ASSERT_TRUE(dlg->OpenScript(dir.file("order.tsc"), -1));
    typeAtEnd("x");
    ScriptedUi ui;
    ui.answerMessage(Answer::No,
                     "Found a script error:\n\n\"Events should be ordered from least to greatest @ Line # 1\"\n\n"
                     "Are you sure you want to save?");
    EXPECT_FALSE(dlg->SaveScript());
    EXPECT_EQ(readBytes(dir.file("order.tsc")), original);
    EXPECT_TRUE(dlg->HasUnsavedText());
}

// A failed save keeps the old file and the unsaved flag; with clearReadOnly set, the same save
// succeeds.
TEST_F(ScriptEditorTest, AReadOnlyFileFailsAndStaysWhole)
{
    const std::string path = writeScript("ro.tsc", "#0001\n");
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    typeAtEnd("<END");
    ASSERT_TRUE(tolva::fs::setReadOnly(path, true));
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Error writing to file!");
        EXPECT_FALSE(dlg->SaveScript());
    }
    // The file still holds the text as first written, with its bare LF, not the CRLF a save would
    // write.
    EXPECT_EQ(savedPlain(path), "#0001\n");
    EXPECT_TRUE(dlg->HasUnsavedText());
    // The option clears the bit first.
    g_Options.clearReadOnly = true;
    EXPECT_TRUE(dlg->SaveScript());
    EXPECT_EQ(savedPlain(path), "#0001\r\n<END");
}

// A failed open must keep the path, map index and text of the script already open.
TEST_F(ScriptEditorTest, AFileThatCannotBeReadKeepsThePreviousScript)
{
    const std::string path = writeScript("good.tsc", "#0001\n<END");
    // Map index 3 is passed so its survival can be checked after the failed open.
    ASSERT_TRUE(dlg->OpenScript(path, 3));
    ScriptedUi ui;
    ui.answerMessage(Answer::Ok, "could not be opened");
    EXPECT_FALSE(dlg->OpenScript(dir.file("missing.tsc"), 1));
    EXPECT_EQ(dlg->scriptPath(), path);
    EXPECT_EQ(dlg->mapIndex(), 3);
    EXPECT_EQ(dlg->controlText(), "#0001\n<END");
}

// Opening another script over unsaved text asks first: Cancel keeps the first script open, Yes
// saves it and opens the second.
TEST_F(ScriptEditorTest, OpeningOverUnsavedTextAsks)
{
    const std::string first = writeScript("one.tsc", "#0001\n");
    const std::string second = writeScript("two.tsc", "#0002\n");
    ASSERT_TRUE(dlg->OpenScript(first, -1));
    typeAtEnd("<END");
    ScriptedUi ui;
    ui.answerMessage(Answer::Cancel, "Do you want to save your changes?");
    EXPECT_FALSE(dlg->OpenScript(second, -1));
    EXPECT_EQ(dlg->scriptPath(), first);
    ui.answerMessage(Answer::Yes, "Do you want to save your changes?");
    EXPECT_TRUE(dlg->OpenScript(second, -1));
    EXPECT_EQ(savedPlain(first), "#0001\r\n<END");
    // The newly opened text keeps its bare LF in the control; only saving rewrites line ends.
    EXPECT_EQ(dlg->controlText(), "#0002\n");
}

// Escape with Cancel keeps the dialog open and the edit; button 2 with No hides it and restores
// the file's text.
TEST_F(ScriptEditorTest, ClosingWithUnsavedTextAsksAndNoDiscardsTheEdit)
{
    const std::string path = writeScript("close.tsc", "#0001\n");
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    dlg->show();
    typeAtEnd("<END");
    ScriptedUi ui;
    ui.answerMessage(Answer::Cancel, "Do you want to save your changes?");
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->controlText(), "#0001\n<END");
    ui.answerMessage(Answer::No, "Do you want to save your changes?");
    control<QPushButton>(2)->click();
    EXPECT_FALSE(dlg->isVisible());
    // No discards: the file's text stands again, and nothing asks about the edit later.
    EXPECT_EQ(dlg->controlText(), "#0001\n");
    EXPECT_FALSE(dlg->HasUnsavedText());
    // With the edit discarded there is nothing to ask about, so this returns true without a box
    // and the file keeps its bare LF.
    EXPECT_TRUE(dlg->MaybeSaveChanges());
    EXPECT_EQ(savedPlain(path), "#0001\n");
    // Every question names the file it is about.
    for (const ScriptedUi::Prompt& p : ui.prompts())
        EXPECT_TRUE(p.text.contains(QString::fromStdString(path))) << p.text.toStdString();
}

// After typing, Ctrl+Z leaves the typed text in place.
TEST_F(ScriptEditorTest, UndoHasNothingToUndoAfterAnEdit)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript("undo.tsc", "#0001\n"), -1));
    typeAtEnd("abc");
    QTest::keyClick(dlg->editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg->controlText(), "#0001\nabc");
}

// A 600000-character file loads whole although the typing limit is 500000.
TEST_F(ScriptEditorTest, TypingStopsAtTheTextLimitButLongFilesLoadWhole)
{
    std::string big(600000, 'a');
    ASSERT_TRUE(dlg->OpenScript(writeScript("big.tsc", big), -1));
    EXPECT_EQ(dlg->controlText().size(), big.size());
    // Already over the limit, the typed "b" is refused.
    typeAtEnd("b");
    EXPECT_EQ(dlg->controlText().size(), big.size());
    // Raising the limit to 600002 leaves room for exactly two of the three typed characters:
    // 600000 + 2.
    dlg->editor()->m_TextLimit = 600002;
    typeAtEnd("bcd");
    EXPECT_EQ(dlg->controlText().size(), big.size() + 2);
}

// A click selects row 3, then a double-click inserts its four-character code at the caret and
// marks the text unsaved.
TEST_F(ScriptEditorTest, DoubleClickInsertsTheCode)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript("dbl.tsc", "#0001\n"), -1));
    dlg->show();
    dlg->editor()->moveCursor(QTextCursor::End);
    CDragReorderListBox* list = dlg->commandList();
    const QRect r = list->visualItemRect(list->item(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(dlg->controlText(), "#0001\n<WAI");
    EXPECT_TRUE(dlg->HasUnsavedText());
    // Label 1062 shows the command's name and 1063 its form with placeholders for the parameter.
    EXPECT_EQ(control<QLabel>(1062)->text(), "WAIt");
    EXPECT_EQ(control<QLabel>(1063)->text(), "<WAIXXXX");
}

// Each step reaches a catalogue row by a click, a held-button drag or a right click, then checks
// that the selection, the description and the double-click insertion all follow that row.
TEST_F(ScriptEditorTest, TheCommandLineReachedByTheMouseIsTheOneDescribedAndInserted)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript("lines.tsc", "#0001\n"), -1));
    ASSERT_TRUE(windowinput::showWindowOf(dlg.get()));
    CDragReorderListBox* list = dlg->commandList();
    using windowinput::LineStep;
    // Orders the arrow keys never take: jumps, a drag with the button held, a right click.
    const LineStep steps[] = {{LineStep::Click, 9}, {LineStep::Click, 0}, {LineStep::Drag, 3, 0},
                              {LineStep::RightClick, 6}, {LineStep::Drag, 1, 6}, {LineStep::Click, 4}};
    QString inserted = QStringLiteral("#0001\n");
    for (const LineStep& step : steps) {
        // Marks which step failed, by its kind and target row.
        SCOPED_TRACE(testing::Message() << "kind " << step.kind << " to " << step.row);
        {
            ScriptedUi ui;
            // A right click opens the context menu; an empty answer is queued for it so the step
            // can go on.
            if (step.kind == LineStep::RightClick)
                ui.answerMenu(QString());
            windowinput::reachLine(list, step);
        }
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->row(list->selectedItems().first()), step.row);
        const QString line = list->item(step.row)->text();
        // The name label shows the text after the "  -  " separator; for "<MSG  -  MeSsaGe"
        // indexOf gives 4, plus 5 gives 9, leaving "MeSsaGe".
        EXPECT_EQ(control<QLabel>(1062)->text(), line.mid(line.indexOf(QStringLiteral("  -  ")) + 5));
        dlg->editor()->moveCursor(QTextCursor::End);
        windowinput::doubleClick(list->viewport(), list->visualItemRect(list->item(step.row)).center());
        // Each insertion appends the line's first four characters, such as "<WAI", so the expected
        // text grows step by step.
        inserted += line.left(4);
        EXPECT_EQ(QString::fromStdString(dlg->controlText()), inserted);
    }
}

// The same context-menu event at row 2 is sent repeatedly, each time with a different menu answer.
TEST_F(ScriptEditorTest, ContextMenuTogglesReorderingAndPrintsTheConsoleItems)
{
    dlg->show();
    CDragReorderListBox* list = dlg->commandList();
    const QPoint at = list->visualItemRect(list->item(2)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    ScriptedUi ui;
    ui.answerMenu("Reorder Commands");
    QApplication::sendEvent(list->viewport(), &event);
    // The right click also makes row 2 current before the menu acts.
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(list->m_DragEnabled);
    // The reorder action's text flips between "Reorder Commands" and "Save Command Order" as
    // reordering is switched on and off.
    QAction* reorder = dlg->commandMenu()->findChild<QAction*>("id32930");
    ASSERT_TRUE(reorder);
    EXPECT_EQ(reorder->text(), "&Save Command Order");
    ui.answerMenu("Save Command Order");
    QApplication::sendEvent(list->viewport(), &event);
    EXPECT_FALSE(list->m_DragEnabled);
    EXPECT_EQ(reorder->text(), "&Reorder Commands");
    tolva::console::Capture console;
    // answerMenu returns the ScriptedUi itself, so three answers are queued in a chain, one for
    // each of the three events below.
    ui.answerMenu("New Command...").answerMenu("Edit Command...").answerMenu("Delete Command");
    for (int i = 0; i < 3; ++i)
        QApplication::sendEvent(list->viewport(), &event);
    EXPECT_EQ(console.text(), "New command!\nEdit command!\nDelete command!\n");
}

// After row 0 is dragged to row 3, a double-click on a row must insert that row's own code, not
// the one that stood there before.
TEST_F(ScriptEditorTest, AReorderedListStillInsertsTheLinesOwnCommand)
{
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // An empty script, so the inserted code is the whole text afterwards.
    ASSERT_TRUE(dlg->OpenScript(writeScript("re.tsc", ""), -1));
    CDragReorderListBox* list = dlg->commandList();
    QAction* reorder = dlg->commandMenu()->findChild<QAction*>("id32930");
    ASSERT_TRUE(reorder);
    reorder->trigger();
    ASSERT_TRUE(list->m_DragEnabled);
    // A real mouse: every event goes to the window, which routes it and keeps the grab.
    QWindow* window = dlg->windowHandle();
    // Centre of a row in dialog coordinates, as the window-level events below need.
    auto at = [&](int line) { return list->viewport()->mapTo(dlg.get(), list->visualItemRect(list->item(line)).center()); };
    QTest::mousePress(window, Qt::LeftButton, {}, at(0));
    QTest::mouseMove(window, at(1));
    QTest::mouseMove(window, at(3));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(3));
    // Dragging row 0, "<MSG", from row 0 and releasing on row 3 leaves it at row 2.
    ASSERT_EQ(list->item(2)->text(), "<MSG  -  MeSsaGe");
    // The drag must end with no widget still holding the mouse grab and no insertion marks shown.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(list->insertLinesShown().empty());
    QTest::mouseClick(window, Qt::LeftButton, {}, at(2));
    QTest::mouseDClick(window, Qt::LeftButton, {}, at(2));
    EXPECT_EQ(dlg->controlText(), "<MSG");
}

// A drag entering the window and dropped, as the window system delivers it.
void dropOn(QWidget* target, QMimeData& data)
{
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}

// A drop of two files opens nothing; a drop of one opens it with map index 0.
TEST_F(ScriptEditorTest, OneDroppedFileOpensAsTheFirstMapsScript)
{
    const std::string a = writeScript("a.tsc", "#0001\n"), b = writeScript("b.tsc", "#0002\n");
    ASSERT_TRUE(dlg->OpenScript(a, -1));
    dlg->show();
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))});
    dropOn(dlg.get(), two);
    // The two-file drop left the open script and its map index of -1 unchanged.
    EXPECT_EQ(dlg->scriptPath(), a);
    EXPECT_EQ(dlg->mapIndex(), -1);
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(QString::fromStdString(b))});
    dropOn(dlg.get(), one);
    EXPECT_EQ(dlg->scriptPath(), b);
    EXPECT_EQ(dlg->mapIndex(), 0);
}

// Hiding the details makes the window narrower and hides list 1065 while the editor keeps its
// width; showing them restores both.
TEST_F(ScriptEditorTest, HideDetailsNarrowsTheWindowByThePane)
{
    dlg->show();
    const int width = dlg->width();
    const int textWidth = dlg->editor()->width();
    auto* button = control<QPushButton>(1061);
    QWidget* list = control(1065);
    // Where the list lies in the window, when it can be seen at all.
    auto shownAt = [&] { return list->isVisible() ? QRect(list->mapTo(dlg.get(), QPoint()), list->size()) : QRect(); };
    button->click();
    EXPECT_EQ(button->text(), "Show Command Details");
    EXPECT_FALSE(dlg->detailsShown());
    EXPECT_LT(dlg->width(), width);
    EXPECT_EQ(shownAt(), QRect());
    EXPECT_EQ(dlg->editor()->width(), textWidth);
    button->click();
    EXPECT_EQ(button->text(), "Hide Command Details");
    EXPECT_EQ(dlg->width(), width);
    EXPECT_TRUE(dlg->rect().contains(shownAt())) << shownAt().x() << "," << shownAt().y();
    EXPECT_FALSE(shownAt().isEmpty());
    EXPECT_EQ(dlg->editor()->width(), textWidth);
    // The minimum size is the full width with the details shown and the current height.
    EXPECT_EQ(dlg->minimumSize(), QSize(width, dlg->height()));
}

// The caret at 8 lies inside "<CMP", which starts at 6; its arguments are shown in the details
// pane.
TEST_F(ScriptEditorTest, CaretOnACommandShowsItsArguments)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript("caret.tsc", "#0001\n<CMP0003:0004:0010<WAI0020\n"), -1));
    QTextCursor cursor = dlg->editor()->textCursor();
    cursor.setPosition(8);
    dlg->editor()->setTextCursor(cursor);
    // The first two parameters are shown together as "3, 4" under the label "(x, y)"; argValues
    // keeps each one, so index 1 holds 4.
    EXPECT_EQ(dlg->commandStart(), 6);
    EXPECT_EQ(control<QLabel>(1062)->text(), "Change MaP tile");
    EXPECT_EQ(control<QLabel>(3006)->text(), "(x, y)");
    EXPECT_EQ(control<QTextEdit>(3000)->toPlainText(), "3, 4");
    // No map: the tile shows the characters as read.
    EXPECT_EQ(control<QLabel>(3007)->text(), "Tile");
    EXPECT_EQ(control<QTextEdit>(3001)->toPlainText(), "0010");
    EXPECT_EQ(dlg->argValues()[1], 4);
    // Length 18 is "<CMP" (4) plus three four-digit parameters (12) and two colons (2).
    EXPECT_EQ(dlg->commandLength(), 18);
    EXPECT_EQ(control<QLabel>(1063)->text(), "<CMPXXXX:YYYY:ZZZZ");
}

// With the caret at the end, on a line with no command, the nearest command before it, "<WAI" at
// 6, is described.
TEST_F(ScriptEditorTest, CaretTrackingFindsTheCommandOnAnEarlierLine)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript("lines.tsc", "#0001\n<WAI\n\n0020 and text"), -1));
    dlg->editor()->moveCursor(QTextCursor::End);
    EXPECT_EQ(dlg->commandStart(), 6);
    EXPECT_EQ(control<QLabel>(1062)->text(), "WAIt");
    EXPECT_EQ(control<QLabel>(3006)->text(), "Ticks");
    // The "0020" two lines below is not taken as its parameter; the value reads 0.
    EXPECT_EQ(dlg->argValues()[0], 0);
    // Before the first command nothing is shown anew.
    QTextCursor cursor = dlg->editor()->textCursor();
    cursor.setPosition(3);
    dlg->editor()->setTextCursor(cursor);
    // The caret at 3 is before any command, and the command start stays at 6 from before.
    EXPECT_EQ(dlg->commandStart(), 6);
}

// ShowArgumentImage takes a slot, a picture file, a cell index and the cell's width and height.
TEST_F(ScriptEditorTest, FaceArgumentPictureOrFailedLoadLine)
{
    ASSERT_TRUE(dlg->OpenScript(writeScript("face.tsc", "<FAC0001"), -1));
    tolva::console::Capture console;
    EXPECT_FALSE(dlg->ShowArgumentImage(0, dir.file("none.png"), 1, 48, 48));
    // A missing file prints one line ending in CRLF to the console and returns false.
    EXPECT_EQ(console.text(), "Failed to load \"" + dir.file("none.png") + "\"!\r\n");
    // Slot 3 with the same missing file also returns false.
    EXPECT_FALSE(dlg->ShowArgumentImage(3, dir.file("none.png"), 1, 48, 48));

    // A sheet of two 2x2 cells, the second one red: cell 1 fills the frame red.
    QImage sheet(4, 2, QImage::Format_RGB32);
    sheet.fill(Qt::blue);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            sheet.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(sheet.save(QString::fromStdString(dir.file("sheet.png"))));
    // Cell 1 at 2 by 2 is asked for; both opposite corners of the shown frame must be red, so the
    // cell fills the frame.
    ASSERT_TRUE(dlg->ShowArgumentImage(1, dir.file("sheet.png"), 1, 2, 2));
    const QImage shown = dlg->slotImage(1).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shown.pixel(shown.width() - 1, shown.height() - 1)), QColor(255, 0, 0));
    // A sheet narrower than a cell loads nothing.
    EXPECT_FALSE(dlg->ShowArgumentImage(1, dir.file("sheet.png"), 0, 8, 8));
}

// Event 1 calls event 2, which transfers to map 7, so both report 7; event 3 calls itself and
// gives -1, as does an absent event 9.
TEST_F(ScriptEditorTest, FindTransferMapReadsTheMapArgument)
{
    ASSERT_TRUE(dlg->OpenScript(
        writeScript("tra.tsc", "#0001\r\n<EVE0002\r\n#0002\r\n<TRA0007:0100:0001:0002\r\n#0003\r\n<EVE0003\r\n"), -1));
    EXPECT_EQ(dlg->FindTransferMap(1), 7);
    EXPECT_EQ(dlg->FindTransferMap(2), 7);
    EXPECT_EQ(dlg->FindTransferMap(3), -1);
    EXPECT_EQ(dlg->FindTransferMap(9), -1);
    // A dialog with no script open has no events and reports -1.
    ScriptEditorDlg empty;
    EXPECT_EQ(empty.FindTransferMap(1), -1);
}

// The music preview front end is three functions: whether music is playing, stop, and play a
// number.
TEST_F(ScriptEditorTest, MusicPreviewGoesThroughTheInstalledFrontEnd)
{
    std::vector<int> played;
    bool playing = false;
    int stops = 0;
    // Installed for every dialog, so it is cleared again before the test ends.
    ScriptEditorDlg::SetMusicPreview({[&] { return playing; }, [&] { ++stops; }, [&](int n) { played.push_back(n); }});
    const int savedCount = g_SynthraSoundCount;
    // With 86 sounds, preview number 90 plays music number 90 - 86 = 4.
    g_SynthraSoundCount = 86;
    dlg->PreviewSoundOrMusic(90);
    playing = true;
    // Now that music is playing, the same number stops it instead of playing again, so only one
    // play and one stop are recorded.
    dlg->PreviewSoundOrMusic(90);
    g_SynthraSoundCount = savedCount;
    ScriptEditorDlg::SetMusicPreview({});
    EXPECT_EQ(played, std::vector<int>{4});
    EXPECT_EQ(stops, 1);
    // Without a front end nothing happens.
    dlg->PreviewSoundOrMusic(90);
}

} // namespace

namespace {

// Saving compiles a map only when the script sits in the mod's "Stage" folder and its name up to
// the first dot matches a map's file name.
TEST_F(ScriptEditorTest, OnlyAScriptInAStageFolderNamedAfterAMapCompilesIt)
{
    // The open mod's root is the temporary folder and it has two maps, index 0 "Cave" and index 1
    // "Sky".
    g_OpenMod.config.path = dir.path();
    for (const char* name : {"Cave", "Sky"}) {
        QVMOD_MAP_STRUCT m;
        std::strncpy(m.file, name, sizeof m.file - 1);
        g_OpenMod.config.maps.push_back(m);
    }
    ASSERT_TRUE(tolva::fs::makeDirectories(dir.file("Stage")));
    // Each case names a file relative to the root and the map index expected to compile, or -1 for
    // none.
    struct Case {
        std::string file;
        int compiled;   // map index, or -1
    } cases[] = {
        {"Stage/sky.old.tsc", 1},
        {"Stage/Cave.tsc", 0},
        {"Stage/None.tsc", -1},
        {"Cave.tsc", -1},
        {"stage/Cave.tsc", -1},
    };
    // The lower-case folder is made so the last case can be written at all.
    ASSERT_TRUE(tolva::fs::makeDirectories(dir.file("stage")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A headless progress object lets the started run be finished with run() below, so every
        // case starts with no run going.
        HeadlessProgress progress;
        tolva::console::Capture quiet;
        ASSERT_TRUE(dlg->OpenScript(writeScript(c.file, "#0001<END"), -1));
        ASSERT_TRUE(dlg->SaveScript());
        // A compile run is started only for the matching cases, always for one map starting at the
        // expected index.
        EXPECT_EQ(IsMapRunGoing(), c.compiled >= 0);
        if (c.compiled >= 0) {
            EXPECT_EQ(g_CompileRun.firstIndex, c.compiled);
            EXPECT_EQ(g_CompileRun.totalCount, 1);
        }
        progress.run();
        EXPECT_FALSE(IsMapRunGoing());
    }
}

// A file stored without encoding is still opened; its text is whatever decoding yields.
TEST_F(ScriptEditorTest, AScriptThatIsNotEncodedLoadsAsItDecodes)
{
    // Plain text stored without the shift decodes to other bytes, and nothing fails.
    const std::string stored = "#0001\r\n<MSGplain text\r\n";
    ASSERT_TRUE(writeBytes(dir.file("plain.tsc"), stored));
    ASSERT_TRUE(dlg->OpenScript(dir.file("plain.tsc"), -1));
    const std::string decoded = DecodeTsc(stored);
    EXPECT_EQ(dlg->scriptText(), decoded);
    // The decoded text holds no event 1, so the search finds nothing.
    EXPECT_EQ(dlg->FindTransferMap(1), -1);
}

} // namespace

// A mod without its own Face.png shows the base data's faces, in the text-box preview and in
// the details pane alike: both take the open mod's face picture. Item pictures likewise.
TEST_F(ScriptEditorTest, FacesAndItemsComeFromTheModsPicturesWhereverTheyWereLoadedFrom)
{
    // The mod lives in "game/Faces" with the base data in "game/data"; only the base data holds
    // Face.png and ItemImage.png.
    const std::string mod = dir.file("game/Faces");
    ASSERT_TRUE(g_OpenMod.config.CreateNewMod(mod, true, "T", "A", 1, false));
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    ASSERT_TRUE(tolva::fs::makeDirectories(dir.file("game/data")));
    // Faces are 48-pixel cells; face 1 is the red cell at x 48-95 in the top row.
    QImage sheet(288, 240, QImage::Format_RGB32);
    sheet.fill(Qt::blue);
    for (int y = 0; y < 48; ++y)
        for (int x = 48; x < 96; ++x)
            sheet.setPixel(x, y, qRgb(220, 20, 20));   // face 1
    ASSERT_TRUE(sheet.save(QString::fromStdString(dir.file("game/data/Face.png"))));
    ASSERT_FALSE(tolva::fs::isRegularFile(mod + "/Face.png"));
    // Items are 32 by 16 cells; item 1 is the green cell at x 32-63.
    QImage items(64, 16, QImage::Format_RGB32);
    items.fill(Qt::blue);
    for (int y = 0; y < 16; ++y)
        for (int x = 32; x < 64; ++x)
            items.setPixel(x, y, qRgb(20, 200, 20));   // item 1
    ASSERT_TRUE(items.save(QString::fromStdString(dir.file("game/data/ItemImage.png"))));
    tolva::console::Capture quiet;   // the pictures the base data lacks are reported
    // Loading the mod is what makes its pictures available to the dialog.
    ASSERT_TRUE(g_OpenMod.Load(mod));

    ASSERT_TRUE(dlg->OpenScript(writeScript("face.tsc", "#0001\n<MSG<FAC0001Hi<NOD"), -1));
    dlg->show();
    // Shows the text-box preview so it can be stepped below.
    dlg->OnToggleTextbox();
    QTextCursor cursor = dlg->editor()->textCursor();
    cursor.setPosition(19);   // inside the face command's number
    dlg->editor()->setTextCursor(cursor);
    const QImage face = dlg->slotImage(0).toImage();
    ASSERT_FALSE(face.isNull());
    EXPECT_EQ(QColor(face.pixel(face.width() / 2, face.height() / 2)), QColor(220, 20, 20));

    // The caret at the end of the text; the preview is stepped 40 times, which reaches the face
    // command and sets face 1.
    cursor.setPosition(dlg->editor()->toPlainText().size());
    dlg->editor()->setTextCursor(cursor);
    for (int i = 0; i < 40; ++i)
        dlg->preview()->Step();
    ASSERT_EQ(dlg->preview()->m_Face, 1);
    // Point (60, 60) of the rendered scene must show face 1's red.
    EXPECT_EQ(dlg->preview()->RenderScene().pixel(60, 60), tolva::gfx::rgb(220, 20, 20));

    // An item cell (32 x 16) from the mod's item picture fills the frame's width, half as high.
    ASSERT_TRUE(dlg->ShowArgumentSurface(1, SURFACE_ID_ITEM_IMAGE, 1, 32, 16));
    const QImage item = dlg->slotImage(1).toImage();
    ASSERT_FALSE(item.isNull());
    EXPECT_EQ(QColor(item.pixel(item.width() / 2, item.height() / 4)), QColor(20, 200, 20));
    EXPECT_FALSE(dlg->ShowArgumentSurface(1, SURFACE_ID_CREDITS_IMAGE, 0, 16, 16));   // an empty picture
}

// A save the disk refuses says what the system said: a full disk is not a read-only file,
// and a box of "Error writing to file!" alone leaves the user guessing.
TEST_F(ScriptEditorTest, ASaveOnAFullOrReadOnlyDiskSaysWhyInTheBox)
{
    // Both a full file system and a read-only mount are needed; where they cannot be set up the
    // test is skipped.
    FullDisk full;
    ReadOnlyFolder readOnly;
    if (!full.available() || !readOnly.available())
        GTEST_SKIP() << "no right to mount a file system here";
    // The scripts are written before the disk is filled and the folder sealed, since neither could
    // be written afterwards.
    ASSERT_TRUE(writeBytes(full.file("Full.tsc"), EncodeTsc("#0001\n")));
    ASSERT_TRUE(writeBytes(readOnly.source() + "/Sealed.tsc", EncodeTsc("#0001\n")));
    ASSERT_TRUE(full.fill());
    ASSERT_TRUE(readOnly.seal());
    struct Case {
        std::string path;
        const char* why;
    };
    // Each case pairs a path with the system's reason, which must follow the quoted path in the
    // box.
    for (const Case& c : {Case{full.file("Full.tsc"), "cannot be written: there is no space left on the device."},
                          Case{readOnly.file("Sealed.tsc"), "cannot be written: the file system is read-only."}}) {
        SCOPED_TRACE(c.path);
        {
            tolva::console::Capture quiet;
            // Opening must still work on both; only writing fails.
            ASSERT_TRUE(dlg->OpenScript(c.path, -1));
        }
        typeAtEnd("<END");
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, QString::fromStdString("Error writing to file!\n\n\"" + c.path + "\" " + c.why));
        tolva::console::Capture quiet;
        EXPECT_FALSE(dlg->SaveScript());
        EXPECT_TRUE(dlg->HasUnsavedText());
        EXPECT_EQ(DecodeTsc(readBytes(c.path)), "#0001\n") << "the old script stays whole";
        // Dropping the edit lets the next open go ahead without the save question.
        dlg->DiscardChanges();
    }
}

// Each case makes something at the path that opening must refuse, with the reason the box gives.
TEST_F(ScriptEditorTest, AScriptThatIsThereButRefusedSaysWhyInTheBox)
{
    // The folder is a mod's: no link below it is followed.
    const tolva::fs::GuardedFolder guard(dir.path());
    ASSERT_TRUE(writeBytes(dir.file("outside.tsc"), EncodeTsc("#0001\n")));
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"link.tsc", [&](const std::string& p) { ASSERT_EQ(::symlink(dir.file("outside.tsc").c_str(), p.c_str()), 0); },
         "is a symbolic link"},
        {"folder.tsc", [](const std::string& p) { ASSERT_TRUE(tolva::fs::makeDirectories(p)); }, "is a folder"},
        {"fifo.tsc", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "is not a regular file"},
        {"huge.tsc", [](const std::string& p) { ASSERT_TRUE(writeBytes(p, "")); ASSERT_EQ(::truncate(p.c_str(), 6ll << 30), 0); },
         nullptr},   // too large: the box gives the file's size and the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        c.make(path);
        ScriptedUi ui;
        // A null reason selects the size message instead of the "could not be opened" one.
        ui.answerMessage(Answer::Ok, c.why ? QString::fromStdString("The file \"" + path + "\" could not be opened: it " + c.why)
                                           : QString::fromStdString("The script \"" + path + "\" is too large: 6144.0 MiB"));
        tolva::console::Capture quiet;
        EXPECT_FALSE(dlg->OpenScript(path, -1));
    }
    // A save over a script replaced meanwhile by a link or a folder says so too.
    for (const Case& c : {cases[0], cases[1]}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string("saved-") + c.name);
        ASSERT_TRUE(writeBytes(path, EncodeTsc("#0001\n")));
        {
            tolva::console::Capture quiet;
            ASSERT_TRUE(dlg->OpenScript(path, -1));
        }
        typeAtEnd("<END");
        ASSERT_TRUE(tolva::fs::removeFile(path));
        c.make(path);
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, QString::fromStdString("Error writing to file!\n\n\"" + path + "\" " + c.why));
        tolva::console::Capture quiet;
        EXPECT_FALSE(dlg->SaveScript());
        // Discarded so the next open asks nothing.
        dlg->DiscardChanges();
    }
    // The link pointed at this file, and its content is still the original.
    EXPECT_EQ(DecodeTsc(readBytes(dir.file("outside.tsc"))), "#0001\n");
}

// The folder and file names are not ASCII; the title must show the path as UTF-8.
TEST_F(ScriptEditorTest, ASaveOfCharactersAScriptCannotHoldSaysSoAndWritesNothing)
{
    // Under a folder of accents and Japanese characters, as the system names it.
    const std::string folder = dir.file("Spiele \u00e9 \u00fc \u65e5\u672c\u8a9e");
    ASSERT_TRUE(tolva::fs::makeDirectories(folder));
    const std::string path = folder + "/Caf\u00e9.tsc";
    const std::string before = EncodeTsc("#0100\r\n<MSG<END");
    ASSERT_TRUE(writeBytes(path, before));
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    dlg->show();
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Script Editor - " + path));

    // Typed as the user types: the game's scripts hold Windows-1252 bytes, and "日本" is none.
    dlg->editor()->moveCursor(QTextCursor::End);
    // PreviousWord and then Left put the caret just before "<END".
    dlg->editor()->moveCursor(QTextCursor::PreviousWord);
    dlg->editor()->moveCursor(QTextCursor::Left);
    windowinput::typeText(dlg->editor(), QString::fromUtf8("Gr\u00fc\u00df \u65e5\u672c"));
    const QString typed = QString::fromUtf8("#0100\n<MSGGr\u00fc\u00df \u65e5\u672c<END");
    ASSERT_EQ(dlg->editor()->toPlainText(), typed);
    {
        ScriptedUi ui;
        // The box names only the characters the script cannot hold, "日本", not the accented ones
        // that can be held.
        ui.answerMessage(Answer::Ok, QString::fromUtf8("The script was not saved: script files cannot hold the "
                                                       "characters \"\u65e5\u672c\". Change or remove them, then "
                                                       "save again.\n\n" + path));
        tolva::console::Capture quiet;
        QTest::mouseClick(control<QPushButton>(1059), Qt::LeftButton);
    }
    // Nothing is written, the typed text stays, and the first character that cannot be held is
    // selected.
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(dlg->editor()->toPlainText(), typed);
    EXPECT_EQ(dlg->editor()->textCursor().selectedText(), QString::fromUtf8("\u65e5"));

    // Once they are gone the rest is saved, accents and all.
    QTest::keyClick(dlg->editor(), Qt::Key_Delete);
    QTest::keyClick(dlg->editor(), Qt::Key_Delete);
    QTest::keyClick(dlg->editor(), Qt::Key_Backspace);
    {
        tolva::console::Capture quiet;
        QTest::mouseClick(control<QPushButton>(1059), Qt::LeftButton);
    }
    // ü and ß are saved as the single Windows-1252 bytes 0xFC and 0xDF.
    EXPECT_EQ(savedPlain(path), "#0100\r\n<MSGGr\xfc\xdf<END");
}

// A screen reader reads every shown control of the editor by a name: the argument fields
// by their labels' texts once a command is under the caret, by their places before.
TEST_F(ScriptEditorTest, EveryShownControlHasAName)
{
    // The caret is later put at 9, inside "<TRA", so the argument fields get labels.
    const std::string path = writeScript("names.tsc", "#0100\r\n<TRA0001:0002:0003:0004\r\n");
    ASSERT_TRUE(dlg->OpenScript(path, -1));
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // Before any command is described, no shown control may be without a name.
    EXPECT_EQ(tolva::testsupport::UnnamedControls(dlg.get()).join('\n').toStdString(), "");
    QTextCursor at = dlg->editor()->textCursor();
    at.setPosition(9);
    dlg->editor()->setTextCursor(at);
    QCoreApplication::processEvents();
    int named = 0;
    // Labels 3006-3008 pair with fields 3000-3002; hidden fields and fields with empty labels are
    // skipped.
    for (int n = 0; n < 3; ++n) {
        auto* label = control<QLabel>(3006 + n);
        auto* value = control<QTextEdit>(3000 + n);
        ASSERT_TRUE(label && value);
        if (!value->isVisible() || label->text().isEmpty())
            continue;
        EXPECT_EQ(value->accessibleName(), label->text()) << n;
        ++named;
    }
    // At least one field must have been checked, or the loop proved nothing.
    EXPECT_GT(named, 0) << "no argument was shown for the command under the caret";
    EXPECT_EQ(tolva::testsupport::UnnamedControls(dlg.get()).join('\n').toStdString(), "");
}
