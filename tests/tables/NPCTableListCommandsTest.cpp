// The NPC table editor's list commands: the context menu and its greying, Revert, the
// default string on the clipboard, Copy and Paste, moving, deleting, Add, and the import of
// an NPC table file in each of its forms.
#include "tests/tables/NpcEditorTestSupport.h"

#include "model/DefaultTables.h"
#include "platform/console.h"
#include "tests/support/NpcTblFixture.h"
#include "tests/support/ScriptedUi.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace tolva::tables;
using namespace tolva::model;

using tolva::ui::Answer;

namespace {
// Right-clicks the list entry at row (the editor must be shown) and picks a menu item.
void contextCommand(NPCTableEditorDlg& editor, int row, const QString& item)
{
    // The list carries the object name id1354, and visualItemRect gives a usable rectangle only
    // once the editor has been laid out, which is why the editor must already be shown.
    auto* list = editor.findChild<QListWidget*>(QStringLiteral("id1354"));
    const QPoint local = list->visualItemRect(list->item(row)).center();
    // The scripted answers live only as long as this object, so the menu answer cannot leak into
    // the caller's later prompts.
    ScriptedUi ui;
    ui.answerMenu(item);
    // OnContextMenu takes a global point, so the centre of the row's rectangle is first mapped
    // from viewport to screen coordinates.
    editor.OnContextMenu(list->viewport()->mapToGlobal(local));
}

// Constructing a Shown shows the editor, so item rectangles and a window handle exist; the editor
// is destroyed at the end of the scope.
struct Shown {
    NPCTableEditorDlg editor;
    Shown() { editor.show(); }
};
} // namespace

TEST_F(NpcEditorTest, ContextMenuSelectsTheEntryUnderTheCursorAndPrintsItsLine)
{
    Shown s;
    auto* list = control<QListWidget>(s.editor, 1354);
    const QPoint global = list->viewport()->mapToGlobal(list->visualItemRect(list->item(3)).center());
    tolva::console::Capture console;
    {
        ScriptedUi ui;
        // An empty answer dismisses the menu without picking anything, so only the selection, the
        // title and the console line are left to check.
        ui.answerMenu(QString());
        s.editor.OnContextMenu(global);
    }
    // The right click alone moves the selection to row 3 and the title to entity 3, before any
    // command runs.
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(s.editor.windowTitle(), QStringLiteral("NPC Table Editor - Entity 3"));
    char line[96];
    // The console line carries the global point; with the menu shown and dismissed it ends in got
    // 0, while the second case below, with no menu, ends in got -1.
    std::snprintf(line, sizeof line, "handling context menu @ (%d, %d): got 0!\r\n", global.x(), global.y());
    EXPECT_NE(console.text().find(line), std::string::npos) << console.text();
    // Outside the list: only the line, no menu.
    console.clear();
    // This object queues no answers, so a right click at (-50, -50) off the viewport must reach
    // the console line without raising any prompt.
    ScriptedUi none;
    s.editor.OnContextMenu(list->viewport()->mapToGlobal(QPoint(-50, -50)));
    EXPECT_NE(console.text().find("): got -1!\r\n"), std::string::npos);
}

TEST_F(NpcEditorTest, ARightClickBelowTheLastEntryActsOnTheNearestEntry)
{
    Shown s;
    // The click below goes through the window handle, so the window must be exposed before Qt will
    // deliver it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.editor));
    auto* list = control<QListWidget>(s.editor, 1354);
    // The fixture starts with row 1 shown, so the edit on the next line lands in records[1].
    ASSERT_EQ(list->currentRow(), 1);
    type(s.editor, 1135, "42");   // the shown record is stored before the nearest one is shown
    const QRect last = list->visualItemRect(list->item(4));
    // The point is 20 pixels under the last entry, row 4; the next two asserts prove it is still
    // inside the viewport yet over no item, so the nearest entry must be chosen.
    const QPoint below(last.center().x(), last.bottom() + 20);
    ASSERT_TRUE(list->viewport()->rect().contains(below));
    ASSERT_EQ(list->itemAt(below), nullptr);
    {
        ScriptedUi ui;
        ui.answerMenu(QStringLiteral("Copy"));
        // A real right click on the list, routed by Qt to its context menu.
        QTest::mouseClick(s.editor.windowHandle(), Qt::RightButton, {}, list->viewport()->mapTo(&s.editor, below));
        // Exactly one prompt, the menu, shows that Copy on the nearest entry raised no further
        // question.
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].kind, ScriptedUi::Kind::Menu);
    }
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_EQ(s.editor.windowTitle(), QStringLiteral("NPC Table Editor - Entity 4"));
    EXPECT_EQ(s.editor.displayedIndex(), 4);
    EXPECT_EQ(s.editor.copyIndex(), 4);
    // The value typed while row 1 was shown reached records[1] before row 4 was shown.
    EXPECT_EQ(s.editor.records()[1].life, 42);
}

