// The NPC table editor driven through its controls: opening, field edits, acts, the
// write-back into the mod and the mod file, the close question and the sprite preview.
#include "tests/tables/NpcEditorTestSupport.h"

#include "model/ModConfigResource.h"
#include "platform/console.h"
#include "tables/NpcEditorPages.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QTabWidget>
#include <limits>

using namespace tolva::tables;
using namespace tolva::model;

using tolva::ui::Answer;

// The fixture's mod holds five types. The editor opens on the one at index 1, so its caption ends
// in 1 and the life field shows 11, which is 10 plus the index.
TEST_F(NpcEditorTest, OpensOnTheSecondTypeWithItsCaptionAndFields)
{
    NPCTableEditorDlg editor;
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("NPC Table Editor - Entity 1"));
    auto* list = control<QListWidget>(editor, 1354);
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("[000] Type 0"));
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("[004] Type 4"));
    EXPECT_EQ(control<QLineEdit>(editor, 1138)->text(), QStringLiteral("Type 1"));
    EXPECT_EQ(control<QLineEdit>(editor, 1135)->text(), QStringLiteral("11"));
    EXPECT_EQ(control<QComboBox>(editor, 146)->currentIndex(), 17);
    // The tileset list has 27 labels, and the sound list has 256 entries numbered 0 to 255.
    // Numbers are padded to at least two digits, so entry 0 reads "00" and entry 255 reads "255".
    EXPECT_EQ(control<QComboBox>(editor, 1141)->count(), 27);
    EXPECT_EQ(control<QComboBox>(editor, 1141)->itemText(21), QStringLiteral("21 - NPC Tileset 1"));
    EXPECT_EQ(control<QComboBox>(editor, 146)->count(), 256);
    EXPECT_EQ(control<QComboBox>(editor, 146)->itemText(0), QStringLiteral("00 - <nothing>"));
    EXPECT_TRUE(control<QComboBox>(editor, 146)->itemText(255).startsWith(QStringLiteral("255 - ")));
    EXPECT_EQ(control<QComboBox>(editor, 148)->itemText(3), QStringLiteral("03 - Large Cloud"));
    // The sheets of an NPC surface: the mod's sprite sheets by their short names.
    auto* sheets = control<QComboBox>(editor, 1142);
    ASSERT_EQ(sheets->count(), 2);
    EXPECT_EQ(sheets->itemText(0), QStringLiteral("One"));
    EXPECT_EQ(sheets->itemText(1), QStringLiteral("Two"));
    // The acts list always begins with a "Default" line that is not one of the record's acts. Its
    // name field is locked and its number reads "N/A".
    auto* acts = control<QListWidget>(editor, 1387);
    ASSERT_EQ(acts->count(), 1);
    EXPECT_EQ(acts->item(0)->text(), QStringLiteral("Default"));
    EXPECT_EQ(control<QLineEdit>(editor, 1163)->text(), QStringLiteral("Default Act"));
    EXPECT_FALSE(control<QLineEdit>(editor, 1163)->isEnabled());
    EXPECT_EQ(control<QLineEdit>(editor, 1164)->text(), QStringLiteral("N/A"));
    EXPECT_FALSE(editor.isUnsaved());
}

TEST_F(NpcEditorTest, ASingleTypeOpensWithNothingSelected)
{
    // With only one type, the editor shows none: displayedIndex() is -1 and the fields are empty.
    g_OpenMod.config.npcs.resize(1);
    NPCTableEditorDlg editor;
    EXPECT_EQ(editor.displayedIndex(), -1);
    EXPECT_TRUE(control<QLineEdit>(editor, 1138)->text().isEmpty());
    // Edits without a selection change nothing.
    type(editor, 1135, "99");
    EXPECT_EQ(editor.records()[0].life, 10);
    EXPECT_FALSE(editor.isUnsaved());
}

