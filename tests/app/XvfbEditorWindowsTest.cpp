// The editor's windows on a real X server under a window manager (Xvfb and openbox), driven
// with the real pointer (xdotool): the double click that opens a picture editor paints
// nothing in it, nor the one that opens the NPC editor picks a line in it, Edit Map brings a
// minimised map window back, and the tileset editor's palette follows its editor when the
// editor is made smaller or moved, or its frame changes. Every wait has a deadline and ends
// as soon as what it waits for is on the screen. Skipped where Xvfb, openbox or xdotool is
// not installed.
#include "app/EditorApp.h"
#include "app/TolvaEditorDlg.h"
#include "app/MapEditCommands.h"
#include "mapedit/PBMEditorDlg.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/PaletteWindows.h"
#include "mapedit/PictureEditorBase.h"
#include "mapedit/TilesetEditorDlg.h"
#include "tables/NPCTableEditorDlg.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/ScreenChecks.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowInput.h"
#include "tests/support/XDisplay.h"
#include "tools/SampleFolder.h"
#include "widgets/ShownLine.h"

#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace tolva::testsupport;
using namespace tolva::app;
using namespace tolva::tables;
using namespace tolva::widgets;
using namespace tolva::tools;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
const char* kChildVariable = "TOLVA_EDITOR_WINDOWS_CHILD_GAME";

// Generous for a loaded machine; each wait ends as soon as its condition holds.
constexpr int kDeadline = 20000;

QString point(QPoint p) { return QStringLiteral("%1 %2").arg(p.x()).arg(p.y()); }

// The pointer moved to a point of the screen, and Qt told of it.
bool pointerTo(QPoint global)
{
    if (!xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}))
        return false;
    return QTest::qWaitFor([&] { return QCursor::pos() == global; }, kDeadline);
}

// The main window of the editor started in the sample game folder, shown.
class EditorOnTheDisplay {
public:
    bool start()
    {
        const QString game = qEnvironmentVariable(kChildVariable);
        if (!tolva::fs::setCurrentFolder(game.toStdString()))
            return false;
        g_StartDirectory = game.toStdString();
        {
            tolva::console::Capture quiet;
            window = std::make_unique<CTolvaEditorDlg>();
        }
        window->show();
        return QTest::qWaitForWindowExposed(window.get(), kDeadline) && CTolvaEditorDlg::ModIsOpen();
    }
    ~EditorOnTheDisplay()
    {
        window.reset();
        ShutdownEditor();
    }
    QPushButton* button(int id) const
    {
        return window->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
    }

    std::unique_ptr<CTolvaEditorDlg> window;
};

// Runs `inside` once the command has opened its modal window, while the window runs (the
// command does not return before the window ends), then `end` if the window is still open;
// `open` gives the command, at once or as input the event loop is yet to take. True when
// `inside` ran.
template <class Window>
bool insideTheModalWindow(const std::function<void()>& open, const std::function<void(Window&)>& inside,
                          const std::function<void(Window&)>& end)
{
    bool ran = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window || ran)
            return;
        poll.stop();
        ran = true;
        inside(*window);
        if (window->isVisible())
            end(*window);
    });
    poll.start();
    open();
    (void)QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, kDeadline);
    return ran;
}

// The same for a picture editor: whatever happened, it ends without a question, its changes
// answered.
bool insideTheEditor(const std::function<void()>& open, const std::function<void(PictureEditorBase&)>& inside)
{
    return insideTheModalWindow<PictureEditorBase>(
        open, inside, [](PictureEditorBase& editor) { editor.OnCommand(pictureedit::ID_FILE_EXIT); });
}

// A double click as slow as the test's waits: its second click is given once the window the
// first opened is on the screen under the pointer, which a loaded machine may take longer
// for than a hand's double click.
class SlowDoubleClick {
public:
    SlowDoubleClick() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(kDeadline); }
    ~SlowDoubleClick() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_interval); }
    SlowDoubleClick(const SlowDoubleClick&) = delete;
    SlowDoubleClick& operator=(const SlowDoubleClick&) = delete;

private:
    const int m_interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
};