TEST_F(NpcEditorTest, GreyedMenuItemsDoNothing)
{
    const struct {
        int row;
        const char* item;
    } cases[] = {
        {0, "Move Up"}, {4, "Move Down"}, {0, "Delete NPC"}, {2, "Paste"},   // nothing copied
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Shown s;
        const std::vector<QVMOD_NPC_STRUCT> before = s.editor.records();
        auto* list = control<QListWidget>(s.editor, 1354);
        ScriptedUi ui;
        // The script picks the item even though it is greyed; a single prompt then proves no
        // confirmation followed.
        ui.answerMenu(QString::fromLatin1(c.item));   // picked all the same: no question follows
        s.editor.OnContextMenu(list->viewport()->mapToGlobal(list->visualItemRect(list->item(c.row)).center()));
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_TRUE(ui.prompts()[0].greyed.contains(QString::fromLatin1(c.item))) << "the item is greyed";
        // The records are unchanged and the editor is not marked unsaved, so the greyed pick had
        // no effect at all.
        EXPECT_EQ(s.editor.records(), before);
        EXPECT_FALSE(s.editor.isUnsaved());
    }
    // In the middle of the list, with a record copied, nothing is greyed.
    Shown s;
    auto* list = control<QListWidget>(s.editor, 1354);
    // Copying row 1 enables Paste, and row 2 is neither first nor last, so every item should be
    // enabled.
    contextCommand(s.editor, 1, QStringLiteral("Copy"));
    ScriptedUi ui;
    ui.answerMenu(QString());
    s.editor.OnContextMenu(list->viewport()->mapToGlobal(list->visualItemRect(list->item(2)).center()));
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_TRUE(ui.prompts()[0].greyed.isEmpty()) << ui.prompts()[0].greyed.join(", ").toStdString();
}

TEST_F(NpcEditorTest, RevertToDefaultAsksThenTakesTheBuiltInType)
{
    Shown s;
    {
        ScriptedUi ui;
        ui.answerMenu(QStringLiteral("Revert to Default"));
        // Answering No to this question, captioned CONFIRM, must leave the record's name as Type
        // 2.
        ui.answerMessage(Answer::No, QStringLiteral("Are you sure you want to reset all NPC data for NPC \"Type 2\"?"));
        auto* list = control<QListWidget>(s.editor, 1354);
        s.editor.OnContextMenu(list->viewport()->mapToGlobal(list->visualItemRect(list->item(2)).center()));
        EXPECT_EQ(ui.prompts().back().caption, QStringLiteral("CONFIRM"));
    }
    EXPECT_STREQ(s.editor.records()[2].name, "Type 2");
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Yes);
        // Called directly, without the menu, with Yes queued: the record becomes the built-in type
        // 2 and its list line is rebuilt with FormatListEntry.
        s.editor.OnRevertToDefault();
    }
    EXPECT_EQ(s.editor.records()[2], *GetDefaultNpc(2));
    EXPECT_EQ(control<QListWidget>(s.editor, 1354)->item(2)->text(),
              NPCTableEditorDlg::FormatListEntry(2, GetDefaultNpc(2)->name));
    EXPECT_TRUE(s.editor.isUnsaved());
    // Past the built-in types: no question, nothing changes.
    for (int i = 5; i < 410; ++i)
        g_OpenMod.config.npcs.push_back(sampleNpc(i));
    Shown big;
    selectNpc(big.editor, 409);
    ScriptedUi ui;
    // No answers are queued here, so reverting record 409 must raise no prompt and leave its name
    // alone.
    big.editor.OnRevertToDefault();
    EXPECT_STREQ(big.editor.records()[409].name, "Type 409");
}

