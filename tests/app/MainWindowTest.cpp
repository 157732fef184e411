// The main window's lists, quit path, keys, context menus, About box and mod loading.
#include "tests/app/MainWindowFixture.h"

#include "model/EmbeddedResources.h"
#include "platform/text.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

using namespace tolva::model;

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::widgets;
using tolva::ui::Answer;

namespace {
// Copies the file and caption into fixed-size fields, passing each field's size to copyToField.
QVMOD_MAP_STRUCT mapEntry(const char* file, const char* caption)
{
    QVMOD_MAP_STRUCT m;
    tolva::text::copyToField(m.file, sizeof m.file, file);
    tolva::text::copyToField(m.caption, sizeof m.caption, caption);
    return m;
}

// Gives the config a known shape: maps m0 to m(n-1) with captions "Cap 0" and so on, two tile
// sets, one sprite sheet, two backgrounds, one area named Lobby and two music entries.
void fillMod(ModConfigResource& mod, int maps)
{
    mod.path = "/nowhere/Mod";
    mod.maps.clear();
    for (int i = 0; i < maps; ++i) {
        // Appended rather than "m" + ...: GCC 12 reports a false overlap (-Wrestrict) there.
        std::string file = std::string("m").append(std::to_string(i));
        std::string caption = std::string("Cap ").append(std::to_string(i));
        mod.maps.push_back(mapEntry(file.c_str(), caption.c_str()));
    }
    mod.tilesets = {ModNameSlot{"Cave"}, ModNameSlot{"Town"}};
    mod.spritesheets = {ModNameSlot{"Guest"}};
    mod.backgrounds = {ModNameSlot{"0"}, ModNameSlot{"Sky"}};
    mod.areas.clear();
    // The area is added empty first, and its fixed-size name field is then filled in place.
    mod.areas.push_back({});
    tolva::text::copyToField(mod.areas[0].name, sizeof mod.areas[0].name, "Lobby");
    mod.music = {QVMOD_MUSIC_STRUCT{"Theme", 1}, QVMOD_MUSIC_STRUCT{"Battle", 1}};
}
} // namespace

TEST_F(MainWindowTest, RefreshListsShowsEveryListOfTheMod)
{
    open();
    fillMod(g_OpenMod.config, 8);
    // Row 7 gets the empty-map file, so its caption "ignored" must not show up; row 3 gets a
    // caption that differs from its file, so both parts of the line can be told apart.
    g_OpenMod.config.maps[7] = mapEntry(tolva::model::kEmptyMapFile, "ignored");
    g_OpenMod.config.maps[3] = mapEntry("Lab", "Cap");
    window->RefreshLists();

    QStringList maps = lines(window->m_MapList);
    ASSERT_EQ(maps.size(), 8);
    // A map line is the index padded to three digits, then the caption, then the file in brackets.
    EXPECT_EQ(maps[3], QStringLiteral("[003] Cap (Lab)"));
    EXPECT_EQ(maps[7], QString::fromUtf8("[007] \u00B7\u00B7\u00B7No Map\u00B7\u00B7\u00B7"));
    // Tile sets, sprite sheets and backgrounds show bare names, while areas and music carry a
    // three-digit index.
    EXPECT_EQ(lines(window->m_TileSetList), (QStringList{"Cave", "Town"}));
    EXPECT_EQ(lines(window->m_SpriteSetList), (QStringList{"Guest"}));
    EXPECT_EQ(lines(window->m_BackgroundList), (QStringList{"0", "Sky"}));
    EXPECT_EQ(lines(window->m_AreaList), (QStringList{"[000] Lobby"}));
    EXPECT_EQ(lines(window->m_MusicList), (QStringList{"[000] Theme", "[001] Battle"}));

    // Selections that still exist are kept.
    window->m_MapList->setCurrentRow(3);
    window->m_TileSetList->setCurrentRow(1);
    window->m_MusicList->setCurrentRow(1);
    window->RefreshLists();
    EXPECT_EQ(selected(window->m_MapList), 3);
    EXPECT_EQ(selected(window->m_TileSetList), 1);
    EXPECT_EQ(selected(window->m_MusicList), 1);
    // The area list had no selection before the refresh, so it still has none afterwards.
    EXPECT_EQ(selected(window->m_AreaList), -1);
}

