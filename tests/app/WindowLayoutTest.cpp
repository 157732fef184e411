// Every window and dialog of the editor, opened as a user opens it, at its default size:
// each visible control inside its parent, at least its minimum size, clear of its siblings,
// its text not cut (a drop-down by its longest item, a label of changing values by its widest
// value), the window small enough for a 1280 x 720 screen, with the base game's maps and NPC
// types in the mod. A picture of each goes to <build>/window-shots for a person to look at.
#include "tests/app/MainWindowFixture.h"
#include "tests/support/WindowLayout.h"

#include "app/EditAreaDlg.h"
#include "app/CreateModDlg.h"
#include "app/GameSettingsDlg.h"
#include "app/AboutDlg.h"
#include "app/ModPackerDlg.h"
#include "app/OptionsDlg.h"
#include "app/ReorderMapsDlg.h"
#include "app/ScriptCommands.h"
#include "mapedit/DlgEntPropertyEditor.h"
#include "mapedit/EntityFlagDetailDlg.h"
#include "mapedit/MapTabManager.h"
#include "mapedit/MirrorMapDlg.h"
#include "mapedit/PaletteWindows.h"
#include "mapedit/PictureEditorBase.h"
#include "mapedit/TileSelectDlg.h"
#include "mapedit/TileTypeSelectDlg.h"
#include "mapedit/TilesetEditorDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "model/StageRecord.h"
#include "res/BaseMod.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "script/EventPreviewDialog.h"
#include "script/EventSelectorDialog.h"
#include "script/MapTransferDialog.h"
#include "script/ScriptEditorDlg.h"
#include "tables/DlgBulletEditor.h"
#include "tables/NPCTableEditorDlg.h"
#include "tables/NpcEditorPages.h"
#include "tables/NPCTableCopyFromDlg.h"
#include "tables/NpcExeEditorDlg.h"
#include "tables/WeaponEditorDlg.h"
#include "tables/DlgWeaponEditor.h"
#include "widgets/ErrorWindow.h"
#include "widgets/InputBoxDlg.h"
#include "widgets/ProgressMessageBox.h"
#include "widgets/ResizeDlg.h"
#include "widgets/TextEntryDlg.h"

#include <QApplication>
#include <QTest>

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::tables;
using namespace tolva::script;
using namespace tolva::widgets;
using namespace tolva::res;
using namespace tolva::mapedit;
using namespace tolva::model;
using tolva::mapedit::EditMode;
using tolva::testing::CheckWindowLayout;
using tolva::testing::LayoutExclusion;
using tolva::testing::SmallScreenFaults;

namespace {

// Fixture for the main window, opened on a fresh mod whose map and NPC lists are the base game's;
// MainWindowTest gives each test its own mod and window.
class WindowLayoutTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Order matters: the lists are saved into the mod on disk before setStartupMod and open,
        // since the window reads the mod only as it opens; show() gives the checks a shown window
        // with real geometry.
        const std::string mod = makeMod();
        withTheBaseGamesListsIn(mod);
        setStartupMod(mod);
        open();
        window->show();
    }
    // The lists of a mod made from the whole base game: its 110 maps ("Base stage 95") and
    // its 408 NPC types ("Base Hollow Colossus 17"), the longest texts a user meets there.
    static void withTheBaseGamesListsIn(const std::string& path)
    {
        tolva::console::Capture quiet;
        ModConfigResource mod;
        // An ASSERT here returns only from this helper, so SetUp goes on to open the mod even
        // after a failed load or save; the failure is still recorded for the test.
        ASSERT_TRUE(mod.Load(path, false, false, false));
        const ModConfigResource base = MakeBaseMod(true);
        // Only the two lists are taken from the base game; every other setting stays as makeMod
        // wrote it.
        mod.maps = base.maps;
        mod.npcs = base.npcs;
        ASSERT_TRUE(mod.Save(false));
    }
    // Checks one window as it is shown now.
    void expectLaidOut(QWidget& w, const QString& name, const LayoutExclusion& excluded = {})
    {
        // The window's own faults (the excluded widgets spared) and its fit on a 1280 x 720 screen
        // are joined, so one failure lists every fault of that window, one per indented line.
        const QStringList faults = CheckWindowLayout(w, name, excluded) + SmallScreenFaults(w);
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
    }
    // Runs a main-window command whose dialog comes to the prompt layer, checks the dialog
    // (and whatever the hook shows of it), and closes it with Cancel.
    void expectDialogOfCommand(int command, const QString& name,
                               const std::function<void(QDialog&)>& more = {})
    {
        // Stays false when the command brings no dialog to the prompt layer, which the EXPECT
        // after OnCommand then reports under the dialog's name.
        bool seen = false;
        ScriptedUi ui;
        // The hook runs while the dialog is shown; returning Rejected answers it as Cancel, so the
        // command ends without acting on anything the dialog holds.
        ui.answerDialog([&](QDialog& d) {
            seen = true;
            expectLaidOut(d, name);
            // The extra check runs with the dialog still open, for pages or side windows that
            // exist only while it runs.
            if (more)
                more(d);
            return int(QDialog::Rejected);
        });
        window->OnCommand(command);
        EXPECT_TRUE(seen) << name.toStdString();
    }
};

