// The entity flag box: the value as text and as check boxes, both ways, the exclusive
// pair and the option labels from the NPC types of the open mod.
#include "mapedit/EntityFlagDetailDlg.h"
#include "mapedit/TolvaMapEditDlg.h"
#include "mapedit/TolvaMapInfoDlg.h"
#include "model/EditorMod.h"
#include "model/MapFileFormats.h"
#include "platform/console.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

using namespace tolva::mapedit;
using namespace tolva::model;

namespace {
// Each test runs against the global open mod: its NPC table is swapped for three blank entries,
// and only entry 1 gets labels for its first and third options.
class EntityFlagDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table is kept here so TearDown can put the mod's real NPC list back after each test.
        saved = g_OpenMod.config.npcs;
        g_OpenMod.config.npcs.assign(3, QVMOD_NPC_STRUCT{});
        std::strcpy(g_OpenMod.config.npcs[1].option1, "Faces left");
        std::strcpy(g_OpenMod.config.npcs[1].option3, "Fast");
    }
    void TearDown() override { g_OpenMod.config.npcs = saved; }

    // Opening again in the same test overwrites the shared entity's type. Every dialog from one
    // test points at the same member entity, which outlives the returned dialog.
    std::unique_ptr<EntityFlagDetailDlg> open(uint32_t value, int type)
    {
        entity.type = uint16_t(type);
        auto dlg = std::make_unique<EntityFlagDetailDlg>();
        dlg->m_Value = value;
        dlg->m_pEntity = &entity;
        dlg->show();
        return dlg;
    }

    std::vector<QVMOD_NPC_STRUCT> saved;
    MapEntity entity;
};

TEST_F(EntityFlagDialogTest, OpensWithFiveDigitsAndTicksTheBoxesOfTheValue)
{
    // 0x4821 is 0x4000 + 0x800 + 0x20 + 0x1. It is shown zero-padded to five hex digits, and only
    // boxes whose bit is among these are ticked.
    auto dlg = open(0x4821, 0);
    EXPECT_EQ(dlg->valueEdit()->text(), "04821");
    for (const auto& fb : tolva::mapedit::kFlagBoxes) {
        SCOPED_TRACE(fb.label);
        EXPECT_EQ(dlg->box(fb.id)->isChecked(), (0x4821u & fb.bit) != 0);
    }
}

TEST_F(EntityFlagDialogTest, EachBoxAloneGivesTheBitItsLabelNames)
{
    for (const auto& fb : tolva::mapedit::kFlagBoxes) {
        SCOPED_TRACE(fb.label);
        // A fresh dialog per box, so each click starts from 0 and the value equals that box's bit
        // alone.
        auto dlg = open(0, 0);
        dlg->box(fb.id)->click();
        EXPECT_EQ(dlg->m_Value, fb.bit);
        EXPECT_EQ(dlg->valueEdit()->text(), QString::asprintf("%.7X", fb.bit));
        // The label starts with the bit the box gives.
        EXPECT_TRUE(QString::fromLatin1(fb.label).startsWith(QString::asprintf("0x%06X - ", fb.bit)));
    }
}

TEST_F(EntityFlagDialogTest, BitsWithoutABoxSurviveSaveAndClicks)
{
    // Accepting untouched keeps 0x10001, including 0x10000, which has no box. The button named id1
    // is OK.
    auto dlg = open(0x10001, 0);
    dlg->findChild<QPushButton*>("id1")->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->m_Value, 0x10001u);

    // Traced: 0x8010001, then box 1103 adds 0x2 to give 0x8010003, then box 1102 clears 0x1 to
    // give 0x8010002. The boxless 0x8000000 and 0x10000 stay through the clicks and accept.
    auto again = open(0x8010001, 0);
    again->box(1103)->click();
    again->box(1102)->click();
    EXPECT_EQ(again->m_Value, 0x8010002u);
    EXPECT_EQ(again->valueEdit()->text(), "8010002");
    again->accept();
    EXPECT_EQ(again->m_Value, 0x8010002u);
}

