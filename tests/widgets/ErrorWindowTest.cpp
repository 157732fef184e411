#include "widgets/ErrorWindow.h"
#include "tests/support/ScriptedUi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_TRUE(control<QPlainTextEdit>(w, 1361)->isReadOnly());
    EXPECT_TRUE(control<QPlainTextEdit>(w, 1361)->toPlainText().isEmpty());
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
    auto* log = control<QPlainTextEdit>(w, 1361);
    EXPECT_TRUE(log->toPlainText().startsWith("Imported map 0 of 500: \"Cave\"\nImported map 1 "));
    EXPECT_FALSE(log->toPlainText().contains('\r'));
    QScrollBar* bar = log->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // A line longer than any fixed buffer is kept whole.
    std::string longPath(5000, 'p');
    w.Printf("%s\r\n", longPath.c_str());
    EXPECT_EQ(w.window()->logText().size(), expected.size() + 5002);

    w.ClearLog();
    EXPECT_TRUE(log->toPlainText().isEmpty());
    EXPECT_TRUE(w.window()->logText().empty());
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
