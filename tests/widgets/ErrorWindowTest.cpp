#include "widgets/ErrorWindow.h"
#include "tests/support/ScriptedUi.h"
#include "widgets/LogView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QTextDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <set>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolva::widgets;

namespace {
template <class T>
T* control(ErrorWindow& w, int id)
{
    return w.window() ? w.window()->findChild<T*>(QStringLiteral("id%1").arg(id)) : nullptr;
}

// The opening of every job's log window.
void openLikeAJob(ErrorWindow& w, int items)
{
    ASSERT_TRUE(w.Create());
    w.ShowProgress(true);
    w.SetProgressRange(0, items);
    w.SetProgressPos(0);
    w.SetTitle("Import Maps");
    w.SetStatus("Importing...");
    w.EnableCancel(true);
    w.EnableOk(false);
    w.Show(true);
    ErrorWindow::PumpMessages();
}
} // namespace

TEST(ErrorWindow, StartsWithItsControlsAndTheJobsTexts)
{
    ErrorWindow w;
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.window()->windowTitle(), "Error Window");
    EXPECT_EQ(control<QLabel>(w, 1362)->text(), "Static");
    EXPECT_EQ(control<QPushButton>(w, 1365)->text(), "<- Cancel");
    EXPECT_EQ(control<QPushButton>(w, 1366)->text(), "OK ->");
    LogView* log = control<LogView>(w, 1361);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->lineCount(), 1u);
    EXPECT_TRUE(log->lineText(0).isEmpty());
    // The log has the font of a plain text view, as the log always had.
    EXPECT_EQ(log->font(), QApplication::font("QPlainTextEdit"));
    EXPECT_TRUE(w.window()->isWindow());

    openLikeAJob(w, 3);
    EXPECT_TRUE(w.window()->isVisible());
    EXPECT_EQ(w.window()->windowTitle(), "Import Maps");
    EXPECT_EQ(control<QLabel>(w, 1362)->text(), "Importing...");
    EXPECT_TRUE(control<QProgressBar>(w, 1363)->isVisible());
    EXPECT_FALSE(control<QPushButton>(w, 1366)->isEnabled());
    w.SetOkText("Done");
    w.SetCancelText("Stop");
    EXPECT_EQ(control<QPushButton>(w, 1366)->text(), "Done");
    EXPECT_EQ(control<QPushButton>(w, 1365)->text(), "Stop");
    w.Show(false);
    EXPECT_FALSE(w.window()->isVisible());
    w.Destroy();
    EXPECT_EQ(w.window(), nullptr);
}

// What a screen reader reads of the log: the text of each line on screen.
QStringList linesReadAloud(LogView* log)
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(log);
    QStringList lines;
    if (!list)
        return lines;
    for (int i = 0; i < list->childCount(); ++i)
        lines << list->child(i)->text(QAccessible::Name);
    return lines;
}

// The point of a line on screen, for a click.
QPoint pointOfLine(LogView* log, size_t line)
{
    return log->lineRect(line).center() - QPoint(log->lineRect(line).width() / 2 - 10, 0);
}

TEST(ErrorWindow, LogKeepsItsLinesAndStaysAtTheNewestOne)
{
    ErrorWindow w;
    openLikeAJob(w, 500);
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        w.Printf("Imported map %d of %d: \"%s\"\r\n", i, 500, "Cave");
        expected += "Imported map " + std::to_string(i) + " of 500: \"Cave\"\r\n";
        w.SetProgressPos(i);
        if (i % 50 == 0)
            ErrorWindow::PumpMessages();
    }
    ErrorWindow::PumpMessages();
    EXPECT_EQ(w.window()->logText(), expected);
    auto* log = control<LogView>(w, 1361);
    // Each "\r\n" is one line break; the line after the last one is empty.
    ASSERT_EQ(log->lineCount(), 501u);
    EXPECT_EQ(log->lineText(0), "Imported map 0 of 500: \"Cave\"");
    EXPECT_EQ(log->lineText(1), "Imported map 1 of 500: \"Cave\"");
    QScrollBar* bar = log->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The newest line is on screen, and a screen reader reads it there.
    const QStringList read = linesReadAloud(log);
    ASSERT_GE(read.size(), 2);
    EXPECT_EQ(read[read.size() - 2], "Imported map 499 of 500: \"Cave\"");
    EXPECT_EQ(read.back(), "");
    EXPECT_FALSE(read.join('\n').contains('\r'));

    // A line longer than any fixed buffer is kept whole.
    std::string longPath(5000, 'p');
    w.Printf("%s\r\n", longPath.c_str());
    EXPECT_EQ(w.window()->logText().size(), expected.size() + 5002);
    EXPECT_EQ(log->lineText(500), QString::fromStdString(longPath));
    EXPECT_GT(log->horizontalScrollBar()->maximum(), 0);   // it can be scrolled to its end

    w.ClearLog();
    EXPECT_EQ(log->lineCount(), 1u);
    EXPECT_EQ(linesReadAloud(log), QStringList{""});
    EXPECT_TRUE(w.window()->logText().empty());
}