TEST_F(WindowLayoutTest, TheMainWindowAndItsDialogs)
{
    // The main window is checked first, before any dialog has been opened over it.
    expectLaidOut(*window, "main-window");
    expectDialogOfCommand(ID_HELP_ABOUT, "about");
    expectDialogOfCommand(ID_DATA_OPTIONS, "options");
    expectDialogOfCommand(IDC_MOD_SETTINGS, "mod-settings");
    expectDialogOfCommand(ID_DATA_REORDER_MAPS, "reorder-maps");
    // Edit Area works on the selected area, so the first row is selected before the command.
    window->m_AreaList->setCurrentRow(0);
    expectDialogOfCommand(IDC_EDIT_AREA, "area");
    {
        // Dialogs built directly rather than through a command are checked in their default state
        // and destroyed at the end of their block.
        CCreateModDlg dialog;
        expectLaidOut(dialog, "create-mod");
    }
    {
        ModPackerDlg dialog;
        expectLaidOut(dialog, "mod-packer");
    }
}

TEST_F(WindowLayoutTest, TheSharedDialogs)
{
    {
        TextEntryDlg dialog;
        expectLaidOut(dialog, "text-entry");
    }
    {
        ResizeDlg dialog;
        expectLaidOut(dialog, "resize");
    }
    {
        DlgErrorWindow dialog;
        expectLaidOut(dialog, "error-window");
    }
    {
        ProgressMessageBox box;
        expectLaidOut(box, "progress-box");
    }
    {
        // The input box runs through the prompt layer as a window of its own.
        InputBoxResult result;
        InputBoxOptions options;
        options.message = "Type the new name of the map:";
        ScriptedUi ui;
        // The box is answered with Cancel from inside the prompt layer, so OpenInputBox returns
        // once the check has run.
        ui.answerDialog([this](QDialog& box) {
            expectLaidOut(box, "input-box");
            return int(QDialog::Rejected);
        });
        InputBoxDlg::OpenInputBox(&result, &options, "Cave");
    }
}

TEST_F(WindowLayoutTest, TheScriptEditorWithAndWithoutDetailsAndPreview)
{
    // The script editor is one long-lived window rather than a modal dialog, so Edit Script opens
    // it and it is checked while visible.
    ScriptEditorDlg* editor = MainScriptEditor();
    ASSERT_TRUE(editor);
    window->m_ScriptList->setCurrentRow(0);
    window->OnCommand(IDC_EDIT_SCRIPT);
    ASSERT_TRUE(editor->isVisible());
    expectLaidOut(*editor, "script-editor");
    // Each toggle is called twice in turn, so the four states with and without the preview and the
    // details each come once, in the order of the names below.
    editor->OnToggleTextbox();
    expectLaidOut(*editor, "script-editor-preview");
    editor->OnHideDetails();
    expectLaidOut(*editor, "script-editor-preview-no-details");
    editor->OnToggleTextbox();
    expectLaidOut(*editor, "script-editor-no-details");
    // The second OnHideDetails matches the second OnToggleTextbox, so the editor is left as it was
    // opened.
    editor->OnHideDetails();
}

