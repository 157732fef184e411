/*
 * Tests the progress box. OpenProgressBox takes a message, a title, a null-terminated argument
 * list and a job, then keeps calling the job between other events until CloseProgressBox, and
 * g_ProgressBox points at the open box meanwhile. The Set* functions move its two bars and change
 * its labels, which are found by object names of the form "id<number>". The recording job counts
 * its calls, keeps the arguments it was given and closes the box on a chosen call. Each test
 * starts from an installed box and a reset log, and ends by closing the box, releasing deleted
 * objects and clearing the runner.
 */
#include "platform/console.h"
#include "widgets/ProgressMessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tolva::widgets;
using namespace tolva::model;

namespace {
// Serves events until the condition holds or two seconds have passed.
template <class F>
bool pumpUntil(F condition, int milliseconds = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Objects queued for deletion are released even when the condition already held on entry, so a
    // box closed in the last slice is gone before the condition is read a final time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return condition();
}

struct JobLog {
    int calls = 0;
    int closeAfter = 1;
    // Starts as a non-null marker, so a check that the job received nullptr passes only if a call
    // really stored null.
    void** lastArguments = reinterpret_cast<void**>(1);
    std::vector<void*> seen;
};
JobLog g_job;

void recordingJob(void** arguments)
{
    ++g_job.calls;
    g_job.lastArguments = arguments;
    g_job.seen.clear();
    // Reads at most two entries, and none for a null list: the job is given no count, so only the
    // two pointers a test passes are read.
    for (int i = 0; arguments && i < 2; ++i)
        g_job.seen.push_back(arguments[i]);
    // The step is the call number, so the step bar changes on every call.
    SetProgressStep(g_job.calls, "step text");
    // With the default closeAfter of 1, the first call closes the box.
    if (g_job.calls >= g_job.closeAfter) {
        CloseProgressBox();
        // A job may go on using the setters after closing its box.
        SetProgressItem(3, "after close");
    }
}

template <class T>
T* control(QWidget* box, int id)
{
    // Gives null when there is no box, rather than searching a null widget.
    return box ? box->findChild<T*>(QStringLiteral("id%1").arg(id)) : nullptr;
}

class ProgressBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallProgressBox();
        // Clears the log so counts and seen arguments from an earlier test cannot leak into this
        // one.
        g_job = {};
    }
    void TearDown() override
    {
        CloseProgressBox();
        // The condition is already true, so no event loop turn runs: this only releases objects
        // queued for deletion by the close.
        pumpUntil([] { return true; });
        SetProgressRunner(nullptr);
    }
};
} // namespace

TEST_F(ProgressBoxTest, JobGivenNoArgumentsReceivesNullAndClosingOnFirstCallRunsItOnce)
{
    ASSERT_TRUE(OpenProgressBox("Compiling maps...", "Compile", nullptr, recordingJob));
    ASSERT_TRUE(pumpUntil([] { return g_ProgressBox == nullptr; }));
    // A few more turns of the loop: the closed box must not call the job again.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(g_job.calls, 1);
    EXPECT_EQ(g_job.lastArguments, nullptr);
    // The box object itself is released once its last slice has returned.
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += w->objectName() == "ProgressMessageBox";
    EXPECT_EQ(boxes, 0);
}

TEST_F(ProgressBoxTest, ArgumentListIsCopiedWithoutItsTerminator)
{
    int a = 1, b = 2;
    void* list[] = {&a, &b, nullptr};
    g_job.closeAfter = 3;
    ASSERT_TRUE(OpenProgressBox("x", "y", list, recordingJob));
    // The job must still see &a, which holds only if the box took its own copy of the list when it
    // opened.
    list[0] = nullptr;   // the box keeps its own copy
    ASSERT_TRUE(pumpUntil([] { return g_ProgressBox == nullptr; }));
    EXPECT_EQ(g_job.calls, 3);
    ASSERT_EQ(g_job.seen.size(), 2u);
    EXPECT_EQ(g_job.seen[0], &a);
    EXPECT_EQ(g_job.seen[1], &b);
}