TEST_F(MainWindowTest, RefreshListsAfterDeletingTheLastMapKeepsTheTopLine)
{
    open();
    window->show();
    fillMod(g_OpenMod.config, 300);
    window->RefreshLists();
    // Lets the shown list lay out its 300 lines so the scroll bar has its real range before it is
    // read.
    QApplication::processEvents();
    QScrollBar* bar = window->m_MapList->verticalScrollBar();
    // A maximum above 60 keeps the value 50 set below from being clamped, so an unchanged 50
    // really shows that the refresh did not scroll.
    ASSERT_GT(bar->maximum(), 60);
    window->m_MapList->setCurrentRow(299);
    bar->setValue(50);
    // The selected row 299 is the one removed, so after the refresh the selection is gone and 299
    // lines remain.
    g_OpenMod.config.maps.pop_back();
    window->RefreshLists();
    EXPECT_EQ(selected(window->m_MapList), -1);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(window->m_MapList->count(), 299);
}

TEST_F(MainWindowTest, QuitPathAsksAndObeysTheAnswer)
{
    struct Case {
        const char* label;
        bool modified;
        Answer answer;     // to "Do you want to save before you quit?"
        bool saveWorks;
        bool quits;
        bool modifiedAfter;
    };
    // Each row gives whether the mod is marked modified, the answer to the save question, whether
    // writing works, and the expected outcome. An unmodified mod quits with no question, Cancel
    // stays open, No quits without saving, and Yes quits only when the save succeeds.
    const Case cases[] = {
        {"unmodified", false, Answer::Ok, true, true, false},
        {"cancel", true, Answer::Cancel, true, false, true},
        {"no", true, Answer::No, true, true, true},
        {"yes, saved", true, Answer::Yes, true, true, false},
        {"yes, save fails", true, Answer::Yes, false, false, true},
    };
    const std::string mod = makeMod();
    setStartupMod(mod);
    // The close box and File > Exit must follow the same path, so every case runs once for each.
    for (bool closeBox : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (closeBox ? " (close box)" : " (File > Exit)"));
            // The counter is reset because each case opens a fresh window and expects exactly one
            // shutdown when it quits.
            services.soundShutdowns = 0;
            open();
            window->show();
            QSignalSpy finished(window.get(), &QDialog::finished);
            window->m_Modified = c.modified;
            if (!c.saveWorks)
                g_OpenMod.config.path = dir.file("Gone/MyMod");   // the folder to write into is missing
            // The mod file is deleted before each case, so its presence afterwards shows whether
            // this case saved it.
            tolva::fs::removeFile(mod + "/mod.qvmod");
            {
                ScriptedUi ui;
                if (c.modified)
                    ui.answerMessage(c.answer, "Do you want to save before you quit?");
                // A Yes is followed by the save's own result box, whose text depends on whether
                // the write worked.
                if (c.answer == Answer::Yes)
                    ui.answerMessage(Answer::Ok, c.saveWorks ? "Successfully wrote to 'dbg-mod.qvmod'!"
                                                             : "Could not write to 'dbg-mod.qvmod'.");
                tolva::console::Capture quiet;
                if (closeBox)
                    window->close();
                else
                    window->Action(ID_FILE_EXIT)->trigger();
                if (c.modified) {
                    // The first prompt is the quit question, and its caption must name the editor.
                    EXPECT_EQ(ui.prompts().front().caption, QStringLiteral("TolvaEditor"));
                }
            }
            EXPECT_EQ(finished.count(), c.quits ? 1 : 0);
            EXPECT_EQ(window->isVisible(), !c.quits);
            EXPECT_EQ(window->m_Modified, c.modifiedAfter);
            // Sound is shut down once when the window quits, and not at all when it stays open.
            EXPECT_EQ(services.soundShutdowns, c.quits ? 1 : 0);
            EXPECT_EQ(tolva::fs::exists(mod + "/mod.qvmod"), c.answer == Answer::Yes && c.saveWorks);
            if (!c.quits) {
                // The request is dropped: a later Escape or Enter does nothing.
                EXPECT_FALSE(window->m_CloseRequested);
                ScriptedUi none;
                QTest::keyClick(window.get(), Qt::Key_Escape);
                QTest::keyClick(window.get(), Qt::Key_Return);
                EXPECT_TRUE(window->isVisible());
                EXPECT_EQ(finished.count(), 0);
            }
            // The path is restored because the save-fails case pointed it at a missing folder, and
            // the next case opens a new window.
            window.reset();
            g_OpenMod.config.path = mod;
        }
    }
}