TEST_F(WindowLayoutTest, TheTableEditors)
{
    expectDialogOfCommand(IDC_EDIT_NPC_TABLE, "npc-editor", [this](QDialog& d) {
        auto& editor = dynamic_cast<NPCTableEditorDlg&>(d);
        // Pages 1 to 3; page 0, shown when the editor opens, was already checked by
        // expectDialogOfCommand.
        for (int page = 1; page < 4; ++page) {
            editor.SelectTab(page);
            // A page's content is taller than the page and scrolls under it.
            expectLaidOut(editor, QStringLiteral("npc-editor-page-%1").arg(page), [](const QWidget& w) {
                auto* page = qobject_cast<const NpcEditorTabBase*>(w.parentWidget());
                return page && page->content() == &w && w.width() <= page->width();
            });
        }
    });
    expectDialogOfCommand(ID_CTX_EDIT_BULLETS, "bullet-editor");
    expectDialogOfCommand(ID_CTX_EDIT_WEAPONS, "weapon-editor");
}

TEST_F(WindowLayoutTest, ThePictureEditorsAndTheMapProperties)
{
    // An ASSERT inside this lambda returns only from the lambda; the command after it then runs
    // with whatever was selected before.
    auto select = [](QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        list->setCurrentItem(items.first());
    };
    // Each picture editor with its palette window beside it.
    auto palette = [this](const char* name) {
        // Gives a hook for expectDialogOfCommand that checks the palette window only when the
        // editor shows it.
        return [this, name](QDialog& d) {
            auto& editor = dynamic_cast<PictureEditorBase&>(d);
            if (editor.m_PalettePanel && editor.m_PalettePanel->isVisible())
                expectLaidOut(*editor.m_PalettePanel, QString::fromLatin1(name));
        };
    };
    // Entries are picked by their exact text in the mod's lists; "0" is the name of a background
    // there.
    select(window->m_TileSetList, "Plaza");
    expectDialogOfCommand(IDC_EDIT_TILESET, "tileset-editor", palette("tileset-editor-palette"));
    select(window->m_SpriteSetList, "Guest");
    expectDialogOfCommand(IDC_EDIT_SPRITESET, "sprite-editor", palette("sprite-editor-palette"));
    select(window->m_BackgroundList, "0");
    expectDialogOfCommand(IDC_EDIT_BACKGROUND, "background-editor", palette("background-editor-palette"));
    window->m_MapList->setCurrentRow(0);
    expectDialogOfCommand(ID_CTX_EDIT_MAP_PROPERTIES, "map-properties");
    {
        TileTypeSelectDlg popup;
        expectLaidOut(popup, "tile-type-select");
    }
    {
        PaletteEditorDlg editor;
        // The editor is given a count of 16 before it is checked.
        editor.m_Count = 16;
        expectLaidOut(editor, "palette-editor");
    }
    {
        PaletteSelectDlg palette(nullptr);
        // Sixteen entries of one colour, with the same count given to SetColours.
        std::vector<tolva::gfx::Color> table(16, tolva::gfx::rgb(10, 20, 30));
        palette.SetColours(table, 16);
        expectLaidOut(palette, "palette-select");
    }
}

TEST_F(WindowLayoutTest, TheSmallTableDialogs)
{
    {
        NpcExeEditorDlg dialog;
        expectLaidOut(dialog, "npc-exe-editor");
    }
    {
        NPCTableCopyFromDlg dialog;
        expectLaidOut(dialog, "npc-copy-from");
    }
    {
        WeaponEditorDlg dialog;
        expectLaidOut(dialog, "npc-weapon-editor");
    }
}

// The map editor in its three modes, its tileset picker, and the dialogs it opens.
class MapWindowLayoutTest : public ::testing::Test {
protected:
    // The same check as the main window's fixture, for windows built here without a main window.
    void expectLaidOut(QWidget& w, const QString& name, const LayoutExclusion& excluded = {})
    {
        const QStringList faults = CheckWindowLayout(w, name, excluded) + SmallScreenFaults(w);
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
    }
    // Members are built before each test body and destroyed after it, mainWindow before fixture.
    MapEditFixture fixture;
    FakeMainWindow mainWindow;
};