TEST_F(EntityFlagDialogTest, TypingUpdatesTheBoxesAndTextWithoutANumberKeepsTheValue)
{
    auto dlg = open(0, 0);
    // Cases run in order on one dialog, so text that is not a number ("zz", the empty text) leaves
    // the previous case's 0x840. Too long a text gives 0x1fffffff, and a 0x prefix is read as
    // 0x20.
    const struct { const char* typed; uint32_t value; } cases[] = {
        {"840", 0x840}, {"zz", 0x840}, {"", 0x840}, {"1ffffffff", 0x1fffffff}, {"200000", 0x200000}, {"0x20", 0x20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dlg->valueEdit()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg->m_Value, c.value);
        // Box 1113 stands for 0x800 and box 1199 for 0x200000.
        EXPECT_EQ(dlg->box(1113)->isChecked(), (c.value & 0x800) != 0);
        EXPECT_EQ(dlg->box(1199)->isChecked(), (c.value & 0x200000) != 0);
    }
    // "q" is not a number, so accepting keeps the last good value 0x20.
    dlg->valueEdit()->setText("q");
    dlg->accept();
    EXPECT_EQ(dlg->m_Value, 0x20u);
}

TEST_F(EntityFlagDialogTest, TypedLettersBecomeUpperCase)
{
    auto dlg = open(0, 0);
    dlg->valueEdit()->clear();
    // Real key presses are used instead of setText, so the upper-casing of typed input is tested.
    // 0xA2F then ticks box 1102 (0x1) among others.
    QTest::keyClicks(dlg->valueEdit(), "a2f");
    EXPECT_EQ(dlg->valueEdit()->text(), "A2F");
    EXPECT_EQ(dlg->m_Value, 0xA2Fu);
    EXPECT_TRUE(dlg->box(1102)->isChecked());
    EXPECT_TRUE(dlg->box(1111)->isChecked());
}

TEST_F(EntityFlagDialogTest, AppearsAndDisappearsExcludeEachOther)
{
    // Box 1113 is 0x800 and box 1116 is 0x4000. Ticking either one unticks the other, so the value
    // holds only the last one ticked.
    auto dlg = open(0, 0);
    dlg->box(1113)->click();
    dlg->box(1116)->click();
    EXPECT_FALSE(dlg->box(1113)->isChecked());
    EXPECT_EQ(dlg->m_Value, 0x4000u);
    dlg->box(1113)->click();
    EXPECT_FALSE(dlg->box(1116)->isChecked());
    EXPECT_EQ(dlg->m_Value, 0x800u);
    // Clearing one leaves the other alone.
    dlg->box(1113)->click();
    EXPECT_EQ(dlg->m_Value, 0u);
}

