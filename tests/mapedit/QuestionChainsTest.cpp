// The question chains of Load, New, Quit and Delete Map over unsaved work in every kind of
// window (a map tab, its own script editor, the main script editor, the mod): each window
// is asked once; No only decides what is not saved, so a chain cancelled at any later step
// leaves every window, text and modified mark as it was and writes nothing; a chain that
// goes through closes the windows, and a quit ends the run. Map Properties from the main
// window keeps a tab's unsaved record edits of the fields it did not change.
#include "app/EditorApp.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/TscFile.h"
#include "script/ScriptEditorDlg.h"
#include "app/MapEditCommands.h"
#include "app/ScriptCommands.h"
#include "tests/mapedit/MapWindowsFixture.h"
#include "tests/support/Digest.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace tolva;
using namespace tolva::app;
using namespace tolva::script;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::ui::Answer;

namespace {
// What one step of a chain is, and how a user ends the chain there.
enum class StepKind { Question, Notice, Chooser, CreateDialog };
struct ChainStep {
    StepKind kind;
    QString text;   // the question's text (part of it), for a question or notice
};

class QuestionChainsTest : public MapWindowsTest {
protected:
    // The main window, shown, with every command on the mod "MyMod" holding the maps
    // "first", "second" and "third" and the script "notes".
    void openWithMaps()
    {
        openWithThreeMaps([this] { ASSERT_TRUE(writeBytes(modA + "/notes.tsc", EncodeTsc("#0001\r\n"))); });
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(writeBytes(modA + "/Stage/first.tsc", EncodeTsc("#0100\r\n")));
        window->RefreshLists();
        window->m_Modified = false;
        ASSERT_TRUE(windowinput::showWindowOf(window.get()));
    }

    // Unsaved work everywhere, made as a user makes it: "first" opened with a double click
    // and a cell painted, its script opened from the tab's Map menu and typed into, "notes"
    // opened with Edit Script and typed into; the mod itself is modified.
    void makeUnsavedWork()
    {
        QListWidget* maps = window->m_MapList;
        {
            console::Capture quiet;
            windowinput::doubleClick(maps->viewport(), maps->visualItemRect(maps->item(0)).center());
        }
        mapTab = tabs->currentEditor();
        ASSERT_NE(mapTab, nullptr);
        mapTab->document().map().tileLayer[0] = 5;
        mapTab->SetModified(true);
        {
            console::Capture quiet;
            pick(tabs->menuBar(), "Map", "Edit Script");
        }
        ASSERT_EQ(mapTab->scriptEditor().scriptPath(), modA + "/Stage/first.tsc");
        type(mapTab->scriptEditor(), "<END");

        QListWidget* scripts = window->m_ScriptList;
        const QList<QListWidgetItem*> notes = scripts->findItems(QStringLiteral("notes"), Qt::MatchExactly);
        ASSERT_EQ(notes.size(), 1);
        windowinput::click(scripts->viewport(), scripts->visualItemRect(notes[0]).center());
        control<QPushButton>(mainwnd::IDC_EDIT_SCRIPT)->click();
        ASSERT_NE(MainScriptEditor(), nullptr);
        ASSERT_EQ(MainScriptEditor()->scriptPath(), modA + "/notes.tsc");
        type(*MainScriptEditor(), "<MSG");
        window->m_Modified = true;
    }

    static void type(ScriptEditorDlg& editor, const char* keys)
    {
        editor.editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor.editor(), QString::fromLatin1(keys));
        ASSERT_TRUE(editor.HasUnsavedText());
    }

    // Picks an item of a menu of a menu bar as the shown menu does.
    static void pick(QMenuBar* bar, const char* menu, const char* item)
    {
        ASSERT_NE(bar, nullptr);
        for (QAction* m : bar->actions())
            if (m->menu() && m->text().remove('&') == QLatin1String(menu))
                for (QAction* a : m->menu()->actions())
                    if (a->text().remove('&') == QLatin1String(item)) {
                        ASSERT_TRUE(a->isEnabled()) << item;
                        a->trigger();
                        return;
                    }
        FAIL() << "no " << menu << " > " << item;
    }
    QMenuBar* mainMenu() const { return window->findChild<QMenuBar*>(QStringLiteral("id129")); }

    // A right click on the line of "first": its context menu (answered with the item).
    void rightClickFirstMap()
    {
        QListWidget* maps = window->m_MapList;
        windowinput::click(maps->viewport(), maps->visualItemRect(maps->item(0)).center(), Qt::RightButton);
    }