TEST_F(MapWindowLayoutTest, TheMapEditorInEachMode)
{
    // The base game's NPC types fill the entity type list.
    g_OpenMod.config.npcs = MakeBaseMod(true).npcs;
    MapEntity entity;
    // One entity of type 1 at (2, 2) on a 40 x 30 map, so the entity mode has a line to show.
    entity.x = 2;
    entity.y = 2;
    entity.type = 1;
    fixture.addMap("Cave", "The Cave", 40, 30, {}, {entity});
    TolvaMapEditDlg editor;
    StageRecord record;
    // The record comes from maps[0], the map addMap just put into the open mod.
    record.FromModMap(g_OpenMod.config.maps[0], g_OpenMod.config);
    {
        tolva::console::Capture quiet;
        ASSERT_TRUE(editor.LoadMap(record, 0));
    }
    // For each mode, its button is set and its command run before the check, so both the button
    // row and the mode's panels are in that mode.
    const struct {
        EditMode mode;
        int command;
        const char* name;
    } modes[] = {{EditMode::Map, tolva::mapedit::IDC_MODE_MAP, "map-editor-edit-map"},
                 {EditMode::Zones, tolva::mapedit::IDC_MODE_ZONES, "map-editor-edit-zones"},
                 {EditMode::Entities, tolva::mapedit::IDC_MODE_ENTITIES, "map-editor-edit-entities"}};
    for (const auto& m : modes) {
        // Adds the mode's name to every failure reported in this pass of the loop.
        SCOPED_TRACE(m.name);
        editor.setModeButton(m.mode);
        editor.OnCommand(m.command);
        expectLaidOut(editor, m.name);
        // The tileset picker is checked only in map mode, and only when the editor has one.
        if (m.mode == EditMode::Map && editor.tilesetPicker())
            expectLaidOut(*editor.tilesetPicker(), "map-editor-tileset-picker");
    }
}

TEST_F(MapWindowLayoutTest, TheMapTabWindow)
{
    fixture.addMap("Cave", "The Cave", 20, 15);
    MapTabManager tabs;
    {
        tolva::console::Capture quiet;
        // The tab window is checked only after OpenMap has loaded the map, so a tab is shown.
        ASSERT_TRUE(tabs.OpenMap(0));
    }
    expectLaidOut(tabs, "map-tab-window");
}

TEST_F(MapWindowLayoutTest, TheEntityAndMapDialogs)
{
    {
        MapEntity entity;
        entity.type = 1;
        EntityFlagDetailDlg dialog;
        dialog.m_pEntity = &entity;
        // The flag value 0x5 has bits 0 and 2 set, so the dialog is checked with some of its flags
        // on.
        dialog.m_Value = 0x5;
        expectLaidOut(dialog, "entity-flags");
    }
    {
        DlgEntPropertyEditor dialog;
        // Two properties, so the list is checked with rows in it.
        dialog.AddProperty("speed", "3");
        dialog.AddProperty("colour", "red");
        expectLaidOut(dialog, "entity-properties");
    }
    {
        MirrorMapDlg dialog;
        expectLaidOut(dialog, "mirror-map");
    }
    // The map transfer dialog below refers to map index 0, so a map is added before it is built.
    fixture.addMap("Cave", "The Cave", 30, 20);
    {
        MapTransferDialog dialog;
        dialog.m_MapIndex = 0;
        dialog.m_X = 3;
        dialog.m_Y = 4;
        dialog.m_EventNumber = 90;
        // OnInitDialog is called by hand after the fields are set, so the dialog fills its
        // controls from them before the check.
        dialog.OnInitDialog();
        expectLaidOut(dialog, "map-transfer");
    }
    {
        EventSelectorDialog dialog;
        expectLaidOut(dialog, "event-selector");
    }
    {
        EventPreviewDialog dialog;
        expectLaidOut(dialog, "event-preview");
    }
}

} // namespace