TEST(ErrorWindow, LogShowsItsBytesAsWindows1252)
{
    ErrorWindow w;
    openLikeAJob(w, 1);
    w.Printf("Caf\xE9 \x80 \x93quoted\x94\r\n");
    EXPECT_EQ(control<LogView>(w, 1361)->lineText(0), QString::fromUtf8("Café € “quoted”"));
}

TEST(ErrorWindow, EveryLineCanBeScrolledToWithTheKeys)
{
    ErrorWindow w;
    openLikeAJob(w, 1);
    for (int i = 0; i < 300; ++i)
        w.Printf("line %d\r\n", i);
    ErrorWindow::PumpMessages();
    auto* log = control<LogView>(w, 1361);
    log->setFocus();
    QTest::keyClick(log, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(log->firstVisibleLine(), 0u);
    EXPECT_EQ(linesReadAloud(log).value(0), "line 0");
    // Page by page down to the end: every line comes on screen on the way.
    std::set<QString> seen;
    QScrollBar* bar = log->verticalScrollBar();
    for (int page = 0; page < 400 && bar->value() < bar->maximum(); ++page) {
        for (const QString& line : linesReadAloud(log))
            seen.insert(line);
        QTest::keyClick(log, Qt::Key_PageDown);
    }
    for (const QString& line : linesReadAloud(log))
        seen.insert(line);
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE(seen.count(QStringLiteral("line %1").arg(i))) << i;
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(linesReadAloud(log).back(), "");
    EXPECT_EQ(linesReadAloud(log).value(linesReadAloud(log).size() - 2), "line 299");
}

TEST(ErrorWindow, SelectedLinesAreCopiedWithTheKeysOrTheContextMenu)
{
    ErrorWindow w;
    openLikeAJob(w, 1);
    for (int i = 0; i < 100; ++i)
        w.Printf("line %d\r\n", i);
    ErrorWindow::PumpMessages();
    auto* log = control<LogView>(w, 1361);
    QApplication::clipboard()->clear();

    // A click on one line and a Shift+click on another select the lines between.
    const size_t first = log->firstVisibleLine();
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, pointOfLine(log, first + 2));
    QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointOfLine(log, first + 4));
    ASSERT_TRUE(log->hasSelection());
    const QString three = QStringLiteral("line %1\nline %2\nline %3").arg(first + 2).arg(first + 3).arg(first + 4);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), three);
    // A screen reader hears which lines are selected.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(log);
    EXPECT_TRUE(list->child(3)->state().selected);
    EXPECT_FALSE(list->child(5)->state().selected);
    EXPECT_EQ(list->child(3)->role(), QAccessible::ListItem);

    // Shift with the arrow keys grows the selection by a line.
    QTest::keyClick(log, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), three + QStringLiteral("\nline %1").arg(first + 5));

    // The context menu copies the selection, and selects every line.
    QApplication::clipboard()->clear();
    const QPoint at = pointOfLine(log, first + 3);
    {
        ScriptedUi ui;
        ui.answerMenu("Copy").answerMenu("Select All").answerMenu("Copy");
        for (int i = 0; i < 3; ++i) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
            QApplication::sendEvent(log->viewport(), &menu);
            if (i == 0) {
                EXPECT_EQ(QApplication::clipboard()->text(), three + QStringLiteral("\nline %1").arg(first + 5));
            }
        }
        EXPECT_EQ(ui.pending(), 0u);
    }
    QString all;
    for (int i = 0; i < 100; ++i)
        all += QStringLiteral("line %1\n").arg(i);
    EXPECT_EQ(QApplication::clipboard()->text(), all);

    // With nothing selected, the menu's Copy is greyed.
    w.ClearLog();
    w.Printf("one\r\n");
    ScriptedUi none;
    none.answerMenu(QString());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
    QApplication::sendEvent(log->viewport(), &menu);
    ASSERT_EQ(none.prompts().size(), 1u);
    EXPECT_TRUE(none.prompts()[0].greyed.contains("Copy"));
    EXPECT_FALSE(none.prompts()[0].greyed.contains("Select All"));
}

TEST(ErrorWindow, AManyLineLogHoldsNoDocumentAndNothingPerLine)
{
    ErrorWindow w;
    openLikeAJob(w, 1);
    auto* log = control<LogView>(w, 1361);
    const int widgetsBefore = int(log->findChildren<QObject*>().size());
    std::string batch;
    for (int i = 0; i < 180000; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "Importing stage @ 0x%08X\r\n  > Skipping tileset \"\" (already registered)\r\n",
                      unsigned(i * 229));
        batch += line;
        if (batch.size() > 64 * 1024) {
            w.Printf("%s", batch.c_str());
            batch.clear();
        }
    }
    w.Printf("%s", batch.c_str());
    ErrorWindow::PumpMessages();
    ASSERT_EQ(log->lineCount(), 360001u);
    // No text document and no object per line: what is drawn comes from the compact store.
    EXPECT_TRUE(w.window()->findChildren<QTextDocument*>().isEmpty());
    EXPECT_EQ(int(log->findChildren<QObject*>().size()), widgetsBefore);
    EXPECT_LT(log->lines().heldBytes(), log->lines().byteCount() / 4);
    // A screen reader sees the lines on screen, not hundreds of thousands of items.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(log);
    EXPECT_EQ(list->childCount(), log->visibleLineCount());
    EXPECT_LT(list->childCount(), 200);
    EXPECT_EQ(linesReadAloud(log).value(list->childCount() - 2), "  > Skipping tileset \"\" (already registered)");
}