TEST_F(NpcEditorTest, DefaultStringIsTheRecordAsOneInitialiserLine)
{
    QVMOD_NPC_STRUCT& r = g_OpenMod.config.npcs[3];
    // The expected string shows how each field prints: dirtyNodes padded to eight hex digits as
    // 0x01FFFFFF, transmitNodes wider than 32 bits printed in full as 0x123456789.
    r.dirtyNodes = 0x1FFFFFFull;
    r.transmitNodes = 0x123456789ull;
    r.flags = 0xA0u;
    r.experience = -2;
    r.hitBoxLeft = 1; r.hitBoxRight = 2; r.hitBoxTop = 3; r.hitBoxBottom = 4;
    r.displayBoxLeft = 5; r.displayBoxRight = 6; r.displayBoxTop = 7; r.displayBoxBottom = 8;
    r.spriteLeft = -1; r.spriteTop = 2; r.spriteRight = 30; r.spriteBottom = 40;
    r.testingSheet = 1;
    r.useNewCollision = true;
    SET_TEXT(r, option1, "o1");
    SET_TEXT(r, option2, "o2");
    SET_TEXT(r, option3, "o3");
    // option4 is set to prove it is left out: the expected line goes from \"o3\" straight to
    // \"s3\".
    SET_TEXT(r, option4, "not shown");
    SET_TEXT(r, shortName2, "t");
    // Showing the type stores the Flags page back: bit 0x4000 follows useNewCollision.
    Shown s;
    // Seeding the clipboard with other text proves the command replaced it.
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    contextCommand(s.editor, 3, QStringLiteral("Get Default String"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              std::string("/* #003 */{\"Type 3\", 0x01FFFFFF, 0x123456789, 0x000040A0, 13, 21, 19, 20, 3, -2, 5, "
                             "{1, 2, 3, 4 }, {5, 6, 7, 8 }, {-1, 2, 30, 40 }, 1, true, false, \"Cat 3\", \"o1\", "
                             "\"o2\", \"o3\", \"s3\", \"t\", {NULL, 0, 0 }}, "));
    // Storing the Flags page changed flags to 0x40A0, yet the editor is still not marked unsaved.
    EXPECT_FALSE(s.editor.isUnsaved());
}

TEST_F(NpcEditorTest, CopyAndPasteGiveTheTargetItsOwnActsAndProperties)
{
    QVMOD_NPC_ACT_STRUCT act{};
    SET_TEXT(act, name, "Hop");
    act.number = 9;
    // Record 0 gets a single act named Hop with number 9, so the paste has an act list to copy.
    g_OpenMod.config.npcs[0].acts = {act};
    g_OpenMod.config.npcs[0].highestActNumber = 9;
    Shown s;
    contextCommand(s.editor, 0, QStringLiteral("Copy"));
    EXPECT_EQ(s.editor.copyIndex(), 0);
    // Pasting the copied record onto itself leaves nothing unsaved.
    contextCommand(s.editor, 0, QStringLiteral("Paste"));   // onto itself: unchanged
    EXPECT_FALSE(s.editor.isUnsaved());
    contextCommand(s.editor, 3, QStringLiteral("Paste"));
    // The whole record, name included, now equals record 0, so the line reads \"[003] Type 0\":
    // the number comes from the position and the name from the copy.
    EXPECT_EQ(s.editor.records()[3], s.editor.records()[0]);
    EXPECT_EQ(control<QListWidget>(s.editor, 1354)->item(3)->text(), QStringLiteral("[003] Type 0"));
    // The act list 1387 of the shown record 3 holds two rows for its one act; selecting row 1
    // below makes the edit of 1163 go into acts[0].
    EXPECT_EQ(control<QListWidget>(s.editor, 1387)->count(), 2);
    // Editing the copy leaves the original alone.
    control<QListWidget>(s.editor, 1387)->setCurrentRow(1);
    type(s.editor, 1163, "Skip");
    // Record 3 has its own acts, so renaming its act leaves record 0's Hop untouched.
    EXPECT_STREQ(s.editor.records()[0].acts[0].name, "Hop");
    EXPECT_STREQ(s.editor.records()[3].acts[0].name, "Skip");
    EXPECT_TRUE(s.editor.isUnsaved());
}

TEST_F(NpcEditorTest, MovingSwapsRecordsButEntriesKeepTheirNumbersUntilRefresh)
{
    Shown s;
    // Copying row 4 first lets the test check that the copy index moves with its record.
    contextCommand(s.editor, 4, QStringLiteral("Copy"));
    contextCommand(s.editor, 4, QStringLiteral("Move Up"));
    auto* list = control<QListWidget>(s.editor, 1354);
    EXPECT_STREQ(s.editor.records()[3].name, "Type 4");
    EXPECT_STREQ(s.editor.records()[4].name, "Type 3");
    // The line texts swap along with the records but keep their old numbers, so row 3 reads
    // \"[004] Type 4\" until the list is refreshed.
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("[004] Type 4"));
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("[003] Type 3"));
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(s.editor.windowTitle(), QStringLiteral("NPC Table Editor - Entity 3"));
    EXPECT_EQ(s.editor.copyIndex(), 3);   // follows its record
    EXPECT_TRUE(s.editor.isUnsaved());
    // Move Down on the first row swaps records 0 and 1 and selects row 1.
    contextCommand(s.editor, 0, QStringLiteral("Move Down"));
    EXPECT_STREQ(s.editor.records()[0].name, "Type 1");
    EXPECT_STREQ(s.editor.records()[1].name, "Type 0");
    EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(NpcEditorTest, MovingDropsUnstoredPageValuesOfTheShownRecord)
{
    Shown s;
    // Checking box 1117 on page 1 changes only the page, not the record, until the page is stored.
    control<QCheckBox>(*s.editor.page(1), 1117)->setChecked(true);
    type(s.editor, 1135, "77");   // main controls go straight into the record
    // The shown record, Type 1, moves from index 1 to 2; the unstored box is dropped, while the
    // life typed into the main control went into the record at once.
    s.editor.OnMoveNpcDown();
    EXPECT_FALSE(s.editor.records()[2].flags & NPC_FLAG_SHOWS_DAMAGE);
    EXPECT_EQ(s.editor.records()[2].life, 77);
}

