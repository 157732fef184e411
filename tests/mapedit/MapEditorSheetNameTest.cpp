// The map editor's two NPC sprite sheets, read again after the map's properties change: a
// sheet name from the mod that is no plain file name is refused with a message.
#include "mapedit/TolvaMapEditDlg.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
// Picks a name in the properties dialog's two sheet lists and presses OK.
void chooseSheets(ScriptedUi& ui, const QString& first, const QString& second)
{
    ui.answerDialog([first, second](QDialog& d) {
        d.show();
        for (auto [id, name] : {std::pair{1075, first}, std::pair{1076, second}}) {
            auto* list = d.findChild<QComboBox*>(QStringLiteral("id%1").arg(id));
            EXPECT_NE(list, nullptr);
            if (list)
                list->setCurrentIndex(list->findText(name));
        }
        d.findChild<QPushButton*>(QStringLiteral("id1"))->click();
        return d.result();
    });
}
} // namespace

TEST(MapEditorSheetNames, AnUnsafeSheetNameIsRefusedWithAMessage)
{
    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    const int index = fixture.addMap("m1", "A map", 6, 5);
    // The name would reach Npc/NpcOne.png by way of a folder of its own.
    ASSERT_TRUE(fs::makeDirectories(fixture.modPath + "/Npc/Npcx"));
    mainWindow.spritesets = {"One", "Two", "x/../NpcOne"};
    auto editor = std::make_unique<TolvaMapEditDlg>();
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
    {
        console::Capture quiet;
        ASSERT_TRUE(editor->LoadMap(r, index));
    }
    ASSERT_FALSE(editor->document().map().spritesheet1.IsNull());

    console::Capture console;
    {
        ScriptedUi ui;
        chooseSheets(ui, QStringLiteral("x/../NpcOne"), QStringLiteral("One"));
        ui.answerMessage(ui::Answer::Ok,
                         QStringLiteral("The sprite sheet name \"x/../NpcOne\" is not a valid file name"));
        editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
        ASSERT_EQ(ui.prompts().size(), 2u);
        EXPECT_EQ(ui.prompts()[1].caption, QStringLiteral("Error"));
    }
    EXPECT_TRUE(editor->document().map().spritesheet1.IsNull());
    EXPECT_FALSE(editor->document().map().spritesheet2.IsNull());   // the other sheet, now "One", loads
    EXPECT_TRUE(console.contains("is not a file name; the sheet stays empty\r\n"));

    // Safe names again: both sheets load, and nothing is asked.
    ScriptedUi ui;
    chooseSheets(ui, QStringLiteral("Two"), QStringLiteral("One"));
    editor->OnCommand(mapedit::ID_MAP_PROPERTIES);
    EXPECT_EQ(ui.prompts().size(), 1u);
    EXPECT_FALSE(editor->document().map().spritesheet1.IsNull());
    EXPECT_FALSE(editor->document().map().spritesheet2.IsNull());
}
