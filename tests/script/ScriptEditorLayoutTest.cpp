// The script editor as a person sees it at every size the window may take, with the
// system's font at its usual size and larger: whatever the details pane shows (arguments, a
// sound and a music button, a face, a description of many lines), no control overlaps
// another or is cut, the window still fits the small screen, and only the text grows with
// the window.
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/TscFile.h"
#include "platform/console.h"
#include "script/ScriptEditorDlg.h"
#include "widgets/DragReorderListBox.h"
#include "tests/support/ControlGeometry.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowLayout.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <string>

using namespace tolva::script;
using namespace tolva::model;

namespace {

// A catalogue with an argument of every kind the pane shows in its own way.
constexpr const char* kCatalogue =
    "<END\t0\t0\t0\t----\tEND\tEnd the event\n"
    "<TRA\t2\t1\t4\tmexy\tTRAnsport\tTransport to map X, run event Y and place player at coordinates Z:W\n"
    "<SOU\t0\t0\t1\ts---\tSOUnd\tPlay sound effect X\n"
    "<CMU\t0\t0\t1\tu---\tChange MUsic\tPlay music X\n"
    "<FAC\t0\t0\t1\tf---\tFACe\tShow face X\n"
    "<LNG\t0\t0\t1\t.---\tLoNG description\tA description long enough to take many lines in the "
    "pane: it says what the command does, what its argument stands for, which flags it leaves "
    "set, what happens when the player skips it, and when it was added to the game.\n";

// The script and where the caret goes for each thing the pane shows.
constexpr const char* kScript = "#0100\r\n<TRA0001:0002:0003:0004\r\n<SOU0010<CMU0003\r\n<FAC0001\r\n<LNG0005<END\r\n";
struct Shown {
    const char* what;
    int caret;
};
constexpr Shown kShown[] = {{"nothing", 0}, {"three arguments", 11}, {"a sound", 36}, {"music", 44}, {"a face", 53}, {"a long description", 62}};

class ScriptEditorLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedStart = g_StartDirectory;
        m_savedOptions = g_Options;
        g_Options = EditorOptions();
        g_StartDirectory = dir.path();
        ASSERT_TRUE(writeBytes(dir.file("TE_TSC_Info.txt"), kCatalogue));
        ASSERT_TRUE(writeBytes(dir.file("layout.tsc"), EncodeTsc(kScript)));
    }
    void TearDown() override
    {
        QApplication::setFont(m_savedFont);
        g_Options = m_savedOptions;
        g_StartDirectory = m_savedStart;
    }

    // What is wrong with the window as it is shown now, one line each.
    static QStringList faultsOf(ScriptEditorDlg& dlg)
    {
        QCoreApplication::processEvents();
        QStringList faults = tolva::testing::LayoutFaults(dlg) + tolva::testing::SmallScreenFaults(dlg);
        // A description wraps, which the general check leaves alone: all of its lines show.
        auto* description = dlg.findChild<QLabel*>(QStringLiteral("id1064"));
        if (description && description->isVisible() &&
            description->height() < description->heightForWidth(description->width()))
            faults << QStringLiteral("the description is cut (%1 high, needs %2)")
                          .arg(description->height())
                          .arg(description->heightForWidth(description->width()));
        if (!faults.isEmpty())
            faults << QString::fromStdString(controlgeometry::describe(&dlg));
        return faults;
    }

    TempDir dir;
    const QFont m_savedFont = QApplication::font();

private:
    std::string m_savedStart;
    EditorOptions m_savedOptions;
};

TEST_F(ScriptEditorLayout, NothingOverlapsOrIsCutAtAnySizeOrFont)
{
    const QSize small(tolva::testing::kSmallScreenWidth - tolva::testing::kFrameWidth,
                      tolva::testing::kSmallScreenHeight - tolva::testing::kFrameAndPanelHeight);
    for (const int larger : {0, 3}) {
        QFont font = m_savedFont;
        font.setPointSize(m_savedFont.pointSize() + larger);
        QApplication::setFont(font);
        ScriptEditorDlg dlg;
        ASSERT_TRUE(dlg.OpenScript(dir.file("layout.tsc"), -1));
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        tolva::console::Capture quiet;   // the face sheet of no mod does not load
        const QSize opened = dlg.size();
        for (const QSize size : {dlg.minimumSize(), opened, small}) {
            dlg.resize(size);
            QCoreApplication::processEvents();
            for (const Shown& shown : kShown) {
                SCOPED_TRACE(testing::Message() << "font +" << larger << "pt, " << dlg.width() << "x" << dlg.height()
                                                << ", showing " << shown.what);
                QTextCursor caret = dlg.editor()->textCursor();
                caret.setPosition(shown.caret);
                dlg.editor()->setTextCursor(caret);
                const QStringList faults = faultsOf(dlg);
                EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
            }
            // With the preview above the text and without the pane.
            dlg.OnToggleTextbox();
            EXPECT_TRUE(faultsOf(dlg).isEmpty()) << faultsOf(dlg).join('\n').toStdString();
            dlg.OnHideDetails();
            EXPECT_TRUE(faultsOf(dlg).isEmpty()) << faultsOf(dlg).join('\n').toStdString();
            dlg.OnToggleTextbox();
            dlg.OnHideDetails();
        }
    }
}

TEST_F(ScriptEditorLayout, OnlyTheTextGrowsWithTheWindow)
{
    ScriptEditorDlg dlg;
    ASSERT_TRUE(dlg.OpenScript(dir.file("layout.tsc"), -1));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QWidget* pane = dlg.findChild<QWidget*>(QStringLiteral("id1082"));
    QWidget* list = dlg.commandList();
    ASSERT_TRUE(pane && list);
    const QSize text = dlg.editor()->size(), paneSize = pane->size(), listSize = list->size();
    const QSize opened = dlg.size();
    dlg.resize(opened + QSize(200, 40));
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.editor()->size(), text + QSize(200, 40));
    EXPECT_EQ(pane->width(), paneSize.width());
    // The list of commands takes the pane's new height.
    EXPECT_EQ(list->size(), listSize + QSize(0, 40));
    EXPECT_EQ(pane->geometry().right(), dlg.width() - 1);
}

}   // namespace