    // Every open window of the editor with its text and modified mark, one line each.
    std::string scene() const
    {
        std::ostringstream s;
        s << "main window shown " << window->isVisible() << ", mod " << g_OpenMod.config.path << ", modified "
          << window->m_Modified << ", " << window->m_MapList->count() << " maps\n";
        s << "map window shown " << tabs->isVisible() << "\n";
        for (int i = 0; i < tabs->count(); ++i) {
            TolvaMapEditDlg* e = tabs->editor(i);
            s << "tab " << e->document().map().loadedName << " modified " << e->document().modified() << " cell "
              << e->document().map().tileLayer[0] << "\n";
            ScriptEditorDlg& own = e->scriptEditor();
            s << "  its script " << own.scriptPath() << " [" << own.controlText() << "] unsaved "
              << own.HasUnsavedText() << "\n";
        }
        if (ScriptEditorDlg* main = MainScriptEditor())
            s << "script editor shown " << main->isVisible() << " " << main->scriptPath() << " ["
              << main->controlText() << "] unsaved " << main->HasUnsavedText() << "\n";
        return s.str();
    }

    // The questions every chain over this unsaved work asks, in order, before its action.
    std::vector<ChainStep> questions(const QString& modQuestion) const
    {
        return {{StepKind::Question, QStringLiteral("Do you want to save your changes?\n\n%1")
                                         .arg(QString::fromStdString(modA + "/Stage/first.tsc"))},
                {StepKind::Question, QStringLiteral("Save changes to the map \"first\" before closing?")},
                {StepKind::Question, modQuestion},
                {StepKind::Question, QStringLiteral("Do you want to save your changes?\n\n%1")
                                         .arg(QString::fromStdString(modA + "/notes.tsc"))}};
    }

    // Answers the steps before `stop` as going on (No, OK, a pick) and ends the chain at
    // `stop` (Cancel); stop past the end answers every step as going on.
    void answerChain(ScriptedUi& ui, const std::vector<ChainStep>& steps, size_t stop, const std::string& newMod = {})
    {
        for (size_t i = 0; i < steps.size() && i <= stop; ++i) {
            const bool cancel = i == stop;
            switch (steps[i].kind) {
            case StepKind::Question: ui.answerMessage(cancel ? Answer::Cancel : Answer::No, steps[i].text); break;
            case StepKind::Notice: ui.answerMessage(Answer::Ok, steps[i].text); break;
            case StepKind::Chooser:
                ui.answerOpenFile(cancel ? std::nullopt : std::optional<std::string>(steps[i].text.toStdString()));
                break;
            case StepKind::CreateDialog:
                ui.answerDialog([cancel, newMod](QDialog& d) {
                    if (cancel)
                        return int(QDialog::Rejected);
                    d.show();
                    d.findChild<QLineEdit*>(QStringLiteral("id1165"))->setText(QString::fromStdString(newMod));
                    d.findChild<QPushButton*>(QStringLiteral("id1"))->click();
                    return d.result();
                });
                break;
            }
        }
    }

    TolvaMapEditDlg* mapTab = nullptr;
};

enum class Action { Load, New, Quit, DeleteMap };
const char* actionName(Action a)
{
    switch (a) {
    case Action::Load: return "Load";
    case Action::New: return "New";
    case Action::Quit: return "Quit";
    case Action::DeleteMap: return "Delete Map";
    }
    return "";
}
} // namespace

TEST_F(QuestionChainsTest, NoThenCancelAtAnyLaterStepLeavesEveryWindowAsItWas)
{
    openWithMaps();
    makeUnsavedWork();
    const std::string before = scene();
    const std::string files = folderDigest(gameFolder());
    const QString leaveMod = QStringLiteral("Do you want to save the changes to the open mod?");

    for (Action action : {Action::Load, Action::New, Action::Quit, Action::DeleteMap}) {
        std::vector<ChainStep> steps;
        switch (action) {
        case Action::Load:
            steps = questions(leaveMod);
            steps.push_back({StepKind::Chooser, QString::fromStdString(modA + "/mod.qvmod")});
            break;
        case Action::New:
            steps = questions(leaveMod);
            steps.push_back({StepKind::Notice, QStringLiteral("Please locate and select")});
            steps.push_back({StepKind::Chooser, QString::fromStdString(gameFolder() + "/Merrowin.exe")});
            steps.push_back({StepKind::CreateDialog, {}});
            break;
        case Action::Quit: steps = questions(QStringLiteral("Do you want to save before you quit?")); break;
        case Action::DeleteMap: steps = {questions({})[0], questions({})[1]}; break;
        }
        // A Cancel at every step that has one, after No (or going on) at every step before.
        for (size_t stop = 0; stop < steps.size(); ++stop) {
            if (steps[stop].kind == StepKind::Notice)
                continue;
            SCOPED_TRACE(std::string(actionName(action)) + ", ended at step " + std::to_string(stop + 1));
            {
                ScriptedUi ui;
                console::Capture quiet;
                if (action == Action::DeleteMap)
                    ui.answerMenu(QStringLiteral("Delete Map"));
                answerChain(ui, steps, stop);
                switch (action) {
                case Action::Load: pick(mainMenu(), "File", "Load"); break;
                case Action::New: pick(mainMenu(), "File", "New"); break;
                case Action::Quit: pick(mainMenu(), "File", "Exit"); break;
                case Action::DeleteMap: rightClickFirstMap(); break;
                }
            }
            EXPECT_EQ(scene(), before);
            EXPECT_EQ(folderDigest(gameFolder()), files);
        }
    }
}