// The dots of the picture shown in the editor's view on the screen (the left half of a
// tileset editor's view), where a click paints.
QRect paintedArea(PictureEditorBase& editor)
{
    QWidget* view = editor.View();
    QRect area = view->rect();
    if (auto* tileset = dynamic_cast<TilesetEditorDlg*>(&editor))
        area &= QRect(0, 0, std::min(tileset->Half(), tileset->m_Tileset.picture.GetWidth() * editor.m_Zoom),
                      tileset->m_Tileset.picture.GetHeight() * editor.m_Zoom);
    else if (auto* image = dynamic_cast<PBMEditorDlg*>(&editor))
        area &= QRect(0, 0, image->m_Image.GetWidth() * editor.m_Zoom, image->m_Image.GetHeight() * editor.m_Zoom);
    return QRect(view->mapToGlobal(area.topLeft()), area.size()).adjusted(8, 8, -8, -8);
}

// Counts the releases the window is given, before the program does anything with them:
// installed on the application after everything else, it hears each event first.
class ReleaseCounter final : public QObject {
public:
    explicit ReleaseCounter(QWidget& window) : m_window(window.windowHandle()) { qApp->installEventFilter(this); }
    ~ReleaseCounter() override { qApp->removeEventFilter(this); }
    ReleaseCounter(const ReleaseCounter&) = delete;
    ReleaseCounter& operator=(const ReleaseCounter&) = delete;
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }

private:
    QWindow* m_window;
};
} // namespace

TEST(XvfbEditorWindows, WindowsOpenedRestoredAndMovedWithTheRealPointer)
{
    if (!haveXvfb() || !haveWindowManager() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "Xvfb, openbox or xdotool is not installed";
    TempDir dir;
    const std::string game = dir.file("game");
    {
        tolva::console::Capture quiet;
        ASSERT_TRUE(WriteSampleFolder(game));
    }
    // Without the game program the mod opens without code and nothing asks about it.
    tolva::fs::removeFile(game + "/Merrowin.exe");
    XServer server;
    ASSERT_TRUE(server.start()) << "Xvfb did not start";
    WindowManager manager;
    ASSERT_TRUE(manager.start(displayEnvironment(server.display()))) << "openbox did not start: " << manager.failure();
    for (const char* child : {"XvfbEditorWindowsChild.TheDoubleClickThatOpensAPictureEditorPaintsNothingInIt",
                              "XvfbEditorWindowsChild.TheDoubleClickThatOpensTheNpcEditorPicksNoLineInIt",
                              "XvfbEditorWindowsChild.EditMapBringsBackAMinimisedMapWindow",
                              "XvfbEditorWindowsChild.ThePaletteFollowsItsEditorUnmaximisedAndMoved"}) {
        QProcessEnvironment env = displayEnvironment(server.display());
        env.insert(kChildVariable, QString::fromStdString(game));
        int exitCode = -1;
        const std::string output = runChildTest(env, QString::fromLatin1(child), exitCode);
        EXPECT_EQ(exitCode, 0) << child << "\n" << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
        EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    }
}

// Runs only on the display the test above starts. Edit Tile Set and Edit Background are
// double-clicked where the editor's picture will lie: the first click opens the editor, the
// second lands in it and paints nothing; a click after the mouse has moved paints.
TEST(XvfbEditorWindowsChild, TheDoubleClickThatOpensAPictureEditorPaintsNothingInIt)
{
    if (qEnvironmentVariable(kChildVariable).isEmpty())
        GTEST_SKIP() << "started by XvfbEditorWindows only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ScriptedUi ui;
    EditorOnTheDisplay editor;
    ASSERT_TRUE(editor.start());
    SlowDoubleClick slow;
    const struct {
        QListWidget* list;
        int button;
        const char* which;
    } cases[] = {{editor.window->m_TileSetList, mainwnd::IDC_EDIT_TILESET, "Edit Tile Set"},
                 {editor.window->m_BackgroundList, mainwnd::IDC_EDIT_BACKGROUND, "Edit Background"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        ASSERT_GT(c.list->count(), 0);
        windowinput::clickLine(c.list, 0);
        QPushButton* button = editor.button(c.button);
        ASSERT_TRUE(button && button->isEnabled());
        // Where the editor shows its picture, found by opening it once; the main window is
        // moved until the button lies there, so that the editor opens under it.
        QRect area;
        for (int attempt = 0; attempt < 3; ++attempt) {
            ui.answerDialog([](QDialog& d) { return d.exec(); });
            ASSERT_TRUE(insideTheEditor([&] { button->click(); },
                                        [&](PictureEditorBase& e) {
                                            ASSERT_TRUE(QTest::qWaitForWindowExposed(&e, kDeadline));
                                            // Framed and laid out by the window manager first.
                                            (void)QTest::qWaitFor([&] { return frameOnScreen(e) != e.geometry(); },
                                                                  kDeadline);
                                            area = paintedArea(e);
                                        }));
            const QPoint at = button->mapToGlobal(button->rect().center());
            if (area.contains(at))
                break;
            const QPoint target = area.center();
            const QPoint before = frameOnScreen(*editor.window).topLeft();
            editor.window->move(editor.window->pos() + (target - at));
            ASSERT_TRUE(QTest::qWaitFor([&] { return frameOnScreen(*editor.window).topLeft() != before; }, kDeadline));
        }
        const QPoint at = button->mapToGlobal(button->rect().center());
        ASSERT_TRUE(area.contains(at)) << "the button stays off the picture: button at " << point(at).toStdString()
                                       << ", picture " << frameText(area).toStdString();
        ASSERT_TRUE(pointerTo(at));
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->underMouse(); }, kDeadline));

        // The double click, its clicks given one at a time: the second once the editor is
        // on the screen under the pointer.
        ui.answerDialog([](QDialog& d) { return d.exec(); });
        bool paintedByTheSecondClick = true, paintedAfterAMove = false;
        const bool ran = insideTheEditor(
            [&] { ASSERT_TRUE(xdotool({"click", "1"})); },
            [&](PictureEditorBase& e) {
                QWidget* view = e.View();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&e, kDeadline));
                ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::widgetAt(QCursor::pos()) == view; }, kDeadline))
                    << "the editor is not under the pointer";
                ReleaseCounter counter(e);
                ASSERT_TRUE(xdotool({"click", "1"}));
                ASSERT_TRUE(QTest::qWaitFor([&] { return counter.releases == 1; }, kDeadline))
                    << "the second click did not reach the editor";
                paintedByTheSecondClick = e.m_Modified;
                // The mouse moves a little, then clicks: that click paints.
                ASSERT_TRUE(pointerTo(QCursor::pos() + QPoint(3, 2)));
                ASSERT_TRUE(xdotool({"click", "1"}));
                paintedAfterAMove = QTest::qWaitFor([&] { return e.m_Modified; }, kDeadline);
                // Closing asks about the dot painted after the move; No keeps the file.
                ui.answerMessage(tolva::ui::Answer::No, QStringLiteral("Do you want to save your changes?"));
                e.OnCommand(pictureedit::ID_FILE_EXIT);
            });
        ASSERT_TRUE(ran) << "no editor opened";
        EXPECT_FALSE(paintedByTheSecondClick) << "the click that opened the editor painted in it";
        EXPECT_TRUE(paintedAfterAMove) << "a click after the mouse moved did not paint";
        EXPECT_EQ(ui.pending(), 0u);
        // Away from the button for the next case.
        ASSERT_TRUE(pointerTo(QPoint(2, 2)));
    }
}