TEST_F(MainWindowTest, EscapeAndEnterAloneDoNothing)
{
    open();
    window->show();
    window->m_Modified = true;
    QSignalSpy finished(window.get(), &QDialog::finished);
    ScriptedUi none;   // any question would fail the test
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Enter);
    QTest::keyClick(window.get(), Qt::Key_Return);
    // Even a direct accept() must leave the main window open, just like the keys.
    window->accept();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(services.soundShutdowns, 0);
}

TEST_F(MainWindowTest, CloseQuestionsRunAroundTheModQuestionAndCanCancel)
{
    open();
    window->show();
    window->m_Modified = true;
    std::vector<std::string> order;
    bool tabsAgree = false;
    // Judging by the order seen in both passes, a question added with true runs before the mod's
    // save question, and when it refuses, neither the save question nor the question added with
    // false is reached.
    window->AddCloseQuestion([&] { order.push_back("tabs"); return tabsAgree; }, true);
    window->AddCloseQuestion([&] { order.push_back("script"); return true; }, false);
    {
        ScriptedUi ui;   // the tabs refuse: the mod's question is never asked
        window->Action(ID_FILE_EXIT)->trigger();
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(order, std::vector<std::string>{"tabs"});
    tabsAgree = true;
    order.clear();
    {
        ScriptedUi ui;
        // No lets the quit go ahead without saving, so both close questions run and the window
        // closes.
        ui.answerMessage(Answer::No, "save before you quit");
        window->Action(ID_FILE_EXIT)->trigger();
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(order, (std::vector<std::string>{"tabs", "script"}));
}

TEST_F(MainWindowTest, ContextMenuOpensThePopupOfTheListUnderThePointer)
{
    open();
    window->show();
    fillMod(g_OpenMod.config, 3);
    g_OpenMod.config.tilesets = {ModNameSlot{"A"}, ModNameSlot{"B"}, ModNameSlot{"C"}};
    // Sprite sheets and backgrounds copy the three tile-set names, so every list ends up with
    // three lines.
    g_OpenMod.config.spritesheets = g_OpenMod.config.backgrounds = g_OpenMod.config.tilesets;
    window->RefreshLists();
    window->m_ScriptList->addItems({"a", "b", "c"});
    for (const char* n : {"x", "y"})
        g_OpenMod.config.AddArea(n);
    g_OpenMod.config.AddMusic("Third", 1);
    window->RefreshLists();

    QListWidget* lists[] = {window->m_MapList,    window->m_TileSetList, window->m_SpriteSetList, window->m_BackgroundList,
                            window->m_ScriptList, window->m_AreaList,    window->m_MusicList};
    const char* titles[] = {"Map List", "Tile Set List", "Sprite Set List", "Background List",
                            "Script List", "Area List", "Music List"};
    // The event goes to the window, not the list, so the window itself must find the list under
    // the pointer. The point is mapped from the list's viewport to global coordinates and then
    // into the window's coordinates.
    auto rightClick = [&](QListWidget* list, QPoint inViewport) {
        QPoint global = list->viewport()->mapToGlobal(inViewport);
        QContextMenuEvent event(QContextMenuEvent::Mouse, window->mapFromGlobal(global), global);
        QApplication::sendEvent(window.get(), &event);
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(titles[i]);
        ASSERT_EQ(lists[i]->count(), 3);
        {
            ScriptedUi ui;
            // An empty menu answer closes the popup with nothing chosen, so only its opening and
            // caption are checked.
            ui.answerMenu({});
            rightClick(lists[i], lists[i]->visualItemRect(lists[i]->item(1)).center());
            ASSERT_EQ(ui.prompts().size(), 1u);
            EXPECT_EQ(ui.prompts()[0].caption, QString::fromLatin1(titles[i]));
        }
        // Right-clicking a line also selects it.
        EXPECT_EQ(selected(lists[i]), 1);
        {
            // Below the last line: the last line.
            ScriptedUi ui;
            ui.answerMenu({});
            rightClick(lists[i], QPoint(5, lists[i]->viewport()->height() - 3));
        }
        EXPECT_EQ(selected(lists[i]), 2);
    }

    // The chosen item runs its command, only while it is enabled.
    int adds = 0;
    window->SetCommandHandler(ID_CTX_ADD_MAP, [&] { ++adds; });
    {
        ScriptedUi ui;
        ui.answerMenu("Add Map");
        rightClick(window->m_MapList, QPoint(5, 5));
    }
    EXPECT_EQ(adds, 1);
    g_OpenMod.Clear();
    // With the mod cleared, UpdateEnabling greys the Add Map item, so choosing it does not run the
    // handler and the count stays 1.
    window->UpdateEnabling();
    {
        ScriptedUi ui;
        ui.answerMenu("Add Map");
        rightClick(window->m_MapList, QPoint(5, 5));
    }
    EXPECT_EQ(adds, 1);

    // Outside every list nothing opens.
    ScriptedUi none;
    // The bottom-right corner of the window, two pixels in, where no list lies.
    QPoint outside = window->mapToGlobal(QPoint(window->width() - 2, window->height() - 2));
    QContextMenuEvent event(QContextMenuEvent::Mouse, window->mapFromGlobal(outside), outside);
    QApplication::sendEvent(window.get(), &event);
}

TEST_F(MainWindowTest, RightClickOnAnEmptyListOpensWithNoSelection)
{
    open();
    window->show();
    ScriptedUi ui;
    ui.answerMenu({});
    QListWidget* maps = window->m_MapList;
    QPoint global = maps->viewport()->mapToGlobal(QPoint(10, 10));
    QContextMenuEvent event(QContextMenuEvent::Mouse, window->mapFromGlobal(global), global);
    QApplication::sendEvent(window.get(), &event);
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_EQ(ui.prompts()[0].caption, QStringLiteral("Map List"));
    // With no lines there is nothing to select, yet the popup still opens.
    EXPECT_EQ(selected(maps), -1);
    // With no mod every item of it is greyed.
    for (QAction* a : window->ContextPopup(POPUP_MAPS)->actions())
        EXPECT_FALSE(a->isEnabled());
}

TEST_F(MainWindowTest, DeleteKeyDeletesAMapOnlyFromTheMapList)
{
    setStartupMod(makeMod());
    open();
    window->show();
    window->activateWindow();
    // The window must be active before key clicks reach the focused list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    int deletes = 0;
    window->SetCommandHandler(ID_CTX_DELETE_MAP, [&] { ++deletes; });
    window->m_MapList->setFocus();
    QTest::keyClick(window->m_MapList, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    window->m_AreaList->setFocus();
    QTest::keyClick(window->m_AreaList, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    // Without a mod the key does nothing.
    g_OpenMod.Clear();
    window->UpdateEnabling();
    // The list is enabled again by hand after UpdateEnabling so the key really reaches it; the
    // command must still not run, because the mod is gone.
    window->m_MapList->setEnabled(true);
    window->m_MapList->setFocus();
    QTest::keyClick(window->m_MapList, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
}

TEST_F(MainWindowTest, AboutShowsTheVersion)
{
    open();
    ScriptedUi ui;
    QString title, version;
    std::vector<QString> cut;
    int labels = 0;
    ui.answerDialog([&](QDialog& d) {
        title = d.windowTitle();
        // The label with id 1401 holds the version line.
        if (auto* label = d.findChild<QLabel*>("id1401"))
            version = label->text();
        // Every line is shown whole.
        d.show();
        QCoreApplication::processEvents();
        for (QLabel* label : d.findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            ++labels;
            // A label counts as cut when it is smaller than its size hint in either direction or
            // reaches outside the dialog.
            if (label->width() < label->sizeHint().width() || label->height() < label->sizeHint().height() ||
                !d.rect().contains(label->geometry()))
                cut.push_back(label->text());
        }
        return int(QDialog::Accepted);
    });
    window->Action(ID_HELP_ABOUT)->trigger();
    EXPECT_EQ(title, QStringLiteral("About TolvaEditor"));
    EXPECT_EQ(version, QStringLiteral("TolvaEditor Version 2.0.0.14"));
    // Exactly three labels have text, and each of them is checked above.
    EXPECT_EQ(labels, 3);
    for (const QString& text : cut)
        ADD_FAILURE() << "cut: " << text.toStdString();
}

TEST_F(MainWindowTest, StartInAnEmptyFolderWritesDefaultSettingsThere)
{
    open();
    EXPECT_EQ(tolva::fs::fileSize(dir.file("TolvaEditor.ini")), std::optional<uint64_t>(18));
    // g_MainDlg points at the window while it exists and is null once it is destroyed.
    EXPECT_EQ(g_MainDlg, window.get());
    EXPECT_EQ(window->m_MapList->count(), 0);
    window.reset();
    EXPECT_EQ(g_MainDlg, nullptr);
}

// A settings file over its limit is not read at start (it would be held whole): the window
// opens with the defaults, the start-up mod it names stays closed, and a box says which
// file and why.
TEST_F(MainWindowTest, StartWithASettingsFileOverItsLimitSaysSoAndUsesTheDefaults)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    g_Options = EditorOptions();
    const std::string ini = dir.file("TolvaEditor.ini");
    const uint64_t limit = tolva::fs::sizeLimit(tolva::fs::FileKind::Settings).maxBytes;
    std::filesystem::resize_file(ini, limit + 1);   // the real fields, then zeros
    {
        ScriptedUi ui;
        // The box must name the file and give its size both rounded and as the exact count of
        // limit + 1 bytes.
        ui.answerMessage(Answer::Ok, QString::fromStdString("The settings file \"" + ini + "\" is too large: 4.0 KiB (" +
                                                            std::to_string(limit + 1) + " bytes)"));
        open();
    }
    EXPECT_EQ(window->m_MapList->count(), 0);
    // The start-up path written by setStartupMod is not taken from the oversized file, so no mod
    // is opened.
    EXPECT_TRUE(g_Options.startupModPath.empty());
}

TEST_F(MainWindowTest, LoadListsScriptsAndAsksForTheStartupModUntilYes)
{
    const std::string mod = makeMod();
    // Two scripts whose endings differ in letter case, a folder with a script ending, and a text
    // file.
    writeBytes(mod + "/a.tsc", "x");
    writeBytes(mod + "/b.TSC", "x");
    tolva::fs::makeDirectories(mod + "/c.tsc");
    writeBytes(mod + "/notes.txt", "x");
    open();
    {
        ScriptedUi ui;
        ui.answerOpenFile(mod + "/dbg-mod.qvmod");
        ui.answerMessage(Answer::No, QString::fromStdString("Do you want to set \"" + mod + "\" as the startup mod?"));
        tolva::console::Capture quiet;
        window->Action(ID_FILE_LOAD)->trigger();
        EXPECT_EQ(ui.prompts().back().caption, QStringLiteral("Notice!"));
    }
    QStringList scripts = lines(window->m_ScriptList);
    // The expected a, b and c show that the .tsc ending is matched regardless of case and that a
    // folder with that ending is listed too; notes.txt is left out, and no name keeps its ending.
    EXPECT_EQ(scripts.filter(QRegularExpression("^[abc]$")), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(scripts.contains("notes"));
    EXPECT_TRUE(scripts.filter(".tsc", Qt::CaseInsensitive).isEmpty());
    // Loading sets the game folder to the folder of the chosen file, with a trailing slash, and
    // the exe path to the bare file name.
    EXPECT_EQ(g_GameFolder, mod + "/");
    EXPECT_EQ(g_GameExePath, "dbg-mod.qvmod");
    EXPECT_GT(window->m_MapList->count(), 0);
    EXPECT_EQ(services.soundStopsForLoad, 1);
    // Answering No leaves the start-up mod unset.
    EXPECT_TRUE(g_Options.startupModPath.empty());

    // Asked again; Yes stores it in the start folder even though the current folder moved.
    {
        ScriptedUi ui;
        ui.answerOpenFile(mod + "/dbg-mod.qvmod");
        ui.answerMessage(Answer::Yes, "as the startup mod?");
        tolva::console::Capture quiet;
        window->Action(ID_FILE_LOAD)->trigger();
    }
    EXPECT_NE(tolva::fs::currentFolder(), dir.path());
    // Resetting the options and reading them back makes sure the stored path really comes from the
    // settings file.
    g_Options = EditorOptions();
    ASSERT_TRUE(LoadEditorSettings());
    EXPECT_EQ(g_Options.startupModPath, mod);
}

TEST_F(MainWindowTest, BadStartupModsStillOpenTheWindow)
{
    struct Case {
        const char* label;
        std::function<std::string()> prepare;   // the start-up path
        const char* console;
    };
    const Case cases[] = {
        {"missing folder", [&] { return dir.file("NoSuchFolder"); }, "Failed to find mod path"},
        {"unreadable mod file",
         [&] {
             std::string path = makeMod("Broken");
             writeBytes(path + "/dbg-mod.qvmod", "QVMOD garbage");
             return path;
         },
         "ERROR: ModConfigResource::Load()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setStartupMod(c.prepare());
        // The reason is shown, not only printed: the window must not look like an empty mod.
        ScriptedUi ui;
        // The expected box text is the same message that is checked on the console.
        ui.answerMessage(Answer::Ok, c.console);
        tolva::console::Capture cap;
        window = std::make_unique<CTolvaEditorDlg>();
        EXPECT_TRUE(cap.contains(c.console)) << cap.text();
        EXPECT_EQ(ui.prompts().back().caption, "Error");
        EXPECT_FALSE(CTolvaEditorDlg::ModIsOpen());
        EXPECT_EQ(window->m_MapList->count(), 0);
        // The user can choose another mod.
        EXPECT_TRUE(window->Action(ID_FILE_LOAD)->isEnabled());
        window.reset();
    }
}

TEST_F(MainWindowTest, GameFolderWithoutDataStillLoadsTheMod)
{
    const std::string mod = makeMod();
    ASSERT_TRUE(QDir(QString::fromStdString(gameFolder() + "/data")).removeRecursively());
    setStartupMod(mod);
    tolva::console::Capture cap;
    window = std::make_unique<CTolvaEditorDlg>();
    // The missing default surface is reported on the console only, and the mod still opens.
    EXPECT_TRUE(cap.contains("Failed to load default surface")) << cap.text();
    EXPECT_TRUE(CTolvaEditorDlg::ModIsOpen());
    EXPECT_GT(window->m_MapList->count(), 0);
}

TEST_F(MainWindowTest, ShutdownClearsTheOpenModBeforeUnloadingItsCode)
{
    setStartupMod(makeMod());
    open();
    ASSERT_TRUE(CTolvaEditorDlg::ModIsOpen());
    window.reset();
    // This text stays in place only if the unload hook never runs.
    std::string pathAtUnload = "not called";
    services.onUnload = [&] { pathAtUnload = g_OpenMod.config.path; };
    ShutdownEditor();
    EXPECT_EQ(services.codeUnloads, 1);
    // An empty path at unload time shows the open mod was cleared before its code was unloaded.
    EXPECT_EQ(pathAtUnload, "");
}

TEST_F(MainWindowTest, SkinPictureHasEveryRegionInItsColours)
{
    open();
    EXPECT_EQ(window->m_SkinImage.GetWidth(), 168);
    EXPECT_EQ(window->m_SkinImage.GetHeight(), 110);
    EXPECT_TRUE(window->m_SkinImage.HasAlphaChannel());

    std::optional<std::vector<uint8_t>> png = CreateResourceStream("2", "PNG");
    ASSERT_TRUE(png);
    QImage skin;
    ASSERT_TRUE(skin.loadFromData(png->data(), static_cast<int>(png->size()), "PNG"));
    skin = skin.convertToFormat(QImage::Format_ARGB32);
    const QRgb frames[4] = {qRgb(64, 64, 64), qRgb(0, 102, 204), qRgb(160, 160, 160), qRgb(120, 150, 200)};
    // Eight 12-pixel boxes start at x 64. Bits 0 and 1 of k pick the frame colour, so the four
    // colours repeat twice; bit 1 picks the grey inside and bit 2 draws the tick. For example, k =
    // 6 gives x0 = 136, frame colour frames[2], a grey inside and a tick.
    for (int k = 0; k < 8; ++k) {
        int x0 = 64 + 12 * k;
        EXPECT_EQ(skin.pixel(x0, 0), frames[k & 3]) << k;
        EXPECT_EQ(skin.pixel(x0 + 11, 11), frames[k & 3]) << k;
        QRgb inside = (k & 2) ? qRgb(224, 224, 224) : qRgb(255, 255, 255);
        EXPECT_EQ(skin.pixel(x0 + 2, 2), inside) << k;
        EXPECT_EQ(skin.pixel(x0 + 4, 8), (k & 4) ? frames[k & 3] : inside) << k;   // the tick
    }
    // The top-left corner of the skin is transparent.
    EXPECT_EQ(qAlpha(skin.pixel(0, 0)), 0);
    EXPECT_EQ(skin.pixel(1, 21), qRgb(200, 208, 240));     // yes/no box border
    EXPECT_EQ(skin.pixel(80, 30), qRgb(16, 24, 64));       // and its inside
    EXPECT_EQ(skin.pixel(6, 84 + 6), qRgb(45, 60, 110));   // button centre, normal
    EXPECT_EQ(skin.pixel(6, 97 + 6), qRgb(70, 95, 160));   // hovered
    EXPECT_EQ(skin.pixel(6, 84), qRgb(110, 130, 190));     // top edge
    EXPECT_EQ(qAlpha(skin.pixel(0, 84)), 0);               // rounded corner
    EXPECT_EQ(qAlpha(skin.pixel(20, 6)), 255);             // the hand
}

TEST_F(MainWindowTest, ScreenshotShowsTheListsFilled)
{
    const std::string mod = makeMod();
    writeBytes(mod + "/Head.tsc", "x");
    writeBytes(mod + "/Credits.tsc", "x");
    setStartupMod(mod);
    open();
    window->show();
    for (QListWidget* list : {window->m_MapList, window->m_TileSetList, window->m_SpriteSetList,
                              window->m_BackgroundList, window->m_ScriptList, window->m_AreaList})
        EXPECT_GT(list->count(), 0) << list->objectName().toStdString();
    QPixmap shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), window->size());
    // Screenshots go under TOLVA_BUILD_DIR when it is set, otherwise under the folder above the
    // application's directory.
    QString folder = qEnvironmentVariable("TOLVA_BUILD_DIR", QCoreApplication::applicationDirPath() + "/..") + "/screenshots";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(shot.save(folder + "/main-window.png"));
}

// What a mod's pictures decode to has one budget: a start-up mod whose first picture is a
// small file of 8192 x 4096 dots takes it whole, and its next picture, small as it is, is
// refused with a box naming it and why (the game's own picture stands in); a picture of more
// dots than the whole budget is refused before it is decoded.
TEST_F(MainWindowTest, AModsPicturesShareOneBudgetAndAPictureOverWhatIsLeftIsRefused)
{
    const std::string mod = makeMod();
    tolva::fs::makeDirectories(mod + "/Resource/BITMAP");
    // Decoded at four bytes per dot, 8192 x 4096 x 4 is 134217728 bytes, the whole 128 MiB budget.
    ASSERT_TRUE(tolva::gfx::Bitmap(8192, 4096, 1).savePng(mod + "/Resource/BITMAP/nemra.png"));
    // The title picture needs only 32 x 32 x 4 = 4096 bytes (4 KiB) decoded, yet it is refused
    // because nothing is left.
    ASSERT_TRUE(tolva::gfx::Bitmap(32, 32, 32).savePng(mod + "/Title.png"));
    // A header of 16384 x 16384 dots and nothing after it.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x40\0\0\0\x40\0\x08\x06\0\0\0\0\0\0\0", 33);
    // By the same reckoning, 16384 x 16384 x 4 bytes is 1 GiB, more than the whole budget.
    writeBytes(mod + "/Arms.png", png);
    setStartupMod(mod);
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok,
                         QString::fromStdString("The picture \"" + mod + "/Title.png\" was not loaded: it takes 4 KiB "
                                                "in memory, more than the 0 bytes left of the 128 MiB all pictures "
                                                "of a mod may take.\nThe picture \"" + mod +
                                                "/Arms.png\" was not loaded: it takes 1 GiB"));
        open();
    }
    // The first picture was taken at its full width.
    EXPECT_EQ(g_OpenMod.surfaces[SURFACE_ID_NEMRA].GetWidth(), 8192);
    // The game's own title picture stands in.
    EXPECT_FALSE(g_OpenMod.surfaces[SURFACE_ID_TITLE].IsNull());
    EXPECT_NE(g_OpenMod.surfaces[SURFACE_ID_TITLE].GetWidth(), 32);
}
