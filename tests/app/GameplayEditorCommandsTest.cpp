// Edit Bullets and Edit Weapons from the main window's Edit Gameplay pop-up.
#include "tables/DlgBulletEditor.h"
#include "tables/DlgWeaponEditor.h"
#include "tests/app/MainWindowFixture.h"

#include <QPushButton>
#include <QTest>

using namespace tolva::app::mainwnd;
using namespace tolva::app;
using namespace tolva::tables;
using namespace tolva::model;

namespace {
// Runs Edit Bullets and Edit Weapons through the Edit Gameplay pop-up on a window opened on a made
// mod.
class GameplayEditorCommandsTest : public MainWindowTest {};

TEST_F(GameplayEditorCommandsTest, EditorsRunFromThePopupAndOnlySaveMarksTheMod)
{
    setStartupMod(makeMod());
    open();
    ASSERT_FALSE(g_OpenMod.config.bullets.empty());
    ASSERT_FALSE(g_OpenMod.config.weapons.empty());
    const size_t bullets = g_OpenMod.config.bullets.size();
    const size_t weapons = g_OpenMod.config.weapons.size();
    struct Case {
        const char* item;
        int addButton, saveButton;
        bool save;
    } cases[] = {{"Edit Bullets", 1314, 1317, false}, {"Edit Bullets", 1314, 1317, true},
                 {"Edit Weapons", 1285, 1283, false}, {"Edit Weapons", 1285, 1283, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.save ? " saved" : " dropped"));
        window->m_Modified = false;
        bool isRightEditor = false;
        ScriptedUi ui;
        // The pop-up's item is picked by its text.
        ui.answerMenu(QString::fromLatin1(c.item));
        ui.answerDialog([&](QDialog& dlg) {
            isRightEditor = c.addButton == 1314 ? dynamic_cast<DlgBulletEditor*>(&dlg) != nullptr
                                                : dynamic_cast<DlgWeaponEditor*>(&dlg) != nullptr;
            // A table editor runs as a window of its own.
            EXPECT_EQ(dlg.parentWidget(), nullptr);
            // A row is added in every run; only the saving runs click the editor's save button.
            dlg.findChild<QPushButton*>(QStringLiteral("id%1").arg(c.addButton))->click();
            if (c.save)
                dlg.findChild<QPushButton*>(QStringLiteral("id%1").arg(c.saveButton))->click();
            // A dropped run answers Rejected, and this test expects it to leave m_Modified false.
            return c.save ? dlg.result() : int(QDialog::Rejected);
        });
        QTest::mouseClick(control<QPushButton>(IDC_EDIT_GAMEPLAY), Qt::LeftButton);
        EXPECT_TRUE(isRightEditor);
        EXPECT_EQ(window->m_Modified, c.save);
    }
    // Only the saving run's row reaches the config, so each table ends one row longer than it
    // started.
    EXPECT_EQ(g_OpenMod.config.bullets.size(), bullets + 1);
    EXPECT_EQ(g_OpenMod.config.weapons.size(), weapons + 1);
}
} // namespace