// Runs only on the display the test above starts. The NPC editor, moved over the main window
// (as a user drags it) until an NPC's line lies under Edit NPC table, opens there again; Edit NPC table is double-clicked: the first click opens the editor, the second
// lands on the line and picks nothing; the user's own click after it picks the line.
TEST(XvfbEditorWindowsChild, TheDoubleClickThatOpensTheNpcEditorPicksNoLineInIt)
{
    if (qEnvironmentVariable(kChildVariable).isEmpty())
        GTEST_SKIP() << "started by XvfbEditorWindows only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ScriptedUi ui;   // nothing is changed: no question may come
    EditorOnTheDisplay editor;
    ASSERT_TRUE(editor.start());
    SlowDoubleClick slow;
    QPushButton* button = editor.button(mainwnd::IDC_EDIT_NPC_TABLE);
    ASSERT_TRUE(button && button->isEnabled());
    auto npcList = [](NPCTableEditorDlg& e) { return e.findChild<QListWidget*>(QStringLiteral("id1354")); };
    auto reject = [](NPCTableEditorDlg& e) { e.reject(); };
    // Where the lines lie, found by opening the editor: it is moved until its list lies
    // under the button (the screen's edge may hold it back), then the main window until the
    // button lies well inside one line.
    auto buttonPoint = [&] { return button->mapToGlobal(button->rect().center()); };
    int line = -1;
    QRect area;
    for (int attempt = 0; attempt < 4 && line < 0; ++attempt) {
        QPoint shift;
        ui.answerDialog([](QDialog& d) { return d.exec(); });
        ASSERT_TRUE(insideTheModalWindow<NPCTableEditorDlg>(
            [&] { button->click(); },
            [&](NPCTableEditorDlg& e) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&e, kDeadline));
                (void)QTest::qWaitFor([&] { return frameOnScreen(e) != e.geometry(); }, kDeadline);
                QListWidget* list = npcList(e);
                ASSERT_TRUE(list);
                QWidget* viewport = list->viewport();
                const QPoint at = buttonPoint();
                const QRect lines(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
                if (!lines.adjusted(0, 20, 0, -20).contains(at)) {
                    const QPoint before = frameOnScreen(e).topLeft();
                    e.move(e.pos() + (at - lines.center()));
                    ASSERT_TRUE(QTest::qWaitFor([&] { return frameOnScreen(e).topLeft() != before; }, kDeadline));
                    return;
                }
                QListWidgetItem* item = list->itemAt(viewport->mapFromGlobal(at));
                ASSERT_TRUE(item) << "no line under the button";
                const QRect r = list->visualItemRect(item);
                area = QRect(viewport->mapToGlobal(r.topLeft()), r.size()).adjusted(3, 3, -3, -3);
                if (area.contains(at))
                    line = list->row(item);
                else
                    shift = area.center() - at;
            },
            reject));
        if (!shift.isNull()) {
            const QPoint before = frameOnScreen(*editor.window).topLeft();
            editor.window->move(editor.window->pos() + shift);
            ASSERT_TRUE(QTest::qWaitFor([&] { return frameOnScreen(*editor.window).topLeft() != before; }, kDeadline));
        }
    }
    const QPoint at = buttonPoint();
    ASSERT_GE(line, 0) << "no line lies under the button: button at " << point(at).toStdString() << ", last line "
                       << frameText(area).toStdString();
    ASSERT_TRUE(pointerTo(at));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->underMouse(); }, kDeadline));

    // The double click, its clicks given one at a time: the second once the editor is on the
    // screen under the pointer.
    ui.answerDialog([](QDialog& d) { return d.exec(); });
    auto shown = [&](NPCTableEditorDlg& e) { return std::make_pair(shownline::of(*npcList(e)), e.displayedIndex()); };
    std::pair<int, int> opened{-2, -2}, afterTheSecondClick{-2, -2}, afterTheOwnClick{-2, -2};
    int underThePointer = -2;
    bool pickedByTheNextClick = false;
    const bool ran = insideTheModalWindow<NPCTableEditorDlg>(
        [&] { ASSERT_TRUE(xdotool({"click", "1"})); },
        [&](NPCTableEditorDlg& e) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&e, kDeadline));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return QApplication::widgetAt(QCursor::pos()) == npcList(e)->viewport(); }, kDeadline))
                << "the line is not under the pointer";
            // The editor's list need not stand as the main window's did: the line that counts
            // is the one under the pointer in the editor.
            QListWidget* list = npcList(e);
            underThePointer = list->row(list->itemAt(list->viewport()->mapFromGlobal(at)));
            opened = shown(e);
            ASSERT_NE(opened.first, underThePointer);
            ReleaseCounter counter(e);
            ASSERT_TRUE(xdotool({"click", "1"}));
            ASSERT_TRUE(QTest::qWaitFor([&] { return counter.releases == 1; }, kDeadline))
                << "the second click did not reach the editor";
            afterTheSecondClick = shown(e);
            // The user's own click on the same line, as a hand makes it: not where the opening
            // clicks were, so that however fast a loaded display delivers it, it neither
            // continues them nor makes a double click with the second one.
            const QPoint own = at + QPoint(QApplication::startDragDistance() +
                                               QGuiApplication::styleHints()->mouseDoubleClickDistance() + 4,
                                           0);
            ASSERT_EQ(list->itemAt(list->viewport()->mapFromGlobal(own)),
                      list->itemAt(list->viewport()->mapFromGlobal(at)))
                << "the line is too narrow for a click beside the opening ones";
            ASSERT_TRUE(pointerTo(own));
            ASSERT_TRUE(xdotool({"click", "1"}));
            pickedByTheNextClick = QTest::qWaitFor(
                [&] { return shown(e) == std::make_pair(underThePointer, underThePointer); }, kDeadline);
            afterTheOwnClick = shown(e);
        },
        reject);
    ASSERT_TRUE(ran) << "no editor opened";
    EXPECT_EQ(afterTheSecondClick, opened) << "the click that opened the editor picked a line in it";
    EXPECT_TRUE(pickedByTheNextClick) << "the click after it did not pick the line under the pointer: line "
                                      << underThePointer << ", shown " << afterTheOwnClick.first << ", record "
                                      << afterTheOwnClick.second;
    EXPECT_EQ(ui.pending(), 0u);
}