TEST_F(EntityFlagDialogTest, OptionLabelsComeFromTheEntitysType)
{
    // Type 1 takes its first and third labels from SetUp and falls back to "Option n" for the
    // empty ones. Type 0 has no labels, and type 900 lies past the three entries, so both show
    // every default.
    const struct { int type; const char* o1; const char* o2; const char* o3; const char* o4; } cases[] = {
        {1, "0x000100 - Faces left", "0x001000 - Option 2", "0x020000 - Fast", "0x040000 - Option 4"},
        {0, "0x000100 - Option 1", "0x001000 - Option 2", "0x020000 - Option 3", "0x040000 - Option 4"},
        {900, "0x000100 - Option 1", "0x001000 - Option 2", "0x020000 - Option 3", "0x040000 - Option 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto dlg = open(0, c.type);
        EXPECT_EQ(dlg->box(1110)->text(), c.o1);
        EXPECT_EQ(dlg->box(1114)->text(), c.o2);
        EXPECT_EQ(dlg->box(1118)->text(), c.o3);
        EXPECT_EQ(dlg->box(1119)->text(), c.o4);
        EXPECT_EQ(dlg->box(1110)->accessibleName(), c.o1);
    }
}

// The caller is the entity panel of a map editor: after boxes were clicked and Cancel, its
// flags field, the entity and the undo history are as they were.
TEST_F(EntityFlagDialogTest, CancelLeavesTheCallersValue)
{
    MapEditFixture fixture;
    FakeMainWindow mainWindow;
    // The table is set again after the fixture and window are built, so labels come from blank
    // entries.
    g_OpenMod.config.npcs.assign(3, QVMOD_NPC_STRUCT{});
    MapEntity e;
    e.x = 1;
    e.y = 1;
    e.flags = 0x10020;   // 0x10000 has no box
    const int index = fixture.addMap("m", "Map", 10, 8, {}, {e});
    TolvaMapEditDlg editor;
    StageRecord r;
    r.FromModMap(g_OpenMod.config.maps[size_t(index)], g_OpenMod.config);
    {
        tolva::console::Capture quiet;
        ASSERT_TRUE(editor.LoadMap(r, index));
    }
    // The entity picked by a click on its cell.
    ASSERT_TRUE(windowinput::showWindowOf(&editor));
    const double zoom = editor.viewport().zoom();
    // The click point comes from the entity's cell (1,1), scaled by the view's zoom: at zoom 2 it
    // is (48,48).
    const QPoint cell(int((16 + 8) * zoom), int((16 + 8) * zoom));
    windowinput::move(editor.view(), cell + QPoint(1, 1));
    windowinput::click(editor.view(), cell);
    ASSERT_EQ(editor.document().selectedEntity(), 0);
    TolvaMapInfoDlg* panel = editor.entityPanel();
    ASSERT_EQ(panel->flagsField()->text(), "10020");
    ScriptedUi ui;
    bool asked = false;
    // The callback stands in for the user while the panel's dialog is open. What it returns
    // becomes the dialog's result, here the result after Cancel.
    ui.answerDialog([&](QDialog& d) {
        auto& dlg = dynamic_cast<EntityFlagDetailDlg&>(d);
        asked = true;
        EXPECT_TRUE(windowinput::showWindowOf(&dlg));
        // Traced from 0x10020: the three clicks add 0x1, 0x2 and 0x100, giving 0x10123 inside the
        // dialog only.
        for (int id : {1102, 1103, 1110}) {
            QCheckBox* b = dlg.box(id);
            windowinput::click(b, QPoint(6, b->height() / 2));
        }
        EXPECT_NE(dlg.m_Value, 0x10020u);   // the box itself follows the clicks
        QPushButton* cancel = dlg.findChild<QPushButton*>("id2");
        windowinput::click(cancel, cancel->rect().center());
        EXPECT_FALSE(dlg.isVisible());
        return dlg.result();
    });
    // The panel button named id1101 opens the flag dialog answered above.
    panel->findChild<QPushButton*>("id1101")->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(panel->flagsField()->text(), "10020");
    EXPECT_EQ(editor.document().map().entities[0].flags, 0x10020u);
    // Cancel must leave the document unmodified and add no undo step.
    EXPECT_FALSE(editor.document().modified());
    EXPECT_FALSE(editor.document().canUndo());
}

// Bits that no box stands for are kept through clicks on boxes and OK (the dialog must not
// lose flags it cannot show), with the mouse on the dialog's window.
TEST_F(EntityFlagDialogTest, BitsWithoutABoxSurviveAClickedBoxAndOk)
{
    // The box is clicked with the mouse on the shown window, not through click(). The value must
    // still gain only the box's bit.
    auto dlg = open(0x8010001, 0);   // 0x8000000 and 0x10000 have no box
    ASSERT_TRUE(windowinput::showWindowOf(dlg.get()));
    QCheckBox* b = dlg->box(1103);
    windowinput::click(b, QPoint(6, b->height() / 2));
    ASSERT_TRUE(b->isChecked());
    QPushButton* ok = dlg->findChild<QPushButton*>("id1");
    windowinput::click(ok, ok->rect().center());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // The test expects box 1103 to add the bit of the second table entry, while 0x8010000 stays
    // set.
    EXPECT_EQ(dlg->m_Value, 0x8010001u | tolva::mapedit::kFlagBoxes[1].bit);
    EXPECT_EQ(dlg->m_Value & 0x8010000u, 0x8010000u);
}
} // namespace