namespace {
// The chains answered No all the way: each window asked once, then closed; nothing of the
// old mod is written.
class QuestionChainsGoThroughTest : public QuestionChainsTest {
protected:
    void SetUp() override
    {
        QuestionChainsTest::SetUp();
        openWithMaps();
        makeUnsavedWork();
        filesOfA = folderDigest(modA);
    }
    // Neither window of the old mod holds anything now.
    void expectOldWindowsClosed()
    {
        EXPECT_EQ(tabs->count(), 0);
        EXPECT_FALSE(tabs->isVisible());
        ASSERT_NE(MainScriptEditor(), nullptr);
        EXPECT_FALSE(MainScriptEditor()->isVisible());
        EXPECT_EQ(MainScriptEditor()->scriptPath(), "");
        EXPECT_FALSE(MainScriptEditor()->HasUnsavedText());
        EXPECT_EQ(folderDigest(modA), filesOfA);
    }
    std::string filesOfA;
};
} // namespace

TEST_F(QuestionChainsGoThroughTest, LoadAnsweredNoAllTheWayOpensTheOtherMod)
{
    const std::string modB = gameFolder() + "/Other";
    {
        console::Capture quiet;
        ModConfigResource other;
        ASSERT_TRUE(other.CreateNewMod(modB, false, "Other", "Author", 1, false));
        ASSERT_TRUE(other.Save(false));
    }
    {
        ScriptedUi ui;
        console::Capture quiet;
        std::vector<ChainStep> steps = questions(QStringLiteral("Do you want to save the changes to the open mod?"));
        steps.push_back({StepKind::Chooser, QString::fromStdString(modB + "/mod.qvmod")});
        steps.push_back({StepKind::Question, QStringLiteral("as the startup mod?")});
        answerChain(ui, steps, steps.size());
        pick(mainMenu(), "File", "Load");
    }
    EXPECT_EQ(g_OpenMod.config.path, modB);
    EXPECT_FALSE(window->m_Modified);
    expectOldWindowsClosed();
}

TEST_F(QuestionChainsGoThroughTest, NewAnsweredNoAllTheWayOpensTheNewMod)
{
    {
        ScriptedUi ui;
        console::Capture quiet;
        std::vector<ChainStep> steps = questions(QStringLiteral("Do you want to save the changes to the open mod?"));
        steps.push_back({StepKind::Notice, QStringLiteral("Please locate and select")});
        steps.push_back({StepKind::Chooser, QString::fromStdString(gameFolder() + "/Merrowin.exe")});
        steps.push_back({StepKind::CreateDialog, {}});
        steps.push_back({StepKind::Question, QStringLiteral("as the startup mod?")});
        answerChain(ui, steps, steps.size(), "fresh");
        pick(mainMenu(), "File", "New");
    }
    EXPECT_EQ(g_OpenMod.config.path, gameFolder() + "/fresh");
    expectOldWindowsClosed();
}

TEST_F(QuestionChainsGoThroughTest, DeleteMapAnsweredNoAllTheWayClosesOnlyThatMapsWindows)
{
    const std::string files = folderDigest(gameFolder());
    {
        ScriptedUi ui;
        console::Capture quiet;
        ui.answerMenu(QStringLiteral("Delete Map"));
        answerChain(ui, {questions({})[0], questions({})[1]}, 2);
        rightClickFirstMap();
    }
    ASSERT_EQ(g_OpenMod.config.maps.size(), 2u);
    EXPECT_STREQ(g_OpenMod.config.maps[0].file, "second");
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(window->m_Modified);
    // The main script editor is no window of that map: its edit stays.
    EXPECT_TRUE(MainScriptEditor()->isVisible());
    EXPECT_EQ(MainScriptEditor()->controlText(), "#0001\n<MSG");
    EXPECT_TRUE(MainScriptEditor()->HasUnsavedText());
    EXPECT_EQ(folderDigest(gameFolder()), files);
}