// Runs only on the display the test above starts. A map opened with Edit Map, its window
// minimised through the window manager; Edit Map on another map shows the window again,
// above the main window and active.
TEST(XvfbEditorWindowsChild, EditMapBringsBackAMinimisedMapWindow)
{
    if (qEnvironmentVariable(kChildVariable).isEmpty())
        GTEST_SKIP() << "started by XvfbEditorWindows only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ScriptedUi ui;   // nothing is changed: no question may come
    EditorOnTheDisplay editor;
    ASSERT_TRUE(editor.start());
    MapTabManager* tabs = InstallMapEditCommands(*editor.window);
    std::vector<int> maps;
    for (size_t i = 0; i < g_OpenMod.config.maps.size(); ++i)
        if (!g_OpenMod.config.maps[i].isFreeSlot())
            maps.push_back(int(i));
    ASSERT_FALSE(maps.empty());
    QPushButton* editMap = editor.button(mainwnd::IDC_EDIT_MAP);
    ASSERT_TRUE(editMap);
    auto openWithEditMap = [&](int map) {
        windowinput::clickLine(editor.window->m_MapList, map);
        tolva::console::Capture quiet;
        windowinput::click(editMap, editMap->rect().center());
    };
    auto shownAndActive = [&] {
        return !tabs->isMinimized() && tabs->windowHandle() && tabs->windowHandle()->isExposed() &&
               tabs->isActiveWindow() && shareShownOnScreen(*tabs) > 0.98;
    };
    openWithEditMap(maps.front());
    ASSERT_TRUE(QTest::qWaitFor(shownAndActive, kDeadline)) << "the map window did not come up";

    ASSERT_TRUE(xdotool({"windowminimize", "--sync", QString::number(tabs->winId())}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isMinimized() && !tabs->windowHandle()->isExposed(); }, kDeadline))
        << "the map window was not minimised";

    // The main window has the keyboard and the mouse now; Edit Map on the next map.
    editor.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.window.get(), kDeadline));
    const int next = maps.size() > 1 ? maps[1] : maps.front();
    const int tabsBefore = tabs->count();
    openWithEditMap(next);
    EXPECT_EQ(tabs->count(), next == maps.front() ? tabsBefore : tabsBefore + 1);
    EXPECT_TRUE(QTest::qWaitFor(shownAndActive, kDeadline))
        << "minimised " << tabs->isMinimized() << ", exposed " << tabs->windowHandle()->isExposed() << ", active "
        << tabs->isActiveWindow() << ", shown on the screen " << shareShownOnScreen(*tabs);
    tabs->CloseAllTabs();
    tabs->hide();
}

