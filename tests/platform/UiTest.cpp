/*
 * Tests ScriptedUi, which answers the ui layer's prompts from a queue instead of showing them.
 * Each prompt takes the next queued answer of its kind and is recorded with its caption and
 * parent. Dialogs are answered by a callback that gets the real dialog, and menus are answered by
 * an item's label. An unexpected prompt, or an answer left unused, fails the test. The last test
 * uses the real prompt layer to check where a message box without a parent opens.
 */
#include "platform/ui.h"
#include "tests/support/ScriptedUi.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace tolva;

TEST(ScriptedUi, AnswersInOrderAndRecordsThePrompts)
{
    ScriptedUi ui;
    // The answers queue in order, one for a message box, one for a file and one for a folder.
    ui.answerMessage(ui::Answer::No, "save").answerOpenFile(std::string("/x/mod.qvmod")).answerFolder(std::nullopt);
    EXPECT_EQ(ui::messageBox(nullptr, "Do you want to save?", "Quit", ui::Buttons::YesNoCancel), ui::Answer::No);
    EXPECT_EQ(ui::host().openFile(nullptr, "Open", "", ""), "/x/mod.qvmod");
    EXPECT_EQ(ui::host().chooseFolder(nullptr, "Folder", ""), std::nullopt);
    // Each prompt is recorded, including those asked through host() directly.
    ASSERT_EQ(ui.prompts().size(), 3u);
    EXPECT_EQ(ui.prompts()[0].caption, "Quit");
    QWidget window;
    ui.answerMessage(ui::Answer::Ok);
    ui::messageBox(&window, "Over a window", "Notice");
    EXPECT_EQ(ui.prompts()[0].parent, nullptr);
    // The fourth prompt is recorded with the window as its parent.
    EXPECT_EQ(ui.prompts()[3].parent, &window);
    // pending() counts queued answers not yet taken, so zero means each one was used.
    EXPECT_EQ(ui.pending(), 0u);
}

TEST(ScriptedUi, DrivesModalDialogsAndMenus)
{
    ScriptedUi ui;
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName("id1000");
    // The callback's return value becomes execDialog's result.
    ui.answerDialog([](QDialog& d) {
        d.findChild<QLineEdit*>("id1000")->setText("typed");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(ui::host().execDialog(dialog), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "typed");

    QMenu menu;
    menu.addAction("&Open");
    QAction* del = menu.addMenu("More")->addAction("&Delete");
    int deletes = 0;
    QObject::connect(del, &QAction::triggered, [&] { ++deletes; });
    // The label is matched without its & mnemonic, inside a submenu too. popupMenu returns that
    // action and triggers it.
    ui.answerMenu("Delete");
    EXPECT_EQ(ui::host().popupMenu(menu, QPoint()), del);
    EXPECT_EQ(deletes, 1);   // triggered once, as a shown menu does
}

namespace {
// Each helper keeps its ScriptedUi in its own scope. The unused answer in leaveAnswerUnused can
// only be reported when the object is destroyed, inside EXPECT_NONFATAL_FAILURE.
void askUnexpected()
{
    ScriptedUi ui;
    ui::messageBox(nullptr, "surprise", "caption");
}
void leaveAnswerUnused()
{
    ScriptedUi ui;
    ui.answerColour(5);
}
} // namespace

TEST(ScriptedUi, UnexpectedPromptFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(askUnexpected(), "unexpected message box");
    EXPECT_NONFATAL_FAILURE(leaveAnswerUnused(), "never asked for");
}

// A question asked without a window (from the model or the mod code host) opens over the
// window the user is working in, with the real prompt layer.
TEST(QtUi, AQuestionWithoutAWindowOpensOverTheActiveWindow)
{
    QWidget window;
    window.setWindowTitle("Working");
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* over = nullptr;
    bool asked = false;
    // messageBox blocks in its modal loop, so this timer runs while the box is open. It records
    // the box's parent and closes the box so that messageBox returns.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            over = box->parentWidget();
            box->done(QDialog::Rejected);
        }
    });
    ui::messageBox(nullptr, "Asked from below the windows", "Notice");
    // If asked is false, no modal dialog was active when the timer ran.
    EXPECT_TRUE(asked);
    EXPECT_EQ(over, &window);
}