TEST_F(NpcEditorTest, DeletingFromTheMenuAsksAndShowsTheRecordInItsPlace)
{
    Shown s;
    // The copied record is the one deleted, so the copy index must be cleared to -1.
    contextCommand(s.editor, 2, QStringLiteral("Copy"));
    {
        ScriptedUi ui;
        ui.answerMenu(QStringLiteral("Delete NPC"));
        ui.answerMessage(Answer::Yes, QStringLiteral("Are you sure you want to delete NPC \"Type 2\"?"));
        auto* list = control<QListWidget>(s.editor, 1354);
        s.editor.OnContextMenu(list->viewport()->mapToGlobal(list->visualItemRect(list->item(2)).center()));
    }
    // Five records become four and Type 3 moves into index 2; unlike a move, the delete renumbers
    // its line to \"[002] Type 3\".
    ASSERT_EQ(s.editor.records().size(), 4u);
    EXPECT_STREQ(s.editor.records()[2].name, "Type 3");
    EXPECT_EQ(s.editor.copyIndex(), -1);
    auto* list = control<QListWidget>(s.editor, 1354);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("[002] Type 3"));
    // The line of the record that took the deleted one's place is selected and shown, and
    // an edit goes into that record.
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->row(list->selectedItems().first()), 2);
    EXPECT_EQ(s.editor.windowTitle(), QStringLiteral("NPC Table Editor - Entity 2"));
    EXPECT_EQ(control<QLineEdit>(s.editor, 1138)->text(), QStringLiteral("Type 3"));
    // The edit lands in records[2], the record that now holds the deleted one's place.
    type(s.editor, 1135, "5");
    EXPECT_EQ(s.editor.records()[2].life, 5);
}

TEST_F(NpcEditorTest, DeleteButtonNeedsASelectionAndSelectsTheLastAfterwards)
{
    Shown s;
    contextCommand(s.editor, 1, QStringLiteral("Copy"));
    // With row 0 selected, button 1357 deletes it without a question, whereas the menu greys
    // Delete NPC on row 0.
    selectNpc(s.editor, 0);
    click(s.editor, 1357);   // the first type can go by the button, without a question
    ASSERT_EQ(s.editor.records().size(), 4u);
    EXPECT_STREQ(s.editor.records()[0].name, "Type 1");
    // After a delete by button the last row, 3 of 4, is current.
    EXPECT_EQ(control<QListWidget>(s.editor, 1354)->currentRow(), 3);
    EXPECT_EQ(s.editor.copyIndex(), 1);   // stays: now names what holds that position
    control<QListWidget>(s.editor, 1354)->clearSelection();
    ScriptedUi ui;
    // With no selection the button raises an Error box instead of deleting, and the record count
    // stays at four.
    ui.answerMessage(Answer::Ok, QStringLiteral("Select an NPC first."));
    click(s.editor, 1357);
    EXPECT_EQ(ui.prompts().back().caption, QStringLiteral("Error"));
    EXPECT_EQ(s.editor.records().size(), 4u);
}

