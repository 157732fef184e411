// The picture editors' palette windows on a real X server, started by XvfbStart (with and
// without a window manager): each editor opened from the main window shows its palette
// in view, above the editor and the main window and beside the editor's frame, as the
// screen shows them, and the palette takes clicks while the modal editor runs.
#include "app/MainWindow.h"
#include "mapedit/PaletteWindows.h"
#include "mapedit/PictureEditorBase.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/ScreenChecks.h"
#include "tests/support/ScriptedUi.h"
#include "app/EditorApp.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {
using tolva::testsupport::besideItsOwner;
using tolva::testsupport::frameOnScreen;
using tolva::testsupport::frameText;
using tolva::testsupport::shareShownOnScreen;

// What a user checks of the palette of the editor that runs now; then the editor is closed.
void checkPaletteOfRunningEditor(const char* which)
{
    SCOPED_TRACE(which);
    auto* editor = qobject_cast<PictureEditorBase*>(QApplication::activeModalWidget());
    ASSERT_TRUE(editor) << "no picture editor runs";
    // Whatever happens here, the editor ends, so that the command returns.
    struct CloseAtEnd {
        PictureEditorBase* editor;
        ~CloseAtEnd() { editor->OnCommand(pictureedit::ID_FILE_EXIT); }
    } closeAtEnd{editor};
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->m_PalettePanel && editor->m_PalettePanel->isVisible(); }, 5000))
        << "no palette shown";
    PaletteSelectDlg& palette = *editor->m_PalettePanel;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    // In view: wholly on the screen (placed again once its frame is known), and above every
    // other window there.
    const QRect screen = palette.screen()->geometry();
    (void)QTest::qWaitFor([&] { return screen.contains(frameOnScreen(palette)); }, 10000);
    EXPECT_TRUE(screen.contains(frameOnScreen(palette))) << frameText(frameOnScreen(palette)).toStdString();
    double share = 0;
    // The wait ends early once it holds; the check below says what was seen.
    (void)QTest::qWaitFor([&] { return (share = shareShownOnScreen(palette)) > 0.98; }, 10000);
    EXPECT_GT(share, 0.98) << "the palette is covered at " << frameOnScreen(palette).x() << ","
                           << frameOnScreen(palette).y();
    // Beside its editor, as the screen shows the two frames (with a window manager, once it
    // has framed both).
    const QRect area = palette.screen()->availableGeometry();
    (void)QTest::qWaitFor([&] { return besideItsOwner(frameOnScreen(palette), frameOnScreen(*editor), area); }, 10000);
    EXPECT_TRUE(besideItsOwner(frameOnScreen(palette), frameOnScreen(*editor), area))
        << "palette " << frameText(frameOnScreen(palette)).toStdString() << ", editor "
        << frameText(frameOnScreen(*editor)).toStdString() << ", screen " << frameText(area).toStdString();
    // Clicks reach it while the editor is modal.
    if (palette.HasTable()) {
        const int last = palette.m_Count - 1;
        const int columns = palette.Columns();
        const QPoint swatch(last % columns * PaletteSelectDlg::kSwatch + 6, last / columns * PaletteSelectDlg::kSwatch + 6);
        QTest::mouseClick(&palette, Qt::LeftButton, {}, swatch);
        EXPECT_TRUE(QTest::qWaitFor([&] { return palette.m_Selection == last; }, 10000)) << "the swatch click was lost";
    } else {
        auto* red = palette.findChild<QSlider*>(QStringLiteral("id%1").arg(PaletteSelectDlg::IDC_SLIDER_RED));
        ASSERT_TRUE(red);
        const int before = red->value();
        QTest::mouseClick(red, Qt::LeftButton, {}, QPoint(red->width() - 3, red->height() / 2));
        EXPECT_TRUE(QTest::qWaitFor([&] { return red->value() != before; }, 10000)) << "the slider click was lost";
    }
    // It stays above when the editor comes to the front again: once the editor is active
    // (the raise asked before it is done then), as the screen shows it.
    editor->raise();
    editor->activateWindow();
    (void)QTest::qWaitForWindowActive(editor, 5000);
    (void)QTest::qWaitFor([&] { return (share = shareShownOnScreen(palette)) > 0.98; }, 10000);
    EXPECT_GT(share, 0.98) << "the palette went under its editor";
}
} // namespace

// Runs only inside the X server that XvfbStart starts.
TEST(XvfbChild, PaletteWindowsShowAboveTheirEditors)
{
    const QString game = qEnvironmentVariable("TOLVA_XVFB_CHILD_GAME");
    if (game.isEmpty())
        GTEST_SKIP() << "started by XvfbStart only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ScriptedUi ui;   // no question may come: nothing is changed
    ASSERT_TRUE(tolva::fs::setCurrentFolder(game.toStdString()));
    g_StartDirectory = game.toStdString();
    std::unique_ptr<CTolvaEditorDlg> window;
    {
        tolva::console::Capture quiet;
        window = std::make_unique<CTolvaEditorDlg>();
    }
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const struct {
        QListWidget* list;
        int command;
        const char* which;
    } editors[] = {{window->m_TileSetList, mainwnd::IDC_EDIT_TILESET, "tileset editor"},
                   {window->m_SpriteSetList, mainwnd::IDC_EDIT_SPRITESET, "sprite editor"},
                   {window->m_BackgroundList, mainwnd::IDC_EDIT_BACKGROUND, "background editor"}};
    for (const auto& e : editors) {
        ASSERT_GT(e.list->count(), 0) << e.which;
        e.list->setCurrentRow(0);
        // The editor runs modally through the command; the check runs inside it.
        // The editor runs as the program runs it, modally; only a question would be unexpected.
        ui.answerDialog([](QDialog& d) { return d.exec(); });
        bool checked = false;
        QTimer::singleShot(0, [&] {
            checkPaletteOfRunningEditor(e.which);
            checked = true;
        });
        tolva::console::Capture quiet;
        window->OnCommand(e.command);
        EXPECT_TRUE(checked) << e.which;
    }
    window.reset();
    ShutdownEditor();
}