TEST_F(NpcEditorTest, EveryFieldEditReachesTheModFileWithEveryBitKept)
{
    // In width-and-height mode, boxes 1352 and 1353 hold the sprite's size, not its right and
    // bottom edges.
    g_Options.editRectsAsXYWH = true;
    // Bits without a box and acts with equal numbers must survive the editor.
    QVMOD_NPC_STRUCT& start = g_OpenMod.config.npcs[1];
    // Two of these bits have no check box on the Flags page, yet they must come back unchanged
    // after the write-back.
    start.flags = 0x100000u | 0x2000000u | NPC_FLAG_SOLID;
    start.dirtyNodes = (1ull << 40) | 1ull;
    start.transmitNodes = (1ull << 50) | 2ull;
    start.canBreakTile3F = true;
    // Can-break-tile-3F is set both as a boolean and as a flag bit before the save.
    start.flags |= NPC_FLAG_CAN_BREAK_TILE3F;
    QVMOD_NPC_ACT_STRUCT a{}, b{};
    SET_TEXT(a, name, "Walk");
    // Both acts have number 4, so nothing may tell acts apart by their number.
    a.number = 4;
    a.dirtyNodes = 0x10;
    SET_TEXT(b, name, "Run");
    b.number = 4;
    b.transmitNodes = 0x20;
    start.acts = {a, b};
    NpcDefaultProperty p{};
    SET_TEXT(p, name, "speed");
    SET_TEXT(p, value, "3");
    start.defaultProperties = {p};
    // Saving first puts these bits in the mod file, so the reload below proves they went through
    // the editor and back.
    ASSERT_TRUE(g_OpenMod.config.Save(false));

    NPCTableEditorDlg editor;
    type(editor, 1138, "Bat");
    type(editor, 1135, "65535");     // the most 16 bits hold
    type(editor, 1136, "-7");
    type(editor, 1137, "123456");
    // The ids do not follow the edge order. For the hit box, 1146 is left, 1145 top, 1147 right
    // and 1148 bottom. For the display box, 1150 is left and 1149 top. For the sprite, 1350 and
    // 1351 are x and y, and 1352 and 1353 are width and height.
    const struct { int id; const char* text; } boxes[] = {
        {1146, "1"}, {1145, "2"}, {1147, "3"}, {1148, "4"},
        {1150, "5"}, {1149, "6"}, {1151, "7"}, {1152, "8"},
        {1350, "32"}, {1351, "48"}, {1352, "24"}, {1353, "20"},
    };
    for (const auto& f : boxes)
        type(editor, f.id, QString::fromLatin1(f.text));
    control<QComboBox>(editor, 146)->setCurrentIndex(200);
    control<QComboBox>(editor, 147)->setCurrentIndex(255);
    control<QComboBox>(editor, 148)->setCurrentIndex(2);
    control<QComboBox>(editor, 1142)->setCurrentIndex(1);
    // Flags page: "Shootable" on, "Solid" off.
    NpcEditorTabBase* flags = editor.page(1);
    control<QCheckBox>(*flags, 1107)->setChecked(true);
    control<QCheckBox>(*flags, 1102)->setChecked(false);
    // Page 2's node boxes are numbered 1248 plus the dirty-node bit, and page 3's are 1400 plus
    // the transmit-node bit. These two ticks set dirty bit 27 and transmit bit 35.
    control<QCheckBox>(*editor.page(2), 1248 + 27)->setChecked(true);
    control<QCheckBox>(*editor.page(3), 1400 + 35)->setChecked(true);
    NpcEditorTabBase* info = editor.page(0);
    type(*info, 1360, "Enemies");
    type(*info, 1136, "first");
    type(*info, 1137, "second");
    type(*info, 1140, "third");
    type(*info, 1141, "fourth");
    type(*info, 1138, "12345678");   // cut to 7
    type(*info, 1139, "bb");
    // The second act: rename it and change its masks on the Nodes page.
    control<QListWidget>(editor, 1387)->setCurrentRow(2);
    EXPECT_EQ(control<QLineEdit>(editor, 1163)->text(), QStringLiteral("Run"));
    type(editor, 1163, "Sprint");
    // While an act is shown, the Nodes page edits that act's masks. Bit 3 here gives the act
    // dirtyNodes 0x8, since it started at 0.
    control<QCheckBox>(*editor.page(2), 1248 + 3)->setChecked(true);
    // Going back to Default stores the act's page before the type's masks are shown again.
    control<QListWidget>(editor, 1387)->setCurrentRow(0);
    EXPECT_TRUE(editor.isUnsaved());

    tolva::console::Capture console;
    // Button 1059 writes the records back into the mod and accepts the dialog. It logs one line
    // per type, like "NPC # 0001: ("Bat" === Enemies)", and marks the main window modified.
    click(editor, 1059);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_NE(console.text().find("NPC # 0001: (\"Bat\" === Enemies)\r\n"), std::string::npos) << console.text();
    EXPECT_TRUE(mainWindow.modified);
    ASSERT_TRUE(g_OpenMod.config.Save(false));

    ModConfigResource reloaded;
    ASSERT_TRUE(reloaded.Load(mod.modPath, false, false, false));
    ASSERT_EQ(reloaded.npcs.size(), 5u);
    const QVMOD_NPC_STRUCT& r = reloaded.npcs[1];
    EXPECT_STREQ(r.name, "Bat");
    EXPECT_EQ(r.life, 65535);
    EXPECT_EQ(r.attack, -7);
    EXPECT_EQ(r.experience, 123456);
    EXPECT_EQ(r.hitBoxLeft, 1);
    EXPECT_EQ(r.hitBoxTop, 2);
    EXPECT_EQ(r.hitBoxRight, 3);
    EXPECT_EQ(r.hitBoxBottom, 4);
    EXPECT_EQ(r.displayBoxLeft, 5);
    EXPECT_EQ(r.displayBoxTop, 6);
    EXPECT_EQ(r.displayBoxRight, 7);
    EXPECT_EQ(r.displayBoxBottom, 8);
    // Width and height mode: the size is kept when the position moves.
    EXPECT_EQ(r.spriteLeft, 32);
    EXPECT_EQ(r.spriteTop, 48);
    EXPECT_EQ(r.spriteRight, 56);
    EXPECT_EQ(r.spriteBottom, 68);
    EXPECT_EQ(r.hurtSound, 200);
    EXPECT_EQ(r.deathSound, 255);
    EXPECT_EQ(r.deathGraphic, 2);
    EXPECT_EQ(r.testingSheet, 1);
    // While loaded, the folded bits 12 and 14 live in their booleans.
    EXPECT_EQ(r.flags, 0x100000u | 0x2000000u | NPC_FLAG_SHOOTABLE);
    EXPECT_TRUE(r.canBreakTile3F);
    // The saved bits 40 and 0 survive next to bit 27 from its box. Transmit keeps bits 50 and 1
    // (value 2) and gains bit 35.
    EXPECT_EQ(r.dirtyNodes, (1ull << 40) | (1ull << 27) | 1ull);
    EXPECT_EQ(r.transmitNodes, (1ull << 50) | (1ull << 35) | 2ull);
    EXPECT_STREQ(r.category, "Enemies");
    EXPECT_STREQ(r.option1, "first");
    EXPECT_STREQ(r.option2, "second");
    EXPECT_STREQ(r.option3, "third");
    EXPECT_STREQ(r.option4, "fourth");
    EXPECT_STREQ(r.shortName1, "1234567");
    EXPECT_STREQ(r.shortName2, "bb");
    ASSERT_EQ(r.acts.size(), 2u);
    EXPECT_STREQ(r.acts[0].name, "Walk");
    EXPECT_EQ(r.acts[0].dirtyNodes, 0x10u);
    // The act keeps its repeated number 4 and its transmit mask 0x20, and gains only the bit
    // ticked for it.
    EXPECT_STREQ(r.acts[1].name, "Sprint");
    EXPECT_EQ(r.acts[1].number, 4);
    EXPECT_EQ(r.acts[1].dirtyNodes, 0x8u);
    EXPECT_EQ(r.acts[1].transmitNodes, 0x20u);
    ASSERT_EQ(r.defaultProperties.size(), 1u);
    EXPECT_STREQ(r.defaultProperties[0].name, "speed");
    // The types the user did not touch are as they were.
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(reloaded.npcs[size_t(i)].life, 10 + i);
}

