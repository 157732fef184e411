/*
 * Drives the event list dialog through a fixture that points g_StartDirectory at a temporary
 * folder holding the command catalogue before each dialog is built. Scripts are written there in
 * encoded TSC form, loaded with LoadEvents and shown with FillList. The tests then compare the
 * list's text, colours, selection and the m_Result left by OnAccept, OnBack or a modal Run.
 * Headers are listed flush left, commands are indented two spaces and text six, and the tests
 * expect each selection to land on an event header.
 */
#include "model/EditorSettings.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "script/EventSelectorDialog.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowInput.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolva::script;
using namespace tolva::model;

namespace {

class EventSelectorTest : public ::testing::Test {
protected:
    // The start directory is swapped and the catalogue written before the dialog is made, and the
    // old directory is kept so TearDown can restore it.
    void SetUp() override
    {
        m_savedStart = g_StartDirectory;
        g_StartDirectory = dir.path();
        ASSERT_TRUE(writeBytes(dir.file("TE_TSC_Info.txt"), scripttest::kCatalogueText));
        dlg = std::make_unique<EventSelectorDialog>();
    }
    // The dialog is destroyed before the start directory is put back, which reverses the order of
    // SetUp.
    void TearDown() override
    {
        dlg.reset();
        g_StartDirectory = m_savedStart;
    }
    // Writes plain script text, encoded as a .tsc file, into the temporary folder and returns its
    // path; a failed write is recorded without stopping the test.
    std::string script(const std::string& name, const std::string& plain)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeBytes(path, EncodeTsc(plain)));
        return path;
    }
    // Collects the text of every list line in order, in the form the assertions compare.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < dlg->list()->count(); ++i)
            out.push_back(dlg->list()->itemAt(i)->text);
        return out;
    }

    TempDir dir;
    std::unique_ptr<EventSelectorDialog> dlg;

private:
    std::string m_savedStart;
};