// Runs only on the display the test above starts. The tileset editor opens maximised with
// its palette in its corner; a double click on its title bar makes it smaller, a drag of
// the title bar moves it: each time the palette stands beside its frame again. A palette
// the user dragged away stays there when the editor is clicked; the editor's frame changed
// by the window manager alone (its decorations taken away) takes the palette beside it.
TEST(XvfbEditorWindowsChild, ThePaletteFollowsItsEditorUnmaximisedAndMoved)
{
    if (qEnvironmentVariable(kChildVariable).isEmpty())
        GTEST_SKIP() << "started by XvfbEditorWindows only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ScriptedUi ui;   // nothing is painted: no question may come
    EditorOnTheDisplay editor;
    ASSERT_TRUE(editor.start());
    ASSERT_GT(editor.window->m_TileSetList->count(), 0);
    windowinput::clickLine(editor.window->m_TileSetList, 0);
    QPushButton* button = editor.button(mainwnd::IDC_EDIT_TILESET);
    ASSERT_TRUE(button);
    ui.answerDialog([](QDialog& d) { return d.exec(); });
    const bool ran = insideTheEditor([&] { windowinput::click(button, button->rect().center()); }, [&](PictureEditorBase& e) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&e, kDeadline));
        ASSERT_TRUE(QTest::qWaitFor([&] { return e.m_PalettePanel && e.m_PalettePanel->isVisible(); }, kDeadline));
        PaletteSelectDlg& palette = *e.m_PalettePanel;
        const QRect area = palette.screen()->availableGeometry();
        auto beside = [&] { return besideItsOwner(frameOnScreen(palette), frameOnScreen(e), area); };
        auto where = [&] {
            return "palette " + frameText(frameOnScreen(palette)).toStdString() + ", editor " +
                   frameText(frameOnScreen(e)).toStdString();
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return e.isMaximized() && frameOnScreen(e) != e.geometry() && beside(); },
                                    kDeadline))
            << where();
        // The first click into the maximised editor, as a user gives it (on the tile types,
        // away from the palette, where a left click paints nothing): the palette stays above
        // it, and the editor keeps the keyboard.
        QWidget* view = e.View();
        const QPoint intoTheEditor = view->mapToGlobal(QPoint(view->width() / 2 + 40, view->height() - 30));
        ASSERT_FALSE(frameOnScreen(palette).contains(intoTheEditor)) << where();
        ASSERT_TRUE(pointerTo(intoTheEditor));
        ASSERT_TRUE(xdotool({"click", "1"}));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e, kDeadline)) << "the click did not leave the editor active";
        double share = 0;
        (void)QTest::qWaitFor([&] { return (share = shareShownOnScreen(palette)) > 0.98; }, kDeadline);
        EXPECT_GT(share, 0.98) << "the editor went over its palette at the first click into it: " << where();
        EXPECT_FALSE(palette.isActiveWindow());
        EXPECT_FALSE(e.m_Modified) << "the click painted";

        // The title bar: between the frame's top and the window's inside.
        auto titleBar = [&] { return QPoint(frameOnScreen(e).center().x(), (frameOnScreen(e).top() + e.geometry().top()) / 2); };

        const QRect maximised = frameOnScreen(e);
        ASSERT_TRUE(pointerTo(titleBar()));
        ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !e.isMaximized() && frameOnScreen(e) != maximised; }, kDeadline))
            << "the double click on the title bar did not make the editor smaller";
        EXPECT_TRUE(QTest::qWaitFor(beside, kDeadline)) << "made smaller: " << where();

        const QRect before = frameOnScreen(e);
        const QPoint grip = titleBar();
        ASSERT_TRUE(pointerTo(grip));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        for (const QPoint step : {QPoint(20, 10), QPoint(50, 30), QPoint(70, 40)})
            ASSERT_TRUE(pointerTo(grip + step));
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        // The window manager may hold the frame back at the screen's edges: moved is enough.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frameOnScreen(e).topLeft() != before.topLeft(); }, kDeadline))
            << "the drag did not move the editor: " << where();
        EXPECT_TRUE(QTest::qWaitFor(beside, kDeadline)) << "moved: " << where();

        // The user drags the palette away by its title bar, then clicks the editor's frame:
        // the editor did not move, and the palette stays where the user put it.
        const QRect besideFrame = frameOnScreen(palette);
        const QPoint paletteGrip(frameOnScreen(palette).center().x(),
                                 (frameOnScreen(palette).top() + palette.geometry().top()) / 2);
        ASSERT_TRUE(pointerTo(paletteGrip));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        for (const QPoint step : {QPoint(-20, 20), QPoint(-60, 50), QPoint(-90, 70)})
            ASSERT_TRUE(pointerTo(paletteGrip + step));
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        const QPoint userPlace = besideFrame.topLeft() + QPoint(-90, 70);
        ASSERT_TRUE(QTest::qWaitFor([&] { return frameOnScreen(palette).topLeft() == userPlace; }, kDeadline))
            << "the drag did not move the palette: " << where();
        ASSERT_TRUE(pointerTo(titleBar()));
        ASSERT_TRUE(xdotool({"click", "1"}));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e, kDeadline)) << "the click did not bring the editor to the front";
        // A palette put back beside the editor would move within moments: the wait ends then.
        (void)QTest::qWaitFor([&] { return frameOnScreen(palette).topLeft() != userPlace; }, 3000);
        EXPECT_EQ(frameOnScreen(palette).topLeft(), userPlace) << "the palette left where the user put it: " << where();

        // The window manager draws the editor without its decorations, as the window's hints
        // now ask (given to the window system directly, as another program would): only the
        // frame changes, the window stays where it is, and the program hears of it by nothing
        // but the frame's new margins. The palette goes beside the new frame.
        const QRect decorated = frameOnScreen(e), inside = e.geometry();
        e.windowHandle()->setFlags(e.windowHandle()->flags() | Qt::FramelessWindowHint);
        ASSERT_TRUE(QTest::qWaitFor([&] { return frameOnScreen(e) != decorated; }, kDeadline))
            << "the editor kept its decorations: " << where();
        EXPECT_EQ(e.geometry(), inside) << where();
        EXPECT_TRUE(QTest::qWaitFor(beside, kDeadline)) << "undecorated: " << where();
    });
    EXPECT_TRUE(ran) << "no editor opened";
}