TEST_F(NpcEditorTest, AddNpcAppendsAnEmptyNewNpcAndShowsIt)
{
    Shown s;
    click(s.editor, 1356);
    ASSERT_EQ(s.editor.records().size(), 6u);
    // The new record is value-initialised with only its name set, and it is appended as entity 5.
    QVMOD_NPC_STRUCT expected{};
    std::strcpy(expected.name, "New NPC");
    EXPECT_EQ(s.editor.records()[5], expected);
    EXPECT_EQ(s.editor.windowTitle(), QStringLiteral("NPC Table Editor - Entity 5"));
    EXPECT_EQ(control<QListWidget>(s.editor, 1354)->item(5)->text(), QStringLiteral("[005] New NPC"));
}

TEST_F(NpcEditorTest, AnEmptyListSavesAnEmptyTable)
{
    Shown s;
    // Deleting row 0 five times empties the five-record list.
    for (int i = 0; i < 5; ++i) {
        selectNpc(s.editor, 0);
        click(s.editor, 1357);
    }
    EXPECT_TRUE(s.editor.records().empty());
    // With no records, Move Up and Paste are called directly with nothing selected and nothing
    // copied.
    s.editor.OnMoveNpcUp();
    s.editor.OnPasteNpc();
    // After clicking 1358 and 1059 the global table is empty, so the empty list reaches the
    // configuration.
    click(s.editor, 1358);
    click(s.editor, 1059);
    EXPECT_TRUE(g_OpenMod.config.npcs.empty());
}

// ---- Import ----