TEST_F(ProgressBoxTest, ShowsTheJobsTextsAndRefusesInputAndClosing)
{
    g_job.closeAfter = 1 << 30;   // runs until the test closes it
    ASSERT_TRUE(OpenProgressBox("Compiling maps...", "Compile All Maps - Kestrune Editor", nullptr,
                                [](void**) { ++g_job.calls; }));
    ProgressMessageBox* box = g_ProgressBox;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "Compile All Maps - Kestrune Editor");
    EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(box->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(control<QLabel>(box, 1215)->text(), "Compiling maps...");
    EXPECT_EQ(control<QLabel>(box, 1216)->text(), "Doing Nothing");
    EXPECT_EQ(control<QLabel>(box, 1217)->text(), "Doing Nothing");
    EXPECT_EQ(control<QProgressBar>(box, 1212)->maximum(), 100);
    EXPECT_EQ(control<QProgressBar>(box, 1212)->value(), 0);

    // The job keeps being called while other events are still served between slices.
    bool otherEventServed = false;
    QTimer::singleShot(0, [&] { otherEventServed = true; });
    ASSERT_TRUE(pumpUntil([&] { return otherEventServed && g_job.calls >= 5; }));

    // Neither the close box nor Escape ends it.
    QCloseEvent close;
    QApplication::sendEvent(box, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(g_ProgressBox, box);

    SetProgressStepRange(8);
    SetProgressStep(3, "Writing tile data - (Step 6 / 8)");
    // 70000 modulo 65536 is 4464, the item bar maximum checked below.
    SetProgressItemRange(70000);   // taken modulo 65536
    SetProgressItem(40, "Compiling map 0040 / 0110 (36%)...");
    // The bars and labels follow within a frame.
    ASSERT_TRUE(pumpUntil([&] { return control<QLabel>(box, 1217)->text() == "Compiling map 0040 / 0110 (36%)..."; }));
    EXPECT_EQ(control<QProgressBar>(box, 1212)->maximum(), 8);
    EXPECT_EQ(control<QProgressBar>(box, 1212)->value(), 3);
    EXPECT_EQ(control<QLabel>(box, 1216)->text(), "Writing tile data - (Step 6 / 8)");
    EXPECT_EQ(control<QProgressBar>(box, 1213)->maximum(), 4464);
    EXPECT_EQ(control<QProgressBar>(box, 1213)->value(), 40);
    EXPECT_EQ(control<QLabel>(box, 1217)->text(), "Compiling map 0040 / 0110 (36%)...");
    SetProgressItem(41, nullptr);   // no text: the label stays
    ASSERT_TRUE(pumpUntil([&] { return control<QProgressBar>(box, 1213)->value() == 41; }));
    EXPECT_EQ(control<QLabel>(box, 1217)->text(), "Compiling map 0040 / 0110 (36%)...");

    CloseProgressBox();
    EXPECT_EQ(g_ProgressBox, nullptr);
    EXPECT_FALSE(box->isVisible());
    int callsAtClose = g_job.calls;
    // The condition never holds, so events are served for the whole 100 ms; a closed box must not
    // call the job again in that time.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(g_job.calls, callsAtClose);
}

TEST_F(ProgressBoxTest, SecondBoxIsRefusedWhileOneRuns)
{
    tolva::console::Capture cap;
    ASSERT_TRUE(OpenProgressBox("first", "first", nullptr, [](void**) { ++g_job.calls; }));
    ProgressMessageBox* first = g_ProgressBox;
    // Refused while the first box is open, with an error line written to the console that the
    // capture reads.
    EXPECT_FALSE(OpenProgressBox("second", "second", nullptr, recordingJob));
    EXPECT_EQ(g_ProgressBox, first);
    EXPECT_TRUE(cap.contains("ERROR: OpenProgressBox() - "));
    CloseProgressBox();
    ASSERT_TRUE(pumpUntil([] { return g_ProgressBox == nullptr; }));
    // Once the first has gone, a new one opens.
    EXPECT_TRUE(OpenProgressBox("third", "third", nullptr, recordingJob));
    EXPECT_TRUE(pumpUntil([] { return g_ProgressBox == nullptr; }));
}

TEST_F(ProgressBoxTest, SettersWithoutABoxDoNothing)
{
    ASSERT_EQ(g_ProgressBox, nullptr);
    // With no box open, each setter and the close must return without creating or changing
    // anything.
    SetProgressStep(1, "x");
    SetProgressItem(1, "x");
    SetProgressStepRange(5);
    SetProgressItemRange(5);
    CloseProgressBox();
    EXPECT_EQ(g_ProgressBox, nullptr);
    EXPECT_FALSE(IsProgressBoxOpen());
}