TEST_F(NpcEditorTest, OpeningAndSavingUnchangedKeepsTheModFileByteForByte)
{
    QVMOD_NPC_STRUCT& start = g_OpenMod.config.npcs[2];
    // Every flag bit, both booleans and every node bit are set, so the check catches any bit the
    // editor drops or folds wrongly.
    start.flags = 0xFFFFFFFFu;
    start.useNewCollision = start.canBreakTile3F = true;
    start.dirtyNodes = ~0ull;
    start.transmitNodes = ~0ull;
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    const std::string file = mod.modPath + "/dbg-mod.qvmod";
    const std::string before = readBytes(file);
    ASSERT_FALSE(before.empty());
    {
        NPCTableEditorDlg editor;
        // Each change of type stores the pages into the type left behind. Going through rows 2, 3,
        // 0 and 2 stores type 2 twice, and each store must rebuild every bit.
        for (int row : {2, 3, 0, 2})
            selectNpc(editor, row);
        click(editor, 1059);
    }
    // The file written after OK must match the file written before the editor opened, byte for
    // byte.
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    EXPECT_EQ(readBytes(file), before);
}

TEST_F(NpcEditorTest, ActsAddRemoveAndTheirEdits)
{
    NPCTableEditorDlg editor;
    auto* acts = control<QListWidget>(editor, 1387);
    // "+" (1358) adds "[0000] New Act" after the last act, selects it and unlocks its number
    // field.
    click(editor, 1358);
    ASSERT_EQ(acts->count(), 2);
    EXPECT_EQ(acts->item(1)->text(), QStringLiteral("[0000] New Act"));
    EXPECT_EQ(acts->currentRow(), 1);
    EXPECT_TRUE(control<QLineEdit>(editor, 1164)->isEnabled());
    type(editor, 1164, "-12");
    type(editor, 1163, "Fly");
    // The number is shown in four characters, sign included, so -12 shows as "[-012]".
    EXPECT_EQ(acts->item(1)->text(), QStringLiteral("[-012] Fly"));
    const QVMOD_NPC_STRUCT& r = editor.records()[1];
    ASSERT_EQ(r.acts.size(), 1u);
    EXPECT_EQ(r.acts[0].number, -12);
    // A new act starts with the type's own masks.
    EXPECT_EQ(r.acts[0].dirtyNodes, r.dirtyNodes & 0xFFFFFFFull);
    click(editor, 1358);
    ASSERT_EQ(acts->count(), 3);
    // "-" (1359) removes the selected act, row 2, and selection moves to the act before it, "Fly".
    click(editor, 1359);
    EXPECT_EQ(acts->count(), 2);
    EXPECT_EQ(acts->currentRow(), 1);
    EXPECT_EQ(control<QLineEdit>(editor, 1163)->text(), QStringLiteral("Fly"));
    // Removing the last real act leaves only Default selected, and the record then has no acts.
    click(editor, 1359);
    EXPECT_EQ(acts->count(), 1);
    EXPECT_EQ(control<QLineEdit>(editor, 1163)->text(), QStringLiteral("Default Act"));
    EXPECT_TRUE(editor.records()[1].acts.empty());
    // "-" on Default does nothing.
    click(editor, 1359);
    EXPECT_EQ(acts->count(), 1);
}