TEST(ErrorWindow, ProgressRangeIsTakenAsSixteenBits)
{
    ErrorWindow w;
    openLikeAJob(w, 0);
    w.SetProgressRange(0, 70000);
    auto* bar = control<QProgressBar>(w, 1363);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 4464);
    w.SetProgressPos(100);
    EXPECT_EQ(bar->value(), 100);
    w.SetProgressPos(9000);   // past the end: the bar is full
    EXPECT_EQ(bar->value(), 4464);
    w.SetProgressRange(0x10005, 0x10009);
    EXPECT_EQ(bar->minimum(), 5);
    EXPECT_EQ(bar->maximum(), 9);
    w.ShowProgress(false);
    EXPECT_FALSE(bar->isVisible());
}

TEST(ErrorWindow, OkCannotBePressedUntilTheJobHasFinished)
{
    ErrorWindow w;
    openLikeAJob(w, 2);
    auto* ok = control<QPushButton>(w, 1366);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(w.TakeOkPressed());
    w.EnableOk(true);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(w.TakeOkPressed());
    EXPECT_FALSE(w.TakeOkPressed());   // taking clears it
}

// Enter or Return on a focused button presses it, as on every button of the desktop; in
// the log it presses nothing.
TEST(ErrorWindow, EnterPressesTheFocusedButtonOnly)
{
    ErrorWindow w;
    openLikeAJob(w, 1);
    w.EnableOk(true);
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    const struct {
        int focused;
        Qt::Key key;
        bool ok, cancel;
    } cases[] = {{1366, Qt::Key_Return, true, false},
                 {1366, Qt::Key_Enter, true, false},
                 {1365, Qt::Key_Return, false, true},
                 {1361, Qt::Key_Return, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        SCOPED_TRACE(c.key);
        QWidget* control = w.window()->findChild<QWidget*>(QStringLiteral("id%1").arg(c.focused));
        ASSERT_TRUE(control);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 5000));
        QTest::keyClick(w.window()->windowHandle(), c.key);
        EXPECT_EQ(w.TakeOkPressed(), c.ok);
        EXPECT_EQ(w.TakeCancelPressed(), c.cancel);
    }
}

TEST(ErrorWindow, CancelDuringTheItemsEndsTheFinalWaitAtOnce)
{
    ErrorWindow w;
    openLikeAJob(w, 3);
    for (int i = 0; i < 3; ++i) {
        w.Printf("item %d\r\n", i);
        if (i == 1)
            QTest::mouseClick(control<QPushButton>(w, 1365), Qt::LeftButton);
        ErrorWindow::PumpMessages();
    }
    // The job still ran every item; the earlier press ends the wait without another.
    EXPECT_EQ(w.window()->logText(), "item 0\r\nitem 1\r\nitem 2\r\n");
    w.ShowProgress(false);
    w.SetStatus("Finished");
    w.EnableOk(true);
    EXPECT_FALSE(w.WaitForOkOrCancel());
}

TEST(ErrorWindow, FinalWaitEndsWhenOkOrTheCloseBoxIsPressed)
{
    ErrorWindow w;
    openLikeAJob(w, 1);
    w.EnableOk(true);
    QTimer::singleShot(20, [&] { QTest::mouseClick(control<QPushButton>(w, 1366), Qt::LeftButton); });
    EXPECT_TRUE(w.WaitForOkOrCancel());

    QTimer::singleShot(20, [&] { w.window()->close(); });
    EXPECT_FALSE(w.WaitForOkOrCancel());
    EXPECT_TRUE(w.window()->isVisible());   // the job hides it, not the close box
}

TEST(ErrorWindow, WithoutAWindowNothingHappensAndNothingWaits)
{
    ErrorWindow w;   // never created
    w.Show(true);
    w.SetTitle("x");
    w.SetStatus("x");
    w.Printf("%s", "x");
    w.SetProgressRange(0, 5);
    w.EnableOk(true);
    EXPECT_FALSE(w.TakeOkPressed());
    EXPECT_FALSE(w.WaitForOkOrCancel());
}

TEST(ErrorWindow, AWindowThatCannotBeMadeIsReportedInAMessageBox)
{
    // Without an application object no window can be made; that is tried in a child
    // process, which takes the test's application object away.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        delete qApp;
        ScriptedUi ui;
        ui.answerMessage(tolva::ui::Answer::Ok, QStringLiteral("Error creating Dialog"));
        ErrorWindow w;
        bool created = w.Create();
        bool reported = ui.pending() == 0 && ui.prompts().size() == 1 &&
                        ui.prompts()[0].caption == QStringLiteral("TolvaEditor");
        w.Show(true);
        bool waited = w.WaitForOkOrCancel();
        _exit(!created && reported && !waited && !w.window() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
