// The picture editors' palette windows on a real X server, started by XvfbStart (with and
// without a window manager): each editor opened from the main window shows its palette
// in view, above the editor and the main window and beside the editor's frame, as the
// screen shows them, and the palette takes clicks while the modal editor runs.
#include "app/TolvaEditorDlg.h"
#include "mapedit/PaletteWindows.h"
#include "mapedit/PictureEditorBase.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/ScreenChecks.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/XDisplay.h"
#include "app/EditorApp.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

using namespace tolva::app;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
using tolva::testsupport::besideItsOwner;
using tolva::testsupport::xdotool;

// Counts the key presses that reach the editor's widgets and the palette's, before the
// program does anything with them.
class KeyWatch final : public QObject {
public:
    explicit KeyWatch(PictureEditorBase& editor) : m_editor(editor) { qApp->installEventFilter(this); }
    ~KeyWatch() override { qApp->removeEventFilter(this); }
    KeyWatch(const KeyWatch&) = delete;
    KeyWatch& operator=(const KeyWatch&) = delete;
    int reachedEditor = 0, reachedPalette = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::KeyPress || !widget)
            return false;
        if (widget->window() == &m_editor)
            ++reachedEditor;
        else if (widget->window() == m_editor.m_PalettePanel.get())
            ++reachedPalette;
        return false;
    }

private:
    PictureEditorBase& m_editor;
};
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
    // Real clicks, through the X server as the user's pointer gives them, reach it while
    // the editor is modal; the editor keeps the keyboard.
    const QString display = qEnvironmentVariable("DISPLAY");
    auto realClick = [&](QWidget* target, QPoint local) {
        const QPoint global = target->mapToGlobal(local);
        return xdotool(display, {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}) &&
               QTest::qWaitFor([&] { return QCursor::pos() == global; }, 10000) && xdotool(display, {"click", "1"});
    };
    KeyWatch keys(*editor);
    if (palette.HasTable()) {
        const int last = palette.m_Count - 1;
        const int columns = palette.Columns();
        const QPoint swatch(last % columns * PaletteSelectDlg::kSwatch + 6, last / columns * PaletteSelectDlg::kSwatch + 6);
        ASSERT_TRUE(realClick(&palette, swatch));
        EXPECT_TRUE(QTest::qWaitFor([&] { return palette.m_Selection == last; }, 10000)) << "the swatch click was lost";
    } else {
        auto* red = palette.findChild<QSlider*>(QStringLiteral("id%1").arg(PaletteSelectDlg::IDC_SLIDER_RED));
        ASSERT_TRUE(red);
        const int before = red->value();
        ASSERT_TRUE(realClick(red, QPoint(red->width() - 3, red->height() / 2)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return red->value() != before; }, 10000)) << "the slider click was lost";
    }
    // A key typed now reaches the editor, wherever the window system sends it.
    ASSERT_TRUE(xdotool(display, {"key", "--clearmodifiers", "x"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys.reachedEditor > 0; }, 10000))
        << "the key typed after the click did not reach the editor (" << keys.reachedPalette << " reached the palette)";
    EXPECT_FALSE(palette.isActiveWindow()) << "the palette took the keyboard from its editor";
    // It stays above when the user clicks into the editor (a window manager brings the
    // editor to the front then): on its menu bar, right of the menus, where the click does
    // nothing else; as the screen shows it.
    auto* bar = editor->findChild<QMenuBar*>();
    ASSERT_TRUE(bar && !bar->actions().isEmpty());
    const QRect lastMenu = bar->actionGeometry(bar->actions().back());
    const QPoint spot(std::min(bar->width() - 4, lastMenu.right() + 24), lastMenu.center().y());
    ASSERT_FALSE(frameOnScreen(palette).contains(bar->mapToGlobal(spot)));
    ASSERT_TRUE(realClick(bar, spot));
    (void)QTest::qWaitFor([&] { return (share = shareShownOnScreen(palette)) > 0.98; }, 10000);
    EXPECT_GT(share, 0.98) << "the palette went under its editor at the click into it";
    EXPECT_FALSE(editor->m_Modified) << "the click painted";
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