TEST_F(NpcEditorTest, EveryKindOfChangeMakesClosingAsk)
{
    const struct {
        const char* what;
        std::function<void(NPCTableEditorDlg&)> change;
    } cases[] = {
        {"name", [](NPCTableEditorDlg& e) { type(e, 1138, "X"); }},
        {"drop list", [](NPCTableEditorDlg& e) { control<QComboBox>(e, 148)->setCurrentIndex(3); }},
        {"add NPC", [](NPCTableEditorDlg& e) { click(e, 1356); }},
        {"delete button", [](NPCTableEditorDlg& e) { click(e, 1357); }},
        {"act +", [](NPCTableEditorDlg& e) { click(e, 1358); }},
        {"check box", [](NPCTableEditorDlg& e) { control<QCheckBox>(*e.page(1), 1104)->toggle(); }},
        {"node box", [](NPCTableEditorDlg& e) { control<QCheckBox>(*e.page(3), 1401)->toggle(); }},
        {"info text", [](NPCTableEditorDlg& e) { type(*e.page(0), 1360, "c"); }},
        {"default properties",
         [](NPCTableEditorDlg& e) {
             // The default-properties button opens a dialog. The dialog is accepted without any
             // change, and the editor still counts as unsaved.
             ScriptedUi ui;
             ui.answerDialog([](QDialog&) { return int(QDialog::Accepted); });
             e.page(0)->findChild<QPushButton*>(QStringLiteral("id1203"))->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NPCTableEditorDlg editor;
        EXPECT_FALSE(editor.isUnsaved());
        c.change(editor);
        EXPECT_TRUE(editor.isUnsaved());
        ScriptedUi ui;
        // Cancel keeps the editor open, and exactly one question must have been asked.
        ui.answerMessage(Answer::Cancel, QStringLiteral("Do you want to save your changes?"));
        editor.reject();
        EXPECT_EQ(ui.prompts().size(), 1u);
    }
}

TEST_F(NpcEditorTest, TheCloseQuestionsAnswers)
{
    const struct {
        Answer answer;
        bool closes;
        bool written;
    } cases[] = {{Answer::Yes, true, true}, {Answer::No, true, false}, {Answer::Cancel, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Yes writes "Renamed" into the mod, so each case starts again from the sample record and
        // an unmodified main window.
        g_OpenMod.config.npcs[1] = sampleNpc(1);
        mainWindow.modified = false;
        NPCTableEditorDlg editor;
        editor.show();
        type(editor, 1138, "Renamed");
        {
            ScriptedUi ui;
            ui.answerMessage(c.answer, QStringLiteral("Do you want to save your changes?"));
            // Escape goes through reject(), which asks the close question.
            QTest::keyClick(&editor, Qt::Key_Escape);
        }
        EXPECT_EQ(editor.isVisible(), !c.closes);
        EXPECT_EQ(std::string(g_OpenMod.config.npcs[1].name), c.written ? "Renamed" : "Type 1");
        EXPECT_EQ(mainWindow.modified, c.written);
    }
    // Unchanged: closing asks nothing.
    NPCTableEditorDlg editor;
    editor.show();
    // No answer is queued, because an unchanged editor must close without asking.
    ScriptedUi ui;
    editor.reject();
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(NpcEditorTest, EnterDoesNotCloseTheEditor)
{
    NPCTableEditorDlg editor;
    editor.show();
    // Return in a line field must not reach the dialog's default button and close the editor.
    QTest::keyClick(control<QLineEdit>(editor, 1135), Qt::Key_Return);
    EXPECT_TRUE(editor.isVisible());
}

TEST_F(NpcEditorTest, ShowingAnotherTypeStoresThePagesIntoTheOneLeft)
{
    NPCTableEditorDlg editor;
    control<QCheckBox>(*editor.page(1), 1117)->setChecked(true);
    type(*editor.page(0), 1139, "zz");
    // Showing type 3 stores the page's Shows-damage tick and short name into type 1, then loads
    // type 3, which has neither.
    selectNpc(editor, 3);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("NPC Table Editor - Entity 3"));
    EXPECT_TRUE(editor.records()[1].flags & NPC_FLAG_SHOWS_DAMAGE);
    EXPECT_STREQ(editor.records()[1].shortName2, "zz");
    EXPECT_FALSE(editor.records()[3].flags & NPC_FLAG_SHOWS_DAMAGE);
    EXPECT_FALSE(control<QCheckBox>(*editor.page(1), 1117)->isChecked());
    // Switching pages keeps what was ticked.
    auto* tabs = control<QTabWidget>(editor, 1244);
    // Box 1250 is dirty bit 2. Switching tabs alone must store it into the shown type, with no
    // change of type.
    control<QCheckBox>(*editor.page(2), 1250)->setChecked(true);
    tabs->setCurrentIndex(2);
    tabs->setCurrentIndex(3);
    EXPECT_TRUE(editor.records()[3].dirtyNodes & (1ull << 2));
}

TEST_F(NpcEditorTest, ChangingTheTilesetRefillsTheTestingSheets)
{
    NPCTableEditorDlg editor;
    auto* sheets = control<QComboBox>(editor, 1142);
    tolva::console::Capture console;
    // Tileset 2 sets the record's surface to 2 and refills the sheet list with its one file. That
    // file, PrtCave.png, loads from the mod's Stage folder and gives the preview a picture.
    control<QComboBox>(editor, 1141)->setCurrentIndex(2);
    EXPECT_EQ(editor.records()[1].surface, 2);
    ASSERT_EQ(sheets->count(), 1);
    EXPECT_EQ(sheets->itemText(0), QStringLiteral("Cave"));
    EXPECT_NE(console.text().find("Load \"" + mod.modPath + "/Stage/PrtCave.png\"\r\n"), std::string::npos)
        << console.text();
    EXPECT_FALSE(editor.previewPicture().IsNull());
    // A surface with one file of its own: the mod's, else the base game's.
    control<QComboBox>(editor, 1141)->setCurrentIndex(16);
    ASSERT_EQ(sheets->count(), 1);
    EXPECT_EQ(sheets->itemText(0), QStringLiteral("MyChar"));
    EXPECT_NE(console.text().find("Load \"" + mod.dir.path() + "/data/MyChar.png\""), std::string::npos);
    EXPECT_TRUE(editor.previewPicture().IsNull());
}

TEST_F(NpcEditorTest, TestingSheetOutsideTheListLoadsTheLastFile)
{
    // Each case is given as a sheet number and the row it selects. Sheet 0 shows and loads the
    // first file. Sheet 7 is past the two files, so row 1 is selected and NpcTwo.png loads. Sheet
    // -1 shows row 0 but still loads NpcTwo.png, the last file.
    const struct { int sheet; int selected; } cases[] = {{-1, 0}, {7, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        g_OpenMod.config.npcs[1].testingSheet = c.sheet;
        tolva::console::Capture console;
        NPCTableEditorDlg editor;
        EXPECT_EQ(control<QComboBox>(editor, 1142)->currentIndex(), c.selected);
        const char* loaded = c.sheet == 0 ? "NpcOne.png" : "NpcTwo.png";
        // rfind checks the last load in the log, which is the picture the preview keeps.
        EXPECT_NE(console.text().rfind(std::string("/Npc/") + loaded + "\""), std::string::npos) << console.text();
    }
}

TEST_F(NpcEditorTest, UnsafeSheetNamesAreNeverLoaded)
{
    std::strcpy(g_OpenMod.config.spritesheets[0].name, "..");
    // Surface 21 is "NPC Tileset 1". The sheet named ".." gives no file, so only NpcTwo.png is
    // left.
    const std::vector<std::string> files = ListSurfaceFiles(21);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], mod.modPath + "/Npc/NpcTwo.png");
}

namespace {
// Counts the pixels whose RGB matches, ignoring alpha, so that transparency cannot change the
// count.
int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}
} // namespace

TEST_F(NpcEditorTest, PreviewDrawsTheSpriteWithItsGreenAndRedBoxes)
{
    NPCTableEditorDlg editor;
    QImage shown = editor.previewBox()->grab().toImage();
    // The sheet is orange; the 16 x 16 cell fills the 128-dot preview.
    EXPECT_GT(countColour(shown, qRgb(250, 120, 10)), 128 * 100);
    EXPECT_GT(countColour(shown, qRgb(0, 255, 0)), 100);
    EXPECT_GT(countColour(shown, qRgb(255, 0, 0)), 100);
    // The green box: 8 to every side of the centre, 8 dots per sprite dot, so the frame
    // runs along the preview's edges.
    EXPECT_EQ(shown.pixel(0, 64) & 0xFFFFFF, 0x00FF00u);
    // An empty hit box draws nothing.
    for (int id : {1146, 1145, 1147, 1148})
        type(editor, id, "0");
    shown = editor.previewBox()->grab().toImage();
    EXPECT_EQ(countColour(shown, qRgb(255, 0, 0)), 0);
    EXPECT_GT(countColour(shown, qRgb(0, 255, 0)), 100);
}

TEST_F(NpcEditorTest, PreviewDrawsNothingWithoutAPictureOrASize)
{
    // With no sprite sheets there is no picture, and the preview is not even filled with black.
    g_OpenMod.config.spritesheets.clear();
    {
        NPCTableEditorDlg editor;
        EXPECT_TRUE(editor.previewPicture().IsNull());
        const QImage shown = editor.previewBox()->grab().toImage();
        EXPECT_EQ(countColour(shown, qRgb(0, 0, 0)), 0);
    }
    ModNameSlot one{};
    std::strcpy(one.name, "One");
    g_OpenMod.config.spritesheets = {one};
    // A sprite with right and bottom at 0 has no size. The preview then draws only its black
    // background, all 16,384 dots.
    g_OpenMod.config.npcs[1].spriteRight = 0;
    g_OpenMod.config.npcs[1].spriteBottom = 0;
    NPCTableEditorDlg editor;
    const QImage shown = editor.previewBox()->grab().toImage();
    EXPECT_EQ(countColour(shown, qRgb(0, 0, 0)), 128 * 128);
}

TEST_F(NpcEditorTest, ExtremeSpriteRectanglesShowEditAndDrawWithoutOverflow)
{
    // A mod file may hold any 32-bit edges: a size is shown as their true difference, an
    // edit that would carry an edge past 32 bits is refused, and the preview draws only its
    // background.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    // The rectangle mode is a global option, so it is restored after both modes are tried.
    const bool savedMode = g_Options.editRectsAsXYWH;
    for (bool xywh : {true, false}) {
        SCOPED_TRACE(xywh);
        g_Options.editRectsAsXYWH = xywh;
        QVMOD_NPC_STRUCT& far = g_OpenMod.config.npcs[1];
        far.spriteLeft = kMin;
        far.spriteTop = kMax;
        far.spriteRight = kMax;
        far.spriteBottom = kMin;
        NPCTableEditorDlg editor;
        if (xywh) {
            // The width is kMax minus kMin, 4294967295, and the height is kMin minus kMax. Both
            // are shown as the true difference, even though neither fits in 32 bits.
            EXPECT_EQ(control<QLineEdit>(editor, 1352)->text(), QStringLiteral("4294967295"));
            EXPECT_EQ(control<QLineEdit>(editor, 1353)->text(), QStringLiteral("-4294967295"));
        }
        const QImage shown = editor.previewBox()->grab().toImage();
        EXPECT_EQ(countColour(shown, qRgb(0, 0, 0)), 128 * 128);

        // In width-and-height mode, 1350 is x. Moving it to kMax with a width of 4294967295 would
        // push the right edge past 32 bits, so the left edge stays kMin. In edges mode, 1350 is
        // the left edge itself and takes kMax.
        type(editor, 1350, "2147483647");
        type(editor, 1353, "2147483647");
        const QVMOD_NPC_STRUCT& r = editor.records()[1];
        EXPECT_EQ(r.spriteLeft, xywh ? kMin : kMax);   // the right edge cannot move further
        EXPECT_EQ(r.spriteRight, kMax);
        EXPECT_EQ(r.spriteBottom, kMax);   // in width-and-height form the emptied size reads as 0
        // The grab only has to finish drawing these edges; its picture is not checked.
        editor.previewBox()->grab();
    }
    g_Options.editRectsAsXYWH = savedMode;
}

TEST_F(NpcEditorTest, ValuesWithoutALabelSurviveShowingAndSaving)
{
    // Neither value has a label in its list, so the tileset box shows no selection (-1).
    g_OpenMod.config.npcs[1].surface = 40;        // past the 27 tileset labels
    g_OpenMod.config.npcs[1].deathGraphic = 9;    // past the 4 death graphics
    NPCTableEditorDlg editor;
    EXPECT_EQ(control<QComboBox>(editor, 1141)->currentIndex(), -1);
    // Leaving the type and coming back stores its pages twice. The unlabelled values must survive
    // both stores and the OK.
    selectNpc(editor, 2);
    selectNpc(editor, 1);
    tolva::console::Capture quiet;
    click(editor, 1059);
    EXPECT_EQ(g_OpenMod.config.npcs[1].surface, 40);
    EXPECT_EQ(g_OpenMod.config.npcs[1].deathGraphic, 9);
}

TEST_F(NpcEditorTest, TheLineReachedByTheMouseIsTheTypeShownEditedAndSaved)
{
    for (int i = 0; i < 5; ++i) {
        QVMOD_NPC_ACT_STRUCT walk{}, run{};
        std::snprintf(walk.name, sizeof walk.name, "Walk %d", i);
        std::snprintf(run.name, sizeof run.name, "Run %d", i);
        // Each type gets two acts, so the acts list shows three lines with Default first.
        g_OpenMod.config.npcs[size_t(i)].acts = {walk, run};
    }
    NPCTableEditorDlg editor;
    ASSERT_TRUE(windowinput::showWindowOf(&editor));
    auto* list = control<QListWidget>(editor, 1354);
    auto* acts = control<QListWidget>(editor, 1387);
    using windowinput::LineStep;
    // Orders the arrow keys never take: jumps both ways, back to a line left before, a drag
    // with the button held and a right click (which opens the list's menu).
    const LineStep steps[] = {{LineStep::Click, 4},   {LineStep::Click, 2},      {LineStep::Click, 0},
                              {LineStep::Drag, 3, 0}, {LineStep::RightClick, 1}, {LineStep::Click, 4},
                              {LineStep::Drag, 2, 4}};
    // health holds the life each type should show, starting at 10 plus its index. edited marks the
    // types already renamed.
    int health[5] = {10, 11, 12, 13, 14};
    bool edited[5] = {};
    for (const LineStep& step : steps) {
        const int n = step.row;
        SCOPED_TRACE(testing::Message() << "kind " << step.kind << " to " << n);
        {
            ScriptedUi ui;
            // The right click opens the list's menu. The menu is answered with an empty choice, so
            // the click only selects the line.
            if (step.kind == LineStep::RightClick)
                ui.answerMenu(QString());
            windowinput::reachLine(list, step);
        }
        ASSERT_EQ(list->selectedItems().size(), 1);
        ASSERT_EQ(list->row(list->selectedItems().first()), n);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("NPC Table Editor - Entity %1").arg(n));
        // A line reached again shows the edits made on the earlier visit.
        EXPECT_EQ(control<QLineEdit>(editor, 1138)->text(), QString::fromLatin1(edited[n] ? "Clicked %1" : "Type %1").arg(n));
        EXPECT_EQ(control<QLineEdit>(editor, 1135)->text(), QString::number(health[n]));
        // The acts are the type's own, and a click on one shows and renames that act.
        ASSERT_EQ(acts->count(), 3);
        EXPECT_EQ(acts->item(1)->text(), QStringLiteral("[0000] Walk %1").arg(n));
        // Row 2 is the type's second act. Renaming it to "Sprint" is stored when the row changes
        // back to Default.
        windowinput::clickLine(acts, 2);
        EXPECT_EQ(control<QLineEdit>(editor, 1163)->text(), QString::fromLatin1(edited[n] ? "Sprint %1" : "Run %1").arg(n));
        type(editor, 1163, QStringLiteral("Sprint %1").arg(n));
        windowinput::clickLine(acts, 0);
        health[n] = 50 + n;
        type(editor, 1135, QString::number(health[n]));
        type(editor, 1138, QStringLiteral("Clicked %1").arg(n));
        edited[n] = true;
        // Every list line shows its number padded to three digits, and its name as it now stands.
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(list->item(row)->text(), QString::fromLatin1(edited[row] ? "[%1] Clicked %2" : "[%1] Type %2")
                                                    .arg(row, 3, 10, QLatin1Char('0'))
                                                    .arg(row));
    }
    // The steps reach rows 4, 2, 0, 3, 1, 4 and 2, so every type was edited at least once. After
    // the reload, each one must hold its latest life, name and act names.
    click(editor, 1059);
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    ModConfigResource reloaded;
    ASSERT_TRUE(reloaded.Load(mod.modPath, false, false, false));
    ASSERT_EQ(reloaded.npcs.size(), 5u);
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const QVMOD_NPC_STRUCT& r = reloaded.npcs[size_t(row)];
        EXPECT_EQ(r.life, health[row]);
        EXPECT_EQ(std::string(r.name), "Clicked " + std::to_string(row));
        ASSERT_EQ(r.acts.size(), 2u);
        EXPECT_EQ(std::string(r.acts[0].name), "Walk " + std::to_string(row));
        EXPECT_EQ(std::string(r.acts[1].name), "Sprint " + std::to_string(row));
    }
}
