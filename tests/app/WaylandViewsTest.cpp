// The editor on a real Wayland compositor (weston's headless back end, started and ended by
// the test), as the screen shows it: the map view shows the map's dots, the tool panel its
// tile preview, the Tileset window its tiles, the picture editors their pictures and the
// palettes their swatches. A compositor blends each window
// by its alpha, so a picture handed on with alpha 0 shows the desktop through it. Skipped
// where weston or Qt's Wayland platform is not installed.
#include "app/EditorApp.h"
#include "app/MapEditCommands.h"
#include "app/TolvaEditorDlg.h"
#include "mapedit/MapLayerStore.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/MapView.h"
#include "mapedit/PaletteWindows.h"
#include "mapedit/PictureEditorBase.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapToolPanel.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaylandDisplay.h"
#include "tests/support/WindowInput.h"
#include "tools/SampleFolder.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tolva;
using namespace tolva::testsupport;
using namespace tolva::app;
using namespace tolva::tools;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
const char* kChildVariable = "TOLVA_WAYLAND_CHILD_GAME";
constexpr int kDeadline = 45000;

// Where the picture lies on the screen, dot for dot (red, green and blue), if anywhere.
std::optional<QPoint> findOnScreen(const QImage& shot, const QImage& want)
{
    const int w = want.width(), h = want.height();
    if (shot.isNull() || want.isNull() || w > shot.width() || h > shot.height())
        return std::nullopt;
    auto row = [](const QImage& image, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); };
    const QRgb first = row(want, 0)[0] & 0xFFFFFF;
    for (int y = 0; y + h <= shot.height(); ++y) {
        const QRgb* top = row(shot, y);
        for (int x = 0; x + w <= shot.width(); ++x) {
            if ((top[x] & 0xFFFFFF) != first)
                continue;
            bool same = true;
            for (int j = 0; j < h && same; ++j) {
                const QRgb* s = row(shot, y + j) + x;
                const QRgb* d = row(want, j);
                for (int i = 0; i < w; ++i)
                    if ((s[i] ^ d[i]) & 0xFFFFFF) {
                        same = false;
                        break;
                    }
            }
            if (same)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

using Pictures = std::vector<std::pair<std::string, QImage>>;

// The named pictures (as they are at each look) all on the screen at once, waited for until
// the deadline; what was not found, else empty.
std::string waitUntilShown(const std::function<Pictures()>& pictures, const QString& work)
{
    std::string missing;
    (void)QTest::qWaitFor(
        [&] {
            const QImage shot = westonScreenshot(work);
            if (shot.isNull()) {
                missing = "(no screenshot)";
                return false;
            }
            missing.clear();
            for (const auto& [name, picture] : pictures())
                if (!findOnScreen(shot, picture))
                    missing += (missing.empty() ? "" : ", ") + name;
            if (!missing.empty())
                shot.save(work + QStringLiteral("/last-screen.png"));
            return missing.empty();
        },
        kDeadline);
    return missing;
}
} // namespace

TEST(WaylandViews, EveryViewShowsItsPictureOnAWaylandCompositor)
{
    if (!haveWeston())
        GTEST_SKIP() << "weston or Qt's Wayland platform is not installed";
    TempDir dir;
    const std::string game = dir.file("game");
    {
        console::Capture quiet;
        ASSERT_TRUE(WriteSampleFolder(game));
    }
    // Without the game program the mod opens without code and nothing asks about it.
    fs::removeFile(game + "/Merrowin.exe");
    WestonCompositor weston;
    ASSERT_TRUE(weston.start(QString::fromStdString(dir.file("runtime")))) << weston.failure();
    QProcessEnvironment env = weston.clientEnvironment();
    env.insert(kChildVariable, QString::fromStdString(game));
    int exitCode = -1;
    const std::string output =
        runChildTest(env, QStringLiteral("WaylandViewsChild.EveryViewShowsItsPictureOnTheScreen"), exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

// Runs only on the compositor the test above starts. The first map of the sample mod,
// opened with Edit Map in the map window made as large as the screen: the view's dots on
// the screen are those of a fresh compose of the map, the preview's and the Tileset
// window's those their pictures hold; then the Sprite and Background editors' pictures and
// their palettes' swatches.
TEST(WaylandViewsChild, EveryViewShowsItsPictureOnTheScreen)
{
    const QString game = qEnvironmentVariable(kChildVariable);
    if (game.isEmpty())
        GTEST_SKIP() << "started by WaylandViews only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    ScriptedUi ui;   // nothing is changed: no question may come
    ASSERT_TRUE(fs::setCurrentFolder(game.toStdString()));
    g_StartDirectory = game.toStdString();
    std::unique_ptr<CTolvaEditorDlg> window;
    {
        console::Capture quiet;
        window = std::make_unique<CTolvaEditorDlg>();
    }
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kDeadline));
    ASSERT_TRUE(CTolvaEditorDlg::ModIsOpen());
    MapTabManager* tabs = InstallMapEditCommands(*window);
    int map = -1;
    for (size_t i = 0; i < g_OpenMod.config.maps.size() && map < 0; ++i)
        if (!g_OpenMod.config.maps[i].isFreeSlot())
            map = int(i);
    ASSERT_GE(map, 0);
    windowinput::clickLine(window->m_MapList, map);
    auto* editMap = window->findChild<QPushButton*>(QStringLiteral("id%1").arg(mainwnd::IDC_EDIT_MAP));
    ASSERT_TRUE(editMap);
    {
        console::Capture quiet;
        windowinput::click(editMap, editMap->rect().center());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isVisible() && tabs->currentEditor(); }, kDeadline));
    TolvaMapEditDlg* editor = tabs->currentEditor();
    tabs->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->windowHandle() && tabs->windowHandle()->isExposed(); }, kDeadline));
    const QString work = QString::fromStdString(tolva::fs::currentFolder()) + QStringLiteral("/../screens");

    // Edit Map shows the tool panel with its preview.
    QRadioButton* editMapMode = nullptr;
    for (QRadioButton* b : editor->findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("Edit Map"))
            editMapMode = b;
    ASSERT_TRUE(editMapMode);
    windowinput::click(editMapMode, QPoint(6, editMapMode->height() / 2));
    QWidget* preview = editor->toolPanel()->previewFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->isVisible() && preview->width() >= 16; }, kDeadline))
        << "no tile preview shown";
    // The Tileset window floats over the map window: out of the way for the view.
    TileSelectDlg* picker = editor->tilesetPicker();
    ASSERT_TRUE(picker);
    picker->hide();
    QWidget* view = editor->view();
    // The view and the preview once the window has its final size (the compose follows it).
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isMaximized() && view->width() > 600; }, kDeadline))
        << "the map window was not made large";
    auto freshCompose = [&] {
        mapedit::MapLayerStore fresh(editor->document().map());
        fresh.recreate();
        gfx::Bitmap expected(view->width(), view->height(), 32);
        mapedit::RenderMapView(expected, editor->document().map(), fresh, editor->viewState(), editor->npcNames(),
                               editor);
        return expected.displayImage().copy();
    };
    const std::string missing = waitUntilShown(
        [&] {
            const QImage shownPreview = editor->toolPanel()->previewImage();
            EXPECT_EQ(shownPreview.size(), preview->size());
            return Pictures{{"the map view", freshCompose()}, {"the tile preview", shownPreview}};
        },
        work);
    EXPECT_EQ(missing, "") << "not on the screen; the screen as last seen: " << work.toStdString()
                           << "/last-screen.png";

    // The Tileset window, its tiles at the top (the rest may reach below the screen).
    picker->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->windowHandle() && picker->windowHandle()->isExposed(); }, kDeadline));
    const gfx::Bitmap canvas = picker->canvas();
    ASSERT_FALSE(canvas.isNull());
    const QImage tiles = canvas.displayImage().copy(0, 0, std::min(canvas.width(), 256), std::min(canvas.height(), 128));
    EXPECT_EQ(waitUntilShown([&] { return Pictures{{"the Tileset window", tiles}}; }, work), "")
        << "the screen as last seen: " << work.toStdString() << "/last-screen.png";

    tabs->CloseAllTabs();
    tabs->hide();

    // The picture editors, each with its palette: the picture as the editor drew it, and the
    // palette's swatches (a picture with a colour table) beside it.
    const struct {
        QListWidget* list;
        int command;
        const char* which;
    } editors[] = {{window->m_SpriteSetList, mainwnd::IDC_EDIT_SPRITESET, "the Sprite Editor"},
                   {window->m_BackgroundList, mainwnd::IDC_EDIT_BACKGROUND, "the Background Editor"}};
    for (const auto& e : editors) {
        SCOPED_TRACE(e.which);
        ASSERT_GT(e.list->count(), 0);
        e.list->setCurrentRow(0);
        ui.answerDialog([](QDialog& d) { return d.exec(); });
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<PictureEditorBase*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            struct CloseAtEnd {
                PictureEditorBase* editor;
                ~CloseAtEnd() { editor->OnCommand(pictureedit::ID_FILE_EXIT); }
            } closeAtEnd{editor};
            checked = true;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return editor->m_PalettePanel && editor->m_PalettePanel->windowHandle() &&
                           editor->m_PalettePanel->windowHandle()->isExposed();
                },
                kDeadline))
                << "no palette shown";
            PaletteSelectDlg& palette = *editor->m_PalettePanel;
            // A transient of its editor, which the compositor places and stacks with it.
            EXPECT_EQ(palette.windowHandle()->transientParent(), editor->windowHandle());
            // The compositor puts the palette where it likes, maybe over the picture: the
            // picture with the palette out of the way, then the palette.
            palette.hide();
            EXPECT_EQ(waitUntilShown([&] { return Pictures{{e.which, editor->Canvas().displayImage().copy()}}; }, work),
                      "")
                << "the screen as last seen: " << work.toStdString() << "/last-screen.png";
            palette.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return palette.windowHandle()->isExposed(); }, kDeadline));
            if (palette.HasTable()) {
                EXPECT_EQ(waitUntilShown(
                              [&] { return Pictures{{"its palette's swatches", palette.Swatches().displayImage().copy()}}; },
                              work),
                          "")
                    << "the screen as last seen: " << work.toStdString() << "/last-screen.png";
            }
        });
        {
            console::Capture quiet;
            window->OnCommand(e.command);
        }
        EXPECT_TRUE(checked) << "no editor ran";
    }
    window.reset();
    ShutdownEditor();
}
