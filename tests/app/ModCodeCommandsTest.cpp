// The main window's Load Mod Code and Unload Mod Code on the real host, and the question a
// mod with a code library asks when it is opened.
#include "modhost/ModCodeHost.h"
#include "model/OpenModHooks.h"
#include "platform/loader.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/WindowInput.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::modhost;
using namespace tolva::tools;
using namespace tolva::model;
using tolva::ui::Answer;

namespace {

// Passes the window's calls on to the real host; HasModCodeHost returning true makes the window
// offer the mod-code commands.
struct HostServices : MainWindowServices {
    explicit HostServices(ModCodeHost& h) : host(h) {}
    bool ModCodeLoaded() const override { return host.codeLoaded(); }
    bool HasModCodeHost() const override { return true; }
    // The command itself is the user's consent to run the mod's code: no question.
    bool LoadModCode(const std::string& modPath) override
    {
        return host.LoadModCode(modPath, true, ModCodeConsent::Given);
    }
    void UnloadModCode() override { host.Unload(); }
    ModCodeHost& host;
};

class ModCodeCommandsTest : public MainWindowTest {
protected:
    // The base SetUp installs the recording services, and these lines replace them with the host.
    // The loader and the global host are set before the mod is made and named, so opening the
    // window goes through the real host.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetMainWindowServices(&hostServices);
        SetModCodeLoader(&host);
        g_ModCodeHost = &host;
        modPath = makeMod(kSampleModName);
        setStartupMod(modPath);
    }
    // The base TearDown runs first, destroying the window and removing the services; then the
    // loader and host pointer are cleared, and any code still loaded is unloaded.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        SetModCodeLoader(nullptr);
        g_ModCodeHost = nullptr;
        host.Unload();
    }

    CTolvaEditorDlg& openWithCommands()
    {
        return open();
    }
    bool enabled(int id) const { return window->Action(id) && window->Action(id)->isEnabled(); }
    std::string question() const
    {
        // The game program and the mod's own library, named in the one question.
        return "This mod contains code libraries (" + gameExe() + ", " + modPath + "/" + kSampleModName +
               ".so) that run as part of the editor. Load them?";
    }
    std::string gameExe() const { return gameFolder() + "/Merrowin.exe"; }

    ModCodeHost host;
    HostServices hostServices{host};
    std::string modPath;
};

} // namespace

TEST_F(ModCodeCommandsTest, YesLoadsTheCodeThenTheDataMenuUnloadsAndReloadsIt)
{
    ScriptedUi ui;
    ui.answerMessage(Answer::Yes, QString::fromStdString(question()));
    openWithCommands();
    // The one code question is the only prompt asked while opening.
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_EQ(ui.prompts()[0].text.toStdString(), question());
    EXPECT_TRUE(host.codeLoaded());
    EXPECT_TRUE(tolva::loader::isLoaded(gameExe()));
    EXPECT_TRUE(enabled(ID_DATA_UNLOAD_MOD_CODE));
    EXPECT_FALSE(enabled(ID_DATA_LOAD_MOD_CODE));

    {
        tolva::console::Capture console;
        window->OnCommand(ID_DATA_UNLOAD_MOD_CODE);
        // Unloading prints the library's TE_Free() call on the console.
        EXPECT_TRUE(console.contains("TE_Free()"));
    }
    EXPECT_FALSE(host.codeLoaded());
    EXPECT_FALSE(tolva::loader::isLoaded(gameExe()));
    EXPECT_FALSE(enabled(ID_DATA_UNLOAD_MOD_CODE));
    EXPECT_TRUE(enabled(ID_DATA_LOAD_MOD_CODE));

    // The command is the consent: no second question.
    tolva::console::Capture console;
    window->OnCommand(ID_DATA_LOAD_MOD_CODE);
    EXPECT_TRUE(console.contains("Successfully loaded this mod's code into memory!\n"));
    EXPECT_EQ(ui.prompts().size(), 1u);
    EXPECT_TRUE(host.codeLoaded());
    EXPECT_TRUE(enabled(ID_DATA_UNLOAD_MOD_CODE));
    EXPECT_FALSE(enabled(ID_DATA_LOAD_MOD_CODE));
}