TEST_F(NpcEditorTest, ImportReadsEachTableForm)
{
    // hasDirty and hasTransmit say whether the form has the node columns; the test only checks
    // them for rows past 407.
    const struct {
        npctbl::Form form;
        const char* what;
        bool hasDirty, hasTransmit;
    } forms[] = {
        {npctbl::Form::Headerless, "headerless", false, false},
        {npctbl::Form::Pnt2, "PNT2", false, false},
        {npctbl::Form::Pnt3, "PNT3", true, false},
        {npctbl::Form::Pnt4, "PNT4", true, true},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        // 410 rows: more than the 5 types, and past the last built-in type.
        std::vector<NpcTblRecord> rows;
        for (int i = 0; i < 410; ++i)
            rows.push_back(npctbl::sampleRow(i));
        // Each form gets its own file in the mod directory, so the cases do not overwrite one
        // another.
        const std::string path = mod.dir.file(std::string(f.what) + ".tbl");
        ASSERT_TRUE(writeBytes(path, npctbl::build(f.form, rows)));
        Shown s;
        {
            ScriptedUi ui;
            // The file chooser is answered with the path, then the success box; its text carries
            // the row count, 410.
            ui.answerOpenFile(path);
            ui.answerMessage(Answer::Ok, QStringLiteral("Successfully imported 410 NPCs!"));
            click(s.editor, 1208);
            EXPECT_EQ(ui.prompts().back().caption, QStringLiteral("Success!"));
        }
        // After the import g_CurrentNpcNameTable is null.
        EXPECT_EQ(g_CurrentNpcNameTable, nullptr);
        const auto& records = s.editor.records();
        ASSERT_EQ(records.size(), 410u);
        // The first five records keep their names and categories; rows beyond them are named
        // \"Unnamed\" with their index, such as \"Unnamed 5\".
        EXPECT_STREQ(records[1].name, "Type 1");   // names and texts stay
        EXPECT_STREQ(records[1].category, "Cat 1");
        EXPECT_STREQ(records[5].name, "Unnamed 5");
        EXPECT_STREQ(records[409].name, "Unnamed 409");
        for (int i : {1, 200, 409}) {
            SCOPED_TRACE(i);
            const NpcTblRecord& row = rows[size_t(i)];
            const QVMOD_NPC_STRUCT& r = records[size_t(i)];
            // A headerless table keeps only the low 16 bits of flags, so a row flag of 0x12345
            // imports as 0x2345; the other forms keep all 32 bits.
            const uint32_t flagMask = f.form == npctbl::Form::Headerless ? 0xFFFFu : 0xFFFFFFFFu;
            EXPECT_EQ(r.flags, row.flags & flagMask);
            EXPECT_EQ(r.life, row.life);
            EXPECT_EQ(r.surface, row.surface);
            EXPECT_EQ(r.hurtSound, row.hurtSound);
            EXPECT_EQ(r.deathSound, row.deathSound);
            // deathGraphic comes from the row's size and attack from its damage.
            EXPECT_EQ(r.deathGraphic, row.size);
            EXPECT_EQ(r.experience, row.experience);
            EXPECT_EQ(r.attack, row.damage);
            // The file's front, top, back, bottom go to left, top, right, bottom.
            EXPECT_EQ(r.hitBoxLeft, row.hitBox.front);
            EXPECT_EQ(r.hitBoxTop, row.hitBox.top);
            EXPECT_EQ(r.hitBoxRight, row.hitBox.back);
            EXPECT_EQ(r.hitBoxBottom, row.hitBox.bottom);
            EXPECT_EQ(r.displayBoxLeft, row.viewBox.front);
            EXPECT_EQ(r.displayBoxTop, row.viewBox.top);
            EXPECT_EQ(r.displayBoxRight, row.viewBox.back);
            EXPECT_EQ(r.displayBoxBottom, row.viewBox.bottom);
            // Up to index 407 both node masks come from the built-in type, whatever the file
            // holds; 408 and 409 take the file's column when the form has one and 0 when it does
            // not.
            if (i <= 407) {
                EXPECT_EQ(r.dirtyNodes, GetDefaultNpc(i)->dirtyNodes);
                EXPECT_EQ(r.transmitNodes, GetDefaultNpc(i)->transmitNodes);
            } else {
                EXPECT_EQ(r.dirtyNodes, f.hasDirty ? row.dirtyNodes : 0u);
                EXPECT_EQ(r.transmitNodes, f.hasTransmit ? row.transmitNodes : 0u);
            }
        }
        // The line shown before is selected again, with its imported record.
        auto* list = control<QListWidget>(s.editor, 1354);
        ASSERT_EQ(list->selectedItems().size(), 1);
        // Row 1, shown before the import, is selected again and its life control shows the
        // imported value.
        EXPECT_EQ(list->row(list->selectedItems().first()), 1);
        EXPECT_EQ(control<QLineEdit>(s.editor, 1135)->text(), QString::number(rows[1].life));
        EXPECT_TRUE(s.editor.isUnsaved());
    }
}

TEST_F(NpcEditorTest, ImportOfOneRowSaysNpcWithoutS)
{
    const std::string path = mod.dir.file("npc.tbl");
    // A PNT4 file with a single row, built from sampleRow(0).
    ASSERT_TRUE(writeBytes(path, npctbl::build(npctbl::Form::Pnt4, {npctbl::sampleRow(0)})));
    Shown s;
    ScriptedUi ui;
    ui.answerOpenFile(path);
    // With one row the message uses the singular \"NPC\".
    ui.answerMessage(Answer::Ok, QStringLiteral("Successfully imported 1 NPC!"));
    click(s.editor, 1208);
    EXPECT_EQ(s.editor.records()[0].life, npctbl::sampleRow(0).life);
    // Only record 0 is replaced; record 1 keeps its life of 11.
    EXPECT_EQ(s.editor.records()[1].life, 11);
}

TEST_F(NpcEditorTest, ImportOfMoreThanTheTableHoldsKeepsItsRows)
{
    std::vector<NpcTblRecord> rows;
    for (int i = 0; i < 600; ++i)
        rows.push_back(npctbl::sampleRow(i));
    const std::string path = mod.dir.file("big.tbl");
    ASSERT_TRUE(writeBytes(path, npctbl::build(npctbl::Form::Pnt4, rows)));
    Shown s;
    tolva::console::Capture quiet;
    ScriptedUi ui;
    ui.answerOpenFile(path);
    // A 600-row file keeps only 500 rows, and the message reports 500.
    ui.answerMessage(Answer::Ok, QStringLiteral("Successfully imported 500 NPCs!"));
    click(s.editor, 1208);
    ASSERT_EQ(s.editor.records().size(), 500u);
    // The later columns still line up after the skipped rows.
    EXPECT_EQ(s.editor.records()[499].displayBoxBottom, rows[499].viewBox.bottom);
    EXPECT_EQ(s.editor.records()[499].transmitNodes, rows[499].transmitNodes);
}