TEST_F(QuestionChainsGoThroughTest, QuitEndsTheRunAfterOneQuestionPerWindowAndCancelKeepsItGoing)
{
    EndRunWithMainWindow(*window);
    const std::string before = scene();
    // The run as the editor runs it; the user's action once it runs. A run still going
    // half a second after the action is ended by the test with 7.
    auto run = [](const std::function<void()>& user) {
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        QTimer::singleShot(0, qApp, [&] {
            user();
            later.start(500);
        });
        return QApplication::exec();
    };
    const std::vector<ChainStep> steps = questions(QStringLiteral("Do you want to save before you quit?"));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"File > Exit", [&] { pick(mainMenu(), "File", "Exit"); }},
        {"the close box", [&] { window->close(); }},
    };
    for (const auto& [way, quit] : ways)
        for (size_t stop = 0; stop < steps.size(); ++stop) {
            SCOPED_TRACE(std::string(way) + ", cancelled at step " + std::to_string(stop + 1));
            ScriptedUi ui;
            console::Capture quiet;
            answerChain(ui, steps, stop);
            EXPECT_EQ(run(quit), 7);
            EXPECT_EQ(scene(), before);
        }
    {
        ScriptedUi ui;   // an unexpected question (a second one for a window) fails here
        console::Capture quiet;
        answerChain(ui, steps, steps.size());
        EXPECT_EQ(run([&] { pick(mainMenu(), "File", "Exit"); }), 0);
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(services.soundShutdowns, 1);
    expectOldWindowsClosed();
}

TEST_F(QuestionChainsTest, PropertiesFromTheMainWindowKeepATabsUnsavedRecordEdits)
{
    openWithMaps();
    QListWidget* maps = window->m_MapList;
    {
        console::Capture quiet;
        windowinput::doubleClick(maps->viewport(), maps->visualItemRect(maps->item(0)).center());
    }
    TolvaMapEditDlg* e = tabs->currentEditor();
    ASSERT_NE(e, nullptr);
    auto okWith = [](std::function<void(QDialog&)> edit) {
        return [edit](QDialog& d) {
            d.show();
            edit(d);
            d.findChild<QPushButton*>(QStringLiteral("id1"))->click();
            return d.result();
        };
    };
    auto field = [](QDialog& d, int id) { return d.findChild<QLineEdit*>(QStringLiteral("id%1").arg(id)); };
    // The tab's own Map > Properties changes the caption; the change is not saved.
    {
        ScriptedUi ui;
        console::Capture quiet;
        ui.answerDialog(okWith([&](QDialog& d) { field(d, 1071)->setText(QStringLiteral("Tab Caption")); }));
        pick(tabs->menuBar(), "Map", "Properties");
    }
    ASSERT_TRUE(e->document().modified());
    ASSERT_STREQ(e->document().map().info.caption, "Tab Caption");

    struct Case {
        const char* name;
        std::function<void(QDialog&)> edit;   // in the main window's dialog
        const char* tabCaption;
        int scrollType;
        const char* file;
    };
    const Case cases[] = {
        {"the main window changes the scroll type only",
         [](QDialog& d) { d.findChild<QComboBox*>(QStringLiteral("id1073"))->setCurrentIndex(3); }, "Tab Caption", 3,
         "first"},
        {"the main window renames the map",
         [&](QDialog& d) { field(d, 1070)->setText(QStringLiteral("renamed")); }, "Tab Caption", 3, "renamed"},
        {"the main window changes the caption too: its change is the later one",
         [&](QDialog& d) { field(d, 1071)->setText(QStringLiteral("Main Caption")); }, "Main Caption", 3, "renamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ScriptedUi ui;
            console::Capture quiet;
            ui.answerMenu(QStringLiteral("Edit Map Properties"));
            ui.answerDialog(okWith(c.edit));
            rightClickFirstMap();
        }
        EXPECT_STREQ(e->document().map().info.caption, c.tabCaption);
        EXPECT_EQ(e->document().map().info.scrollType, c.scrollType);
        EXPECT_STREQ(e->document().map().info.file, c.file);
        EXPECT_EQ(e->document().map().loadedName, c.file);
        EXPECT_TRUE(e->document().modified());
        EXPECT_EQ(tabs->tabs()->tabText(0).toStdString(), std::string(c.tabCaption) + "* [" + c.file + "]");
        EXPECT_EQ(g_OpenMod.config.maps[0].scrollType, c.scrollType);
    }
    // The entry holds the main window's fields; the tab's save adds its own caption edit.
    EXPECT_STREQ(g_OpenMod.config.maps[0].caption, "Main Caption");
    {
        ScriptedUi ui;
        console::Capture quiet;
        ui.answerDialog(okWith([&](QDialog& d) { field(d, 1071)->setText(QStringLiteral("Tab Again")); }));
        pick(tabs->menuBar(), "Map", "Properties");
        pick(tabs->menuBar(), "Map", "Save (Ctrl+S)");
    }
    EXPECT_FALSE(e->document().modified());
    EXPECT_STREQ(g_OpenMod.config.maps[0].caption, "Tab Again");
    EXPECT_STREQ(g_OpenMod.config.maps[0].file, "renamed");
    EXPECT_EQ(g_OpenMod.config.maps[0].scrollType, 3);
}
