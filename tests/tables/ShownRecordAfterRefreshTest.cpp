// After an import or any refresh of a table editor's list, the fields show the record of a
// selected line or no record at all: an edit typed into shown fields always reaches the
// record they show, after SAVE and a save and load of the mod.
#include "tests/tables/NpcEditorTestSupport.h"

#include "model/ModConfigResource.h"
#include "tables/DlgBulletEditor.h"
#include "tables/DlgWeaponEditor.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/NpcTblFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowInput.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva::tables;
using namespace tolva::model;

using tolva::ui::Answer;

namespace {
template <class T = QWidget>
T* find(QWidget& w, int id)
{
    T* c = w.findChild<T*>(QStringLiteral("id%1").arg(id));
    EXPECT_NE(c, nullptr) << "control " << id;
    return c;
}

// Types over an edit's whole text, key by key, as a user would.
void typeOver(QWidget& w, int id, const QString& text)
{
    QLineEdit* edit = find<QLineEdit>(w, id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void clickButton(QWidget& w, int id) { QTest::mouseClick(find<QPushButton>(w, id), Qt::LeftButton); }

int selectedLine(QWidget& w, int listId)
{
    const QList<QListWidgetItem*> items = find<QListWidget>(w, listId)->selectedItems();
    return items.isEmpty() ? -1 : find<QListWidget>(w, listId)->row(items.first());
}

} // namespace

// Click [005], Import NPC.tbl (500 NPCs): [005] is highlighted again and shows its imported
// record; Health and Name typed then go into it, are shown when [005] is clicked again,
// and are in the mod after SAVE and a save and load.
TEST_F(NpcEditorTest, AnEditAfterAnImportReachesTheShownRecord)
{
    g_OpenMod.config.npcs.push_back(sampleNpc(5));
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    std::vector<NpcTblRecord> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back(npctbl::sampleRow(i));
    const std::string table = mod.dir.file("npc.tbl");
    ASSERT_TRUE(writeBytes(table, npctbl::build(npctbl::Form::Pnt4, rows)));
    {
        NPCTableEditorDlg editor;
        ASSERT_TRUE(windowinput::showWindowOf(&editor));
        auto* list = find<QListWidget>(editor, 1354);
        windowinput::clickLine(list, 5);
        {
            ScriptedUi ui;
            ui.answerOpenFile(table);
            ui.answerMessage(Answer::Ok, QStringLiteral("Successfully imported 500 NPCs!"));
            clickButton(editor, 1208);
        }
        EXPECT_EQ(selectedLine(editor, 1354), 5);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("NPC Table Editor - Entity 5"));
        EXPECT_EQ(find<QLineEdit>(editor, 1135)->text(), QString::number(rows[5].life)) << "the imported record";
        typeOver(editor, 1135, QStringLiteral("4242"));
        typeOver(editor, 1138, QStringLiteral("Renamed Five"));
        windowinput::clickLine(list, 4);
        windowinput::clickLine(list, 5);
        EXPECT_EQ(find<QLineEdit>(editor, 1135)->text(), QStringLiteral("4242"));
        EXPECT_EQ(find<QLineEdit>(editor, 1138)->text(), QStringLiteral("Renamed Five"));
        clickButton(editor, 1059);
    }
    saveAndLoadAgain();
    ASSERT_GT(g_OpenMod.config.npcs.size(), 5u);
    EXPECT_EQ(g_OpenMod.config.npcs[5].life, 4242);
    EXPECT_STREQ(g_OpenMod.config.npcs[5].name, "Renamed Five");
}

namespace {
// One table editor with a list: how it opens, its list, its name field, a number field, its
// delete button and how many lines the open mod gives it.
struct ListEditor {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> open;
    int list;
    int nameField;
    int numberField;
    int deleteButton;
    std::function<size_t()> lines;
};

// No line selected: the fields show nothing and take no key.
void expectNoRecordShown(QDialog& editor, const ListEditor& e, const char* after)
{
    EXPECT_EQ(selectedLine(editor, e.list), -1) << after;
    for (int id : {e.nameField, e.numberField}) {
        QLineEdit* field = find<QLineEdit>(editor, id);
        EXPECT_TRUE(field->text().isEmpty()) << after << ": field " << id << " shows " << field->text().toStdString();
        EXPECT_FALSE(field->isEnabled()) << after << ": field " << id;
    }
}
} // namespace

// Refreshes that leave no line selected show no record: every line deleted with the
// button, or the selected line clicked off with Ctrl; a line clicked then shows its record
// and takes edits again.
TEST_F(NpcEditorTest, NoLineSelectedShowsNoRecord)
{
    auto& cfg = g_OpenMod.config;
    for (const char* name : {"Spark", "Flame", "Orb"})
        cfg.bullets.push_back(GameplayModFixture::bullet(name, 0, 0, 16, 16));
    for (const char* name : {"Blaster", "Lobber"})
        cfg.weapons.push_back(GameplayModFixture::weapon(name, 1));
    ASSERT_TRUE(cfg.Save(false));
    const ModConfigResource start = cfg;
    const ListEditor editors[] = {
        {"NPC editor", [] { return std::make_unique<NPCTableEditorDlg>(); }, 1354, 1138, 1135, 1357,
         [] { return g_OpenMod.config.npcs.size(); }},
        {"bullet editor", [] { return std::make_unique<DlgBulletEditor>(); }, 1318, 1297, 1337, 1316,
         [] { return g_OpenMod.config.bullets.size(); }},
        {"weapon editor", [] { return std::make_unique<DlgWeaponEditor>(); }, 1279, 1163, 1286, 1282,
         [] { return g_OpenMod.config.weapons.size(); }},
    };
    for (const ListEditor& e : editors) {
        SCOPED_TRACE(e.name);
        g_OpenMod.config = start;
        std::unique_ptr<QDialog> editor = e.open();
        ASSERT_TRUE(windowinput::showWindowOf(editor.get()));
        auto* list = find<QListWidget>(*editor, e.list);

        windowinput::clickLine(list, 1);
        windowinput::clickLine(list, 1, Qt::LeftButton, Qt::ControlModifier);
        expectNoRecordShown(*editor, e, "Ctrl+click on the selected line");
        windowinput::clickLine(list, 1);
        ASSERT_EQ(selectedLine(*editor, e.list), 1);
        EXPECT_TRUE(find<QLineEdit>(*editor, e.numberField)->isEnabled());
        typeOver(*editor, e.numberField, QStringLiteral("42"));

        for (size_t n = e.lines(); n > 0; --n) {
            windowinput::clickLine(list, 0);
            clickButton(*editor, e.deleteButton);
        }
        ASSERT_EQ(list->count(), 0);
        expectNoRecordShown(*editor, e, "every line deleted");
    }
    g_OpenMod.config = start;
}