TEST_F(ModCodeCommandsTest, NoOpensTheModWithoutCode)
{
    ScriptedUi ui;
    ui.answerMessage(Answer::No, QString::fromStdString(question()));
    openWithCommands();
    EXPECT_TRUE(CTolvaEditorDlg::ModIsOpen());
    EXPECT_EQ(g_OpenMod.config.path, modPath);
    EXPECT_FALSE(host.codeLoaded());
    EXPECT_FALSE(tolva::loader::isLoaded(gameExe()));
    EXPECT_FALSE(enabled(ID_DATA_UNLOAD_MOD_CODE));
    // After No, the mod is open without its code, and Load Mod Code stays available.
    EXPECT_TRUE(enabled(ID_DATA_LOAD_MOD_CODE));
}

TEST_F(ModCodeCommandsTest, FailedLoadKeepsTheItemsAsTheyWere)
{
    ScriptedUi ui;
    ui.answerMessage(Answer::No, QString::fromStdString(question()));
    openWithCommands();
    // Without the game program the load fails with the loader's reason.
    ASSERT_TRUE(tolva::fs::removeFile(gameExe()));
    // The queued answer expects a box with the loader's error text.
    ui.answerMessage(Answer::Ok, "cannot open shared object file");
    // The command of the shown window, whose box comes at once.
    ASSERT_TRUE(windowinput::showWindowOf(window.get()));
    tolva::console::Capture quiet;
    window->OnCommand(ID_DATA_LOAD_MOD_CODE);
    // No queued answer is left over, so the error box was shown.
    EXPECT_EQ(ui.pending(), 0u);
    EXPECT_FALSE(host.codeLoaded());
    EXPECT_FALSE(enabled(ID_DATA_UNLOAD_MOD_CODE));
    EXPECT_TRUE(enabled(ID_DATA_LOAD_MOD_CODE));
}

TEST_F(ModCodeCommandsTest, AModWithoutItsGameProgramOpensWithOneBoxOverTheMainWindow)
{
    ASSERT_TRUE(tolva::fs::removeFile(gameExe()));
    const QString reason = QString::fromStdString(gameExe() + ": No such file or directory");
    const QString caption = "Error - TolvaEditor 2";
    {
        // The start-up mod, opened while the main window is built: the box waits for the
        // window to show, then comes over it.
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, reason);
        openWithCommands();
        EXPECT_TRUE(ui.prompts().empty()) << "the box came before the main window";
        EXPECT_TRUE(CTolvaEditorDlg::ModIsOpen());
        EXPECT_FALSE(host.codeLoaded());
        ASSERT_TRUE(windowinput::showWindowOf(window.get()));
        // Waits up to five seconds for the box to appear once the window is shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.prompts().empty(); }, 5000)) << "no box over the shown window";
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].caption, caption);
        // The box is parented to the main window, not shown on its own.
        EXPECT_EQ(ui.prompts()[0].parent, window.get());
    }
    EXPECT_TRUE(CTolvaEditorDlg::ModIsOpen());
    EXPECT_FALSE(host.codeLoaded());
    EXPECT_TRUE(enabled(ID_DATA_LOAD_MOD_CODE));

    // File > Load of the same mod, picked in the menu.
    QMenuBar* bar = window->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);
    // The first action of the menu bar is the File menu.
    QAction* fileMenu = bar->actions().value(0);
    ASSERT_TRUE(fileMenu && fileMenu->menu());
    windowinput::click(bar, bar->actionGeometry(fileMenu).center());
    QMenu* menu = fileMenu->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 1000));
    QAction* loadItem = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("&Load"))
            loadItem = a;
    ASSERT_TRUE(loadItem);
    ScriptedUi ui;
    // The open-file answer picks mod.qvmod in the same mod folder.
    ui.answerOpenFile(modPath + "/mod.qvmod");
    ui.answerMessage(Answer::Ok, reason);
    {
        tolva::console::Capture quiet;
        windowinput::click(menu, menu->actionGeometry(loadItem).center());
    }
    EXPECT_EQ(ui.pending(), 0u);
    // The second prompt is the same error, again over the main window.
    ASSERT_EQ(ui.prompts().size(), 2u);
    EXPECT_EQ(ui.prompts()[1].caption, caption);
    EXPECT_EQ(ui.prompts()[1].parent, window.get());
    // The mod stays open at its path even though its code could not be loaded.
    EXPECT_EQ(g_OpenMod.config.path, modPath);
    EXPECT_FALSE(host.codeLoaded());
}