// Each case gets a fresh dialog and console capture, so events and messages from one case cannot
// leak into the next; the console text must match in full, and an empty string means nothing was
// printed.
TEST_F(EventSelectorTest, ListsEventsCommandsAndTheirTexts)
{
    // In the arguments case, -001 is listed as 65535, the value -1 takes as an unsigned 16-bit
    // number. A wrong separator ends the FLJ arguments with the second left at 0000, and the rest
    // of the line is kept as text.
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> lines;
        const char* console;
    } cases[] = {
        {"text after a command, its line breaks dropped", "#0100\n<MSG\nHello\nthere<NOD<END",
         {"#0100", "  <MSG", "      Hellothere", "  <NOD", "  <END"}, ""},
        {"arguments", "#0001\n<WAI0100<FLJ0012:0034<TRA-001:0002:0003:0004",
         {"#0001", "  <WAI0100", "  <FLJ0012:0034", "  <TRA65535:0002:0003:0004"}, ""},
        {"a wrong separator keeps the arguments read so far", "#0001\n<FLJ0012;0034<END",
         {"#0001", "  <FLJ0012:0000", "      ;0034", "  <END"},
         "'\r\n  > ERROR: LoadEvents() - Invalid amount of arguments for 'FLJ'!\r\n"},
        {"an unknown code is text", "#0001\n<MSG<XYZ0001<END", {"#0001", "  <MSG", "      <XYZ0001", "  <END"},
         "ERROR: LoadEvents() - Failed to find event 'XYZ'\r\n"},
        {"text after a header goes to the previous event's last command", "#0001\n<MSG\n#0002\nLost\n<END",
         {"#0001", "  <MSG", "      Lost", "#0002", "  <END"}, ""},
        {"a command outside any event", "<MSG\n#0001\n<END", {"#0001", "  <END"},
         "Found a command outside of an event???\r\n"},
        {"text after the last command is not kept", "#0001\n<MSGtail", {"#0001", "  <MSG"}, ""},
        {"cut short at the end", "#00", {"#0000"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg = std::make_unique<EventSelectorDialog>();
        tolva::console::Capture console;
        ASSERT_TRUE(dlg->LoadEvents(script("a.tsc", c.script)));
        dlg->FillList();
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(console.text(), c.console);
    }
}

// Header lines are purple and bold, command lines blue and text black; bit 0 of the item flags is
// the bold mark.
TEST_F(EventSelectorTest, LineColoursAndBold)
{
    ASSERT_TRUE(dlg->LoadEvents(script("a.tsc", "#0001\n<MSGHi<END")));
    dlg->FillList();
    struct Look {
        int r, g, b;
        bool bold;
    } expected[] = {{128, 0, 128, true}, {0, 0, 255, false}, {0, 0, 0, false}, {0, 0, 255, false}};
    ASSERT_EQ(dlg->list()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::optional<EventListItem> item = dlg->list()->itemAt(i);
        ASSERT_TRUE(item);
        EXPECT_EQ((std::array{item->red, item->green, item->blue}),
                  (std::array{expected[i].r, expected[i].g, expected[i].b}));
        EXPECT_EQ((item->flags & 1) != 0, expected[i].bold);
    }
    // A selected line is drawn on the selection blue in its colour's complement.
    dlg->resize(420, 360);
    // The dialog is shown and its events processed before the grab, so the viewport holds a
    // painted list rather than an empty one.
    dlg->show();
    QApplication::processEvents();
    const QImage shot = dlg->list()->viewport()->grab().toImage();
    const QRect header = dlg->list()->visualRect(dlg->list()->model()->index(0, 0));
    // Row 0 is selected at the start, so the header's strip is searched; (127, 255, 127) is 255
    // minus each channel of the header's purple (128, 0, 128).
    bool blue = false, complement = false;
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left(); x < header.left() + 80; ++x) {
            const QColor c = shot.pixelColor(x, y);
            blue |= c == QColor(0, 120, 215);
            complement |= c == QColor(127, 255, 127);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(complement);
}

// Events from a second file follow those of the first, even where a number repeats (#0010 appears
// twice), and a file that fails to open returns false and logs without dropping what was already
// loaded.
TEST_F(EventSelectorTest, TwoFilesFollowEachOtherAndAcceptGivesTheSelectedRange)
{
    ASSERT_TRUE(dlg->LoadEvents(script("Head.tsc", "#0010\n<END\n#0030\n<END")));
    ASSERT_TRUE(dlg->LoadEvents(script("Map.tsc", "#0020\n<MSGa<END\n#0010\n<NOD")));
    tolva::console::Capture console;
    EXPECT_FALSE(dlg->LoadEvents(dir.file("missing.tsc")));
    EXPECT_TRUE(console.contains("ERROR: LoadEvents() - Failed to open \"" + dir.file("missing.tsc") + "\"."));
    dlg->FillList();
    EXPECT_EQ(lines(), (std::vector<std::string>{"#0010", "  <END", "#0030", "  <END", "#0020", "  <MSG", "      a",
                                                 "  <END", "#0010", "  <NOD"}));
    // Line 0 is selected at the start, and Accept is usable at once.
    EXPECT_EQ(dlg->list()->currentRow(), 0);
    EXPECT_TRUE(dlg->acceptButton()->isEnabled());
    // A command or text line selects its event's header.
    struct Case {
        // Each case gives the clicked row, the header it snaps to and the event number Accept
        // returns: row 6 is the text 'a' under #0020 at row 4, and row 9 is the <NOD under the
        // second #0010 at row 8.
        int clicked, header, number;
    } cases[] = {{6, 4, 20}, {7, 4, 20}, {9, 8, 10}, {3, 2, 30}, {0, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        dlg->list()->setCurrentRow(c.clicked);
        EXPECT_EQ(dlg->list()->currentRow(), c.header);
        dlg->OnAccept();
        EXPECT_EQ(dlg->m_Result, c.number);
    }
    // Back sets the result to -1, whatever was accepted before.
    dlg->OnBack();
    EXPECT_EQ(dlg->m_Result, -1);
}

// Real window input sent through the support helpers must also move the selection to the header;
// exactly one index stays selected, so the clicked line is never left selected beside its header.
TEST_F(EventSelectorTest, AClickedLineHighlightsItsEventsHeaderAndAcceptGivesThatEvent)
{
    ASSERT_TRUE(dlg->LoadEvents(script("Map.tsc", "#0010\n<END\n#0030\n<END\n#0020\n<MSGa<END\n#0040\n<NOD")));
    dlg->FillList();
    ASSERT_EQ(dlg->list()->count(), 10);
    using windowinput::LineStep;
    // Lines below a header, in orders the arrow keys never take (they cannot leave an event
    // of several lines), by click, drag and right click.
    struct Case {
        LineStep step;
        int header, number;
    } cases[] = {{{LineStep::Click, 6}, 4, 20},    {{LineStep::Click, 9}, 8, 40},     {{LineStep::Click, 1}, 0, 10},
                 {{LineStep::Drag, 3, 0}, 2, 30},  {{LineStep::RightClick, 7}, 4, 20}, {{LineStep::Drag, 5, 9}, 4, 20},
                 {{LineStep::Click, 2}, 2, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.step.kind << " to " << c.step.row);
        // Each round checks that the window is shown before any input is sent.
        ASSERT_TRUE(windowinput::showWindowOf(dlg.get()));
        windowinput::reachLine(dlg->list(), c.step);
        const QModelIndexList selected = dlg->list()->selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().row(), c.header);
        EXPECT_EQ(dlg->list()->currentRow(), c.header);
        QTest::mouseClick(dlg->acceptButton(), Qt::LeftButton);
        EXPECT_EQ(dlg->m_Result, c.number);
    }
}

TEST_F(EventSelectorTest, TheLinesReadAsTheyShowAndKeysMoveFromEventToEvent)
{
    ASSERT_TRUE(dlg->LoadEvents(script("Map.tsc", "#0001\n#0002\n<MSGhi<END\n#0003")));
    dlg->FillList();
    const std::vector<std::string> shown{"#0001", "#0002", "  <MSG", "      hi", "  <END", "#0003"};
    ASSERT_EQ(lines(), shown);
    EXPECT_EQ(dlg->list()->objectName(), "id1201");
    // A screen reader reads the list by its name and each line by the text it shows.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(dlg->list());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->text(QAccessible::Name), "Events");
    ASSERT_TRUE(reader->tableInterface());
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* line = reader->tableInterface()->cellAt(i, 0);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(QAccessible::Name).toStdString(), shown[static_cast<size_t>(i)]);
    }
    // The arrow keys stop on the headers: a line below one goes back to it.
    struct Case {
        // The cases run in sequence from row 0. Down moves to #0002, and the second Down lands on
        // <MSG and snaps back to row 1, so an event with lines below its header holds the arrow.
        // Up from #0003 reaches <END and returns to #0002.
        Qt::Key key;
        int header, number;
    } cases[] = {{Qt::Key_Down, 1, 2}, {Qt::Key_Down, 1, 2}, {Qt::Key_End, 5, 3},
                 {Qt::Key_Up, 1, 2},   {Qt::Key_Home, 0, 1}, {Qt::Key_PageDown, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(windowinput::showWindowOf(dlg.get()));
        dlg->list()->setFocus();
        QTest::keyClick(dlg->list(), c.key);
        EXPECT_EQ(dlg->list()->currentRow(), c.header);
        const QModelIndexList selected = dlg->list()->selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().row(), c.header);
        QTest::mouseClick(dlg->acceptButton(), Qt::LeftButton);
        EXPECT_EQ(dlg->m_Result, c.number);
    }
}

