// Edit NPC table from the main window: the editor runs on the open mod, and what it saves
// marks the mod modified and survives a save and reload of the mod file.
#include "tables/NPCTableEditorDlg.h"
#include "tests/app/MainWindowFixture.h"

#include <QLineEdit>
#include <QTest>

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::tables;
using namespace tolva::model;

TEST_F(MainWindowTest, EditNpcTableSavesIntoTheModAndMarksItModified)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    open();
    ASSERT_FALSE(g_OpenMod.config.npcs.empty());
    // Clears the flag the load may have set, so the check after the edit shows the editor's save
    // marked the mod modified.
    window->setModModified(false);
    // The NPC count before editing; the Add NPC click should raise it by exactly one, so with five
    // types the new entry lands at index 5.
    const size_t types = g_OpenMod.config.npcs.size();
    {
        ScriptedUi ui;
        ui.answerDialog([](QDialog& d) {
            // A reference dynamic_cast throws std::bad_cast if some other dialog was shown, which
            // fails the test.
            auto& editor = dynamic_cast<NPCTableEditorDlg&>(d);
            auto* name = editor.findChild<QLineEdit*>(QStringLiteral("id1138"));
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Renamed"));
            editor.findChild<QPushButton*>(QStringLiteral("id1356"))->click();   // Add NPC
            tolva::console::Capture quiet;
            editor.findChild<QPushButton*>(QStringLiteral("id1059"))->click();
            // Returns the editor's own result, so the scripted exec reports whatever the button
            // click set.
            return editor.result();
        });
        control<QPushButton>(IDC_EDIT_NPC_TABLE)->click();
    }
    EXPECT_TRUE(window->isModModified());
    ASSERT_EQ(g_OpenMod.config.npcs.size(), types + 1);
    // Writes the mod file, and a fresh ModConfigResource reads it back, so the checks below test
    // what is on disk rather than memory.
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    ModConfigResource reloaded;
    ASSERT_TRUE(reloaded.Load(mod, false, false, false));
    ASSERT_EQ(reloaded.npcs.size(), types + 1);
    // Row 1 is the one shown when the editor opens, so the typed name lands there.
    EXPECT_STREQ(reloaded.npcs[1].name, "Renamed");
    EXPECT_STREQ(reloaded.npcs[types].name, "New NPC");
    // Clears the flag left set by the edit before the fixture tears down.
    window->setModModified(false);
}

TEST_F(MainWindowTest, EditNpcTableReopensTheSameEditorAfreshOnTheMod)
{
    const std::string mod = makeMod();
    setStartupMod(mod);
    open();
    // Needs more than two types so that row 1 exists beside others.
    ASSERT_GT(g_OpenMod.config.npcs.size(), 2u);
    const QString shownName = QString::fromLatin1(g_OpenMod.config.npcs[1].name);
    NPCTableEditorDlg* first = nullptr;
    {
        // Edits left unsaved, and another type shown, when the editor goes away.
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            first = &dynamic_cast<NPCTableEditorDlg&>(d);
            auto* name = first->findChild<QLineEdit*>(QStringLiteral("id1138"));
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Unsaved"));
            first->findChild<QPushButton*>(QStringLiteral("id1356"))->click();   // Add NPC
            // Rejecting leaves the rename and the added NPC unsaved, which the check below relies
            // on.
            return int(QDialog::Rejected);
        });
        control<QPushButton>(IDC_EDIT_NPC_TABLE)->click();
    }
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isUnsaved());
    ScriptedUi ui;
    ui.answerDialog([&](QDialog& d) {
        auto& editor = dynamic_cast<NPCTableEditorDlg&>(d);
        // Pointer equality proves the editor object is reused, while the checks below show its
        // state reset from the mod.
        EXPECT_EQ(&editor, first);   // the same controls, not made anew
        EXPECT_FALSE(editor.isUnsaved());
        EXPECT_EQ(editor.records().size(), g_OpenMod.config.npcs.size());
        EXPECT_EQ(editor.displayedIndex(), 1);
        EXPECT_EQ(editor.copyIndex(), -1);
        EXPECT_EQ(editor.findChild<QLineEdit*>(QStringLiteral("id1138"))->text(), shownName);
        EXPECT_EQ(editor.windowTitle(), "NPC Table Editor - Entity 1");
        return int(QDialog::Rejected);
    });
    control<QPushButton>(IDC_EDIT_NPC_TABLE)->click();
    // Only the reopened editor was recorded; the discarded edits raised no extra prompt.
    EXPECT_EQ(ui.prompts().size(), 1u);
}