TEST_F(NpcEditorTest, ABadTableFailsAndLosesNothing)
{
    // Forty copies of sample row 3, written as PNT3, give the source for the broken forms.
    std::vector<NpcTblRecord> rows(40, npctbl::sampleRow(3));
    const std::string full = npctbl::build(npctbl::Form::Pnt3, rows);
    const struct {
        const char* what;
        std::string bytes;
        bool write;
    } cases[] = {
        {"cut in half", full.substr(0, full.size() / 2), true},
        {"header only", full.substr(0, 6), true},
        {"claims more rows", npctbl::build(npctbl::Form::Pnt4, rows, 41), true},
        {"missing", std::string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = mod.dir.file(std::string("bad-") + c.what + ".tbl");
        // The missing case writes nothing, so the chooser returns a path with no file behind it.
        if (c.write) {
            ASSERT_TRUE(writeBytes(path, c.bytes));
        }
        Shown s;
        // An edit is made before the import, so the saved state includes unsaved work that the
        // failure must keep.
        type(s.editor, 1135, "42");
        const std::vector<QVMOD_NPC_STRUCT> before = s.editor.records();
        tolva::console::Capture quiet;
        ScriptedUi ui;
        ui.answerOpenFile(path);
        // The failure box names the path and is captioned FAIL; afterwards the records and the
        // shown index 1 are as before.
        ui.answerMessage(Answer::Ok, QStringLiteral("Failed to load NPC table '%1'!").arg(QString::fromStdString(path)));
        click(s.editor, 1208);
        EXPECT_EQ(ui.prompts().back().caption, QStringLiteral("FAIL"));
        EXPECT_EQ(s.editor.records(), before);
        EXPECT_EQ(s.editor.displayedIndex(), 1);
    }
}

TEST_F(NpcEditorTest, ATableWithoutRowsImportsNothingAndSaysSo)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", std::string()},   // headerless: no row
        {"PNT4 of no rows", npctbl::build(npctbl::Form::Pnt4, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = mod.dir.file(std::string("none-") + c.what + ".tbl");
        ASSERT_TRUE(writeBytes(path, c.bytes));
        Shown s;
        const std::vector<QVMOD_NPC_STRUCT> before = s.editor.records();
        {
            ScriptedUi ui;
            ui.answerOpenFile(path);
            ui.answerMessage(Answer::Ok, QStringLiteral("Successfully imported 0 NPCs!"));
            click(s.editor, 1208);
            // Exactly two prompts: the file chooser and the success box saying 0 NPCs.
            ASSERT_EQ(ui.prompts().size(), 2u);
            EXPECT_EQ(ui.prompts()[1].text, QStringLiteral("Successfully imported 0 NPCs!"));
            EXPECT_EQ(ui.prompts()[1].caption, QStringLiteral("Success!"));
        }
        EXPECT_EQ(s.editor.records(), before);
        EXPECT_EQ(control<QListWidget>(s.editor, 1354)->currentRow(), 1);   // still shown and selected
        // No record changed, so the editor is not marked unsaved.
        EXPECT_FALSE(s.editor.isUnsaved());   // nothing changed: closing asks nothing
    }
}

TEST_F(NpcEditorTest, CancelledImportChangesNothing)
{
    Shown s;
    ScriptedUi ui;
    // nullopt answers the chooser as cancelled, so no message box follows.
    ui.answerOpenFile(std::nullopt);
    click(s.editor, 1208);
    ASSERT_EQ(ui.prompts().size(), 1u);
    // The chooser's text shows the file name it proposes, npc.tbl.
    EXPECT_EQ(ui.prompts()[0].text, QStringLiteral("npc.tbl"));   // the chooser proposes the table's name
    EXPECT_FALSE(s.editor.isUnsaved());
    EXPECT_EQ(s.editor.records().size(), 5u);
}