// m_Preselected picks the starting line for Run: -1 leaves row 0, 2 starts on #0002 at row 2, and
// 7 matches no line, leaving no current row, so Accept gives -1.
TEST_F(EventSelectorTest, PreselectionAndTheModalRun)
{
    const std::string path = script("a.tsc", "#0001\n<END\n#0002\n<MSGx<END");
    struct Case {
        int preselected, row, result;
    } cases[] = {{-1, 0, 1}, {2, 2, 2}, {7, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preselected);
        dlg = std::make_unique<EventSelectorDialog>();
        ASSERT_TRUE(dlg->LoadEvents(path));
        dlg->m_Preselected = c.preselected;
        ScriptedUi ui;
        // The start value of -2 shows whether the answer ran at all.
        int row = -2;
        // The scripted answer runs while Run's modal loop is open. It records the dialog's current
        // row, presses Accept and hands back the dialog's own result code.
        ui.answerDialog([&](QDialog& d) {
            auto& selector = static_cast<EventSelectorDialog&>(d);
            row = selector.list()->currentRow();
            QTest::mouseClick(selector.acceptButton(), Qt::LeftButton);
            return d.result();
        });
        EXPECT_EQ(dlg->Run(), c.result);
        EXPECT_EQ(row, c.row);
    }
}

} // namespace
