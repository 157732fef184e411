// The Weapon Editor driven as a user would: levels, bullets, icon, the test character and
// the preview of the weapon it holds, and the write-back into the open mod.
#include "model/CustomPlayer.h"
#include "model/DefaultTables.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tables/DlgWeaponEditor.h"
#include "tests/support/CharacterFile.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowInput.h"
#include "tools/SampleFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <filesystem>
#include <limits>

using namespace tolva::tables;
using namespace tolva::tools;
using namespace tolva::model;

using tolva::gfx::Color;
using tolva::gfx::rgb;
using tolva::ui::Answer;

namespace {
// The four weapon colours below are used as the fill colours of the pictures this fixture writes,
// so a preview probe that reads one of them shows which sprite, facing or body frame was drawn
// there.
constexpr Color kLeft = rgb(255, 0, 0);     // the weapon facing left
constexpr Color kRight = rgb(0, 255, 0);    // the weapon facing right
constexpr Color kBodyLeft = rgb(255, 255, 0);
constexpr Color kBodyRight = rgb(0, 0, 255);
// This is the colour a probe reads where a white dot of the character's mask lands in the preview.
constexpr Color kTinted = rgb(127, 0, 255);  // white mask dots, tinted
constexpr Color kBlack = rgb(0, 0, 0);
// The colours of the four 16-pixel cells of ArmsImage.png, left to right. The icon tests expect
// the weapon at list position n to show cell n.
const Color kIconCells[4] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 0)};

// Builds an opaque QColor from the three channels of a packed Color, so the picture-writing
// lambdas can use the same constants the probes compare against.
QColor qcolour(Color c) { return QColor(tolva::gfx::redOf(c), tolva::gfx::greenOf(c), tolva::gfx::blueOf(c)); }

// Each test gets a fresh mod from the fixture. Its config holds three bullets and three weapons,
// and the first weapon is filled so that every level and field is distinguishable.
class WeaponEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Arms.png: a 32 x 32 weapon at (0, 0) and a 16 x 16 one at (32, 0), each with its
        // right-facing sprite directly below.
        ASSERT_TRUE(GameplayModFixture::writePicture(mod.modFolder() + "/Arms.png", 64, 64, [](int x, int y) {
            // For x < 32 this is the 32 x 32 weapon: kLeft above y = 32 and kRight below it. For x
            // in 32..63 it is the 16 x 16 weapon: kLeft in rows 0..15, kRight in rows 16..31, and
            // transparent beneath. The left-facing sprite sits at the rectangle's top and its
            // right-facing copy directly below it.
            if (x < 32)
                return qcolour(y < 32 ? kLeft : kRight);
            if (y < 32)
                return qcolour(y < 16 ? kLeft : kRight);
            return QColor(0, 0, 0, 0);
        }));
        // ArmsImage.png is 64 x 16. Column x falls in cell x / 16, so x = 40 lands in cell 2.
        ASSERT_TRUE(GameplayModFixture::writePicture(mod.modFolder() + "/ArmsImage.png", 64, 16,
                                                     [](int x, int) { return qcolour(kIconCells[x / 16]); }));
        auto& cfg = g_OpenMod.config;
        // The bullet names become the entries of the bullet combo box, in this order, so a
        // weapon's bullet index 0..2 selects Spark, Flame or Orb.
        for (const char* name : {"Spark", "Flame", "Orb"})
            cfg.bullets.push_back(GameplayModFixture::bullet(name, 0, 0, 16, 16));
        // The second argument is the bullet index that the tests later read back from levels[0].
        // Blaster's 1 is why the combo opens on index 1.
        cfg.weapons.push_back(GameplayModFixture::weapon("Blaster", 1));
        cfg.weapons.push_back(GameplayModFixture::weapon("Lobber", 7));   // a bullet past the list
        cfg.weapons.push_back(GameplayModFixture::weapon("Needle", 2));
        // Weapon 0 gets distinct values in levels 1 and 2 so that the level buttons can be told
        // apart. Its arms rectangle 32..48 by 0..16 picks out the 16 x 16 left-facing sprite.
        // armsTop is left as the fixture sets it, which the tests treat as 0.
        QVMOD_WEAPON_STRUCT& w = cfg.weapons[0];
        w.levels[1] = {2, 50, 1, 2, 3, 4};
        w.levels[2] = {0, 90, 5, 6, 7, 8};
        w.armsLeft = 32;
        w.armsRight = 48;
        w.armsBottom = 16;
        w.holdOffsetX = 3;
        w.holdOffsetY = 4;
        w.type = 2;
    }

    // A character whose built-in frames are all 8 x 16 at (0, 0) of Normal.png; its
    // right-facing frames lie below. Mask.png has one opaque white column, x = 0.
    std::string writeCharacter(bool pictures = true)
    {
        CharacterFileSpec spec = SampleCharacterSpec(tolva::model::kCharacterFileVersion);
        // Every built-in frame points at the same 8 x 16 rectangle, so whichever holding frame is
        // chosen, the body drawn is that rectangle of Normal.png.
        for (auto& f : spec.builtInFrames)
            f.rect = {0, 0, 8, 16};
        const std::string folder = mod.path("Players/Tester");
        tolva::fs::makeDirectories(folder);
        EXPECT_TRUE(writeBytes(folder + "/Player.qvchar", BuildCharacterFile(spec)));
        if (pictures) {
            // Rows 0..15 are the left-facing body and rows 16..31 the right-facing one. The
            // preview probes tell the facing by kBodyLeft against kBodyRight.
            EXPECT_TRUE(GameplayModFixture::writePicture(folder + "/Normal.png", 8, 32, [](int, int y) {
                return qcolour(y < 16 ? kBodyLeft : kBodyRight);
            }));
            // Only column 0 is opaque white, so the tinted mask shows up as one stripe: 10 screen
            // pixels wide at scale 10, at preview x 40..49.
            EXPECT_TRUE(GameplayModFixture::writePicture(folder + "/Mask.png", 8, 32, [](int x, int) {
                return x == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0, 0);
            }));
        }
        return folder + "/Player.qvchar";
    }
    // ScriptedUi answers the next open-file prompt with `file`. The load button (1293) therefore
    // loads that character without a real dialog; the object must outlive the click.
    void loadCharacter(DlgWeaponEditor& dlg, const std::string& file)
    {
        ScriptedUi ui;
        ui.answerOpenFile(file);
        click(dlg, 1293);
    }

    template <class T = QWidget>
    T* control(DlgWeaponEditor& dlg, int id)
    {
        // Controls are found by object names of the form "id<number>". A missing one fails the
        // test non-fatally and reports the id.
        T* w = dlg.findChild<T*>(QStringLiteral("id%1").arg(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    void type(DlgWeaponEditor& dlg, int id, const QString& text)
    {
        QLineEdit* edit = control<QLineEdit>(dlg, id);
        // Clearing the field and typing key by key makes the dialog receive the same edits a user
        // makes, so the write-back into the weapon happens as it would in use.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void click(DlgWeaponEditor& dlg, int id) { QTest::mouseClick(control<QPushButton>(dlg, id), Qt::LeftButton); }
    // Sets the current row of the weapon list (1279). Other tests show that this also selects the
    // row, so the dialog moves to that weapon.
    void select(DlgWeaponEditor& dlg, int row) { control<QListWidget>(dlg, 1279)->setCurrentRow(row); }
    QString text(DlgWeaponEditor& dlg, int id) { return control<QLineEdit>(dlg, id)->text(); }

    GameplayModFixture mod;
};

// The dialog opens on weapon 0 with the level 1 button enabled and the level 0 button disabled,
// since disabled marks the current level. The character controls stay off until a player is
// loaded.
TEST_F(WeaponEditorTest, OpensOnTheFirstWeaponAtLevelOne)
{
    DlgWeaponEditor dlg;
    EXPECT_EQ(dlg.windowTitle(), "Weapon Editor");
    auto* list = control<QListWidget>(dlg, 1279);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "[002] Needle");
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(text(dlg, 1163), "Blaster");
    // The field shows 32, which is armsLeft. The next one shows 16, which is armsRight 48 minus
    // armsLeft 32, so the dialog edits a width rather than a right edge.
    EXPECT_EQ(text(dlg, 1291), "32");
    EXPECT_EQ(text(dlg, 1298), "16");
    EXPECT_EQ(text(dlg, 1311), "3");
    auto* bullets = control<QComboBox>(dlg, 1344);
    ASSERT_EQ(bullets->count(), 3);
    EXPECT_EQ(bullets->itemText(2), "Orb");
    // Level 0 of Blaster has bullet 1 (see SetUp), so "Flame" at index 1 is shown.
    EXPECT_EQ(bullets->currentIndex(), 1);
    EXPECT_EQ(control<QComboBox>(dlg, 1403)->count(), 0);
    EXPECT_FALSE(control(dlg, 1122)->isEnabled());
    EXPECT_TRUE(control(dlg, 1123)->isEnabled());
    EXPECT_EQ(control<QLabel>(dlg, 1294)->text(), "LOAD A PLAYER -->");
    for (int id : {1305, 1203, 1296})
        EXPECT_FALSE(control(dlg, id)->isEnabled()) << id;
}

// Each level button shows that level's fields and disables itself while the other two stay
// enabled. Selecting another weapon resets the dialog to level 0.
TEST_F(WeaponEditorTest, LevelButtonsChooseTheLevelAndSelectionReturnsToLevelOne)
{
    DlgWeaponEditor dlg;
    struct Case {
        int button, level;
        const char* exp;
        const char* viewLeft;
        int bullet;
    } cases[] = {{1123, 1, "50", "1", 2}, {1127, 2, "90", "5", 0}, {1122, 0, "0", "0", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        click(dlg, c.button);
        EXPECT_EQ(dlg.currentLevel(), c.level);
        for (int id : {1122, 1123, 1127})
            EXPECT_EQ(control(dlg, id)->isEnabled(), id != c.button);
        EXPECT_EQ(text(dlg, 1286), c.exp);
        EXPECT_EQ(text(dlg, 1317), c.viewLeft);
        EXPECT_EQ(control<QComboBox>(dlg, 1344)->currentIndex(), c.bullet);
    }
    // Edits made while level 2 is current must reach only levels[2]. The check of levels[0]
    // confirms that nothing leaked into the level that was shown before.
    click(dlg, 1127);
    type(dlg, 1286, "123");
    type(dlg, 1316, "44");
    control<QComboBox>(dlg, 1344)->setCurrentIndex(1);
    EXPECT_EQ(dlg.weapons()[0].levels[2].levelUpExp, 123);
    EXPECT_EQ(dlg.weapons()[0].levels[2].viewBottom, 44);
    EXPECT_EQ(dlg.weapons()[0].levels[2].bullet, 1);
    EXPECT_EQ(dlg.weapons()[0].levels[0].levelUpExp, 0);
    // Both a different row and reselecting row 0 leave the dialog on level 0, whichever level was
    // current before.
    select(dlg, 2);
    EXPECT_EQ(dlg.currentLevel(), 0);
    EXPECT_FALSE(control(dlg, 1122)->isEnabled());
    EXPECT_TRUE(control(dlg, 1127)->isEnabled());
    select(dlg, 0);
    EXPECT_EQ(dlg.currentLevel(), 0);
}

// Lobber's bullet 7 has no entry among the three bullets, so the combo shows no selection (-1).
// Accepting still writes 7 back unchanged while other edits go through.
TEST_F(WeaponEditorTest, ABulletPastTheListShowsNothingAndIsKept)
{
    DlgWeaponEditor dlg;
    select(dlg, 1);
    EXPECT_EQ(control<QComboBox>(dlg, 1344)->currentIndex(), -1);
    type(dlg, 1286, "5");
    // The OK button (1283) accepts the dialog and copies the edited weapons into g_OpenMod.config.
    // Before that the edits live only in dlg.weapons().
    click(dlg, 1283);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_OpenMod.config.weapons[1].levels[0].bullet, 7);
    EXPECT_EQ(g_OpenMod.config.weapons[1].levels[0].levelUpExp, 5);
}

// Add (1285) appends a default "Unnamed Weapon", Duplicate (1280) appends a copy of the selected
// one and selects it, and Delete (1282) removes the selected row and renumbers the list. Both
// Duplicate and Delete with nothing selected show an error instead.
TEST_F(WeaponEditorTest, AddDuplicateDeleteAndTheirMessages)
{
    DlgWeaponEditor dlg;
    auto* list = control<QListWidget>(dlg, 1279);
    click(dlg, 1285);
    ASSERT_EQ(dlg.weapons().size(), 4u);
    EXPECT_EQ(list->item(3)->text(), "[003] Unnamed Weapon");
    EXPECT_EQ(dlg.weapons()[3], GameplayModFixture::weapon("Unnamed Weapon", 0));
    select(dlg, 0);
    // A 58-character name leaves room for only the first five characters of the "
    // (Duplicate)"-style suffix. The expected copy name is 58 + 5 = 63 characters.
    type(dlg, 1163, QString(58, u'W'));
    click(dlg, 1280);
    ASSERT_EQ(dlg.weapons().size(), 5u);
    EXPECT_EQ(std::string(dlg.weapons()[4].name), std::string(58, 'W') + " (Dup");
    EXPECT_EQ(dlg.weapons()[4].holdOffsetX, 3);
    EXPECT_EQ(dlg.weapons()[4].type, 2);
    EXPECT_EQ(list->currentRow(), 4);
    select(dlg, 1);
    // Deleting row 1 (Lobber) shifts Needle up, and its label is renumbered to "[001]".
    click(dlg, 1282);
    EXPECT_EQ(dlg.weapons().size(), 4u);
    EXPECT_EQ(list->item(1)->text(), "[001] Needle");
    for (int id : {1280, 1282}) {
        SCOPED_TRACE(id);
        // clearSelection leaves no weapon selected. The ScriptedUi expects exactly one message
        // with the given text and caption "Error", and the weapon count stays at 4.
        list->clearSelection();
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Select a weapon first.");
        click(dlg, id);
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].caption, "Error");
        EXPECT_EQ(dlg.weapons().size(), 4u);
    }
}

// The icon is the ArmsImage cell at the weapon's position in the list, scaled to 32 x 32, so pixel
// (31, 31) still has the cell's colour. It is not tied to the weapon's name.
TEST_F(WeaponEditorTest, IconIsTheCellOfTheListPosition)
{
    DlgWeaponEditor dlg;
    struct Case {
        int row;
        Color colour;
    } cases[] = {{2, kIconCells[2]}, {0, kIconCells[0]}, {1, kIconCells[1]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        select(dlg, c.row);
        // (0, 0) and (31, 31) are the opposite corners of the 32 x 32 icon, so the whole icon area
        // has the one cell colour.
        EXPECT_EQ(dlg.iconPicture().pixel(0, 0), c.colour);
        EXPECT_EQ(dlg.iconPicture().pixel(31, 31), c.colour);
    }
    // Deleting the first weapon moves "Needle" to position 1, and so to cell 1.
    select(dlg, 0);
    click(dlg, 1282);
    EXPECT_EQ(std::string(dlg.weapons()[1].name), "Needle");
    EXPECT_EQ(dlg.iconPicture().pixel(10, 10), kIconCells[1]);
    // A position past the sheet's cells shows no icon.
    for (int i = 0; i < 3; ++i)
        click(dlg, 1285);
    EXPECT_EQ(control<QListWidget>(dlg, 1279)->currentRow(), 4);
    // After the delete two weapons remain. Three adds make five and select row 4, and cell 4 lies
    // past the sheet's four cells, so the icon is black.
    EXPECT_EQ(dlg.iconPicture().pixel(10, 10), kBlack);
}

// Without a selected weapon both the icon and the preview are cleared to black. Selecting again
// restores them, and so does nothing once the list is empty.
TEST_F(WeaponEditorTest, IconAndPreviewEmptyWhenNoWeaponIsSelected)
{
    DlgWeaponEditor dlg;
    // The window must be shown and exposed because the clicks below go to its native window at a
    // point mapped from the list's viewport.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* list = control<QListWidget>(dlg, 1279);
    ASSERT_EQ(dlg.iconPicture().pixel(10, 10), kIconCells[0]);
    ASSERT_EQ(dlg.previewPicture().pixel(80, 80), kLeft);
    // Ctrl and a click on the selected entry deselect it, as a user would.
    const QPoint entry = list->viewport()->mapTo(&dlg, list->visualItemRect(list->item(0)).center());
    // Ctrl-click on the selected entry toggles it off, which is the one way a user deselects.
    // Setting the row programmatically would keep a selection.
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, Qt::ControlModifier, entry);
    ASSERT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(dlg.iconPicture().pixel(10, 10), kBlack);
    EXPECT_EQ(dlg.previewPicture().pixel(80, 80), kBlack);
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, entry);
    EXPECT_EQ(dlg.iconPicture().pixel(10, 10), kIconCells[0]);
    EXPECT_EQ(dlg.previewPicture().pixel(80, 80), kLeft);
    // Deleting every weapon leaves nothing to show.
    for (int i = 0; i < 3; ++i)
        click(dlg, 1282);
    ASSERT_TRUE(dlg.weapons().empty());
    EXPECT_EQ(dlg.iconPicture().pixel(10, 10), kBlack);
    EXPECT_EQ(dlg.previewPicture().pixel(80, 80), kBlack);
}

// Each broken file must produce the open prompt and then one "ERROR" message, whose text ends with
// the reason. The dialog is left with no character and its load controls in their unloaded state.
TEST_F(WeaponEditorTest, CharacterFilesOfAnyBrokenFormFailWithTheMessageAndWhy)
{
    const std::string good = BuildCharacterFile(SampleCharacterSpec(tolva::model::kCharacterFileVersion));
    // The empty, garbage, truncated and header-only files all share this reason. Only the
    // oversized file gets its own reason.
    constexpr const char* kNotACharacter = "is not a character file the editor can read (damaged or cut short).";
    struct Case {
        const char* what;
        std::string bytes;
        std::string why;   // the end of the box's text
    };
    const Case files[] = {
        {"empty", "", kNotACharacter},
        {"garbage", "not a character file at all", kNotACharacter},
        {"truncated", good.substr(0, good.size() / 2), kNotACharacter},
        {"header only", good.substr(0, 16), kNotACharacter},
        // Past the size a character file may have: refused unread, its size named.
        {"too large", good, "is 256.0 MiB (268435457 bytes), larger than 256 MiB"},
    };
    DlgWeaponEditor dlg;
    for (const Case& c : files) {
        SCOPED_TRACE(c.what);
        const std::string path = mod.path(std::string(c.what) + ".qvchar");
        ASSERT_TRUE(writeBytes(path, c.bytes));
        if (std::string_view(c.what) == "too large")
            std::filesystem::resize_file(path, (256ull << 20) + 1);
        ScriptedUi ui;
        ui.answerOpenFile(path);
        ui.answerMessage(Answer::Ok, QString::fromStdString("Failed to load player \"" + path + "\"!\n\n\"" + path +
                                                            "\" " + c.why));
        click(dlg, 1293);
        // Prompt 0 is the open-file chooser and prompt 1 is the error box. Exactly two prompts
        // means no further dialog appeared.
        ASSERT_EQ(ui.prompts().size(), 2u);
        EXPECT_EQ(ui.prompts()[1].caption, "ERROR");
        EXPECT_EQ(dlg.character(), nullptr);
        EXPECT_TRUE(control(dlg, 1293)->isEnabled());
        EXPECT_FALSE(control(dlg, 1305)->isEnabled());
        EXPECT_EQ(control<QLabel>(dlg, 1294)->text(), "LOAD A PLAYER -->");
    }
    // Cancel in the chooser changes nothing.
    ScriptedUi ui;
    // A nullopt answer stands for Cancel in the chooser. No error is shown and no character is
    // loaded.
    ui.answerOpenFile(std::nullopt);
    click(dlg, 1293);
    EXPECT_EQ(dlg.character(), nullptr);
}

// Loading lists the 17 frames a character can hold a weapon in, starting on FRAME_WALK_1. It shows
// the character's folder and swaps which load and unload controls are enabled. Unloading undoes
// all of this and resets facing to left.
TEST_F(WeaponEditorTest, LoadingACharacterOffersTheSeventeenHoldingFrames)
{
    DlgWeaponEditor dlg;
    loadCharacter(dlg, writeCharacter());
    ASSERT_NE(dlg.character(), nullptr);
    const char* expected[] = {"FRAME_IDLE", "FRAME_WALK_1", "FRAME_WALK_2", "FRAME_LOOK_UP", "FRAME_LOOK_UP_WALK_1",
                              "FRAME_LOOK_UP_WALK_2", "FRAME_LOOK_DOWN", "FRAME_SEARCH", "FRAME_CARRIED_IDLE",
                              "FRAME_CARRIED_LOOK_UP", "FRAME_CARRIED_LOOK_DOWN", "FRAME_JUMP", "FRAME_JUMP_LOOK_UP",
                              "FRAME_JUMP_LOOK_DOWN", "FRAME_FALL", "FRAME_FALL_LOOK_UP", "FRAME_FALL_LOOK_DOWN"};
    auto* frames = control<QComboBox>(dlg, 1203);
    ASSERT_EQ(frames->count(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(frames->itemText(i), expected[i]);
    EXPECT_EQ(frames->currentText(), "FRAME_WALK_1");
    EXPECT_EQ(control<QLabel>(dlg, 1294)->text(), QString::fromStdString(mod.path("Players/Tester")));
    EXPECT_FALSE(control(dlg, 1293)->isEnabled());
    for (int id : {1305, 1203, 1296})
        EXPECT_TRUE(control(dlg, id)->isEnabled()) << id;

    control<QCheckBox>(dlg, 1296)->click();
    // The checkbox is clicked to face right first, so the unload (1305) must also uncheck it. The
    // probe below then finds the left-facing sprite again.
    click(dlg, 1305);
    EXPECT_EQ(dlg.character(), nullptr);
    EXPECT_EQ(frames->count(), 0);
    EXPECT_FALSE(control<QCheckBox>(dlg, 1296)->isChecked());
    EXPECT_TRUE(control(dlg, 1293)->isEnabled());
    EXPECT_EQ(control<QLabel>(dlg, 1294)->text(), "LOAD A PLAYER -->");
    // Back to facing left: the left-facing sprite, moved left by the hold offset.
    EXPECT_EQ(dlg.previewPicture().pixel(156, 100), kLeft);
    EXPECT_EQ(dlg.previewPicture().pixel(157, 100), kBlack);
}

TEST_F(WeaponEditorTest, PreviewHoldsTheWeaponMirroredAndLifted)
{
    struct Probe {
        int x, y;
        Color colour;
    };
    struct Case {
        const char* what;
        bool character;
        int frameEntry;   // -1: as loaded
        bool faceRight;
        std::vector<Probe> probes;
    };
    // The weapon box is the whole 160 x 160 pane; the offset (3, 4) moves it by screen
    // pixels. The character's 8 x 16 frame lands 80 x 160 at x 40, its mask column at 40..49.
    const Case cases[] = {
        {"weapon alone", false, -1, false,
         {{0, 0, kLeft}, {156, 155, kLeft}, {157, 100, kBlack}, {100, 156, kBlack}}},
        {"walking, facing left: lifted 2", true, -1, false,
         {{20, 153, kLeft}, {20, 154, kBlack}, {156, 100, kLeft}, {157, 100, kBlack}, {60, 80, kBodyLeft},
          {45, 80, kTinted}, {50, 80, kBodyLeft}}},
        {"walking, facing right: mirrored", true, -1, true,
         {{2, 100, kBlack}, {3, 100, kRight}, {20, 153, kRight}, {20, 154, kBlack}, {60, 80, kBodyRight},
          {40, 0, kTinted}, {49, 159, kTinted}}},
        {"standing, facing right: not lifted", true, 0, true,
         {{20, 155, kRight}, {20, 156, kBlack}, {3, 100, kRight}, {60, 80, kBodyRight}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DlgWeaponEditor dlg;
        // The character is loaded before the frame and facing are changed, because those controls
        // are disabled until a character is loaded.
        if (c.character) {
            loadCharacter(dlg, writeCharacter());
            if (c.frameEntry >= 0)
                control<QComboBox>(dlg, 1203)->setCurrentIndex(c.frameEntry);
            if (c.faceRight)
                control<QCheckBox>(dlg, 1296)->click();
        }
        for (const Probe& p : c.probes)
            EXPECT_EQ(dlg.previewPicture().pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

// The preview scales the weapon rectangle to fill 160 pixels, but applies the hold offset after
// scaling. A 3-pixel offset therefore moves the picture by 3 screen pixels at scale 10 and at
// scale 5 alike.
TEST_F(WeaponEditorTest, HoldOffsetIsTheSameInScreenPixelsAtEveryScale)
{
    DlgWeaponEditor dlg;
    // 16 x 16 at scale 10, then 32 x 32 at scale 5: the same 3-pixel shift.
    for (const char* size : {"16", "32"}) {
        SCOPED_TRACE(size);
        // The 16 case keeps left 32 (the small sprite). The 32 case uses left 0, a 32 x 32
        // rectangle of kLeft rows at scale 160 / 32 = 5.
        type(dlg, 1291, size[0] == '1' ? "32" : "0");
        type(dlg, 1298, size);
        type(dlg, 1299, size);
        EXPECT_EQ(dlg.previewPicture().pixel(156, 100), kLeft);
        EXPECT_EQ(dlg.previewPicture().pixel(157, 100), kBlack);
        EXPECT_EQ(dlg.previewPicture().pixel(100, 155), kLeft);
        EXPECT_EQ(dlg.previewPicture().pixel(100, 156), kBlack);
    }
    // With holdOffsetX 10 the right edge moves to 159 - 10 = 149.
    type(dlg, 1311, "10");
    EXPECT_EQ(dlg.previewPicture().pixel(149, 100), kLeft);
    EXPECT_EQ(dlg.previewPicture().pixel(150, 100), kBlack);
}

// Tinting the mask for the preview must work on a copy. The loaded mask must still be opaque white
// in column 0 in both facings' rows after repeated flips and redraws.
TEST_F(WeaponEditorTest, RedrawingLeavesTheMaskPictureAsLoaded)
{
    DlgWeaponEditor dlg;
    loadCharacter(dlg, writeCharacter());
    for (int i = 0; i < 5; ++i) {
        control<QCheckBox>(dlg, 1296)->click();
        dlg.DrawPreview();
    }
    const tolva::gfx::Bitmap& mask = dlg.maskPicture().bitmap();
    for (int y : {0, 15, 16, 31}) {
        EXPECT_EQ(mask.pixel(0, y), rgb(255, 255, 255)) << y;
        EXPECT_EQ(mask.alpha(0, y), 255);
    }
}

// The rectangles are: one beyond the top left, one overhanging the bottom right, one wholly
// outside, one of zero size, and one with left > right. Cycling all 17 frames while facing right
// must leave the loaded mask untouched.
TEST_F(WeaponEditorTest, FrameRectanglesOutsideThePicturesDrawNothingOutside)
{
    // Frames partly or wholly outside Normal.png and Mask.png, and frames without area.
    const PlayerRect rects[] = {{-20, -20, 4, 4}, {6, 30, 40, 90}, {100, 100, 108, 116}, {3, 3, 3, 3}, {8, 8, 0, 0}};
    for (const PlayerRect& r : rects) {
        SCOPED_TRACE(r.left);
        CharacterFileSpec spec = SampleCharacterSpec(tolva::model::kCharacterFileVersion);
        for (auto& f : spec.builtInFrames)
            f.rect = r;
        const std::string folder = mod.path("Players/Odd");
        tolva::fs::makeDirectories(folder);
        ASSERT_TRUE(writeBytes(folder + "/Player.qvchar", BuildCharacterFile(spec)));
        ASSERT_TRUE(GameplayModFixture::writePicture(folder + "/Normal.png", 8, 32, [](int, int) { return QColor(0, 0, 255); }));
        ASSERT_TRUE(GameplayModFixture::writePicture(folder + "/Mask.png", 8, 32, [](int, int) { return QColor(255, 255, 255); }));
        DlgWeaponEditor dlg;
        loadCharacter(dlg, folder + "/Player.qvchar");
        control<QCheckBox>(dlg, 1296)->click();
        // Each index change redraws the preview with that frame's rectangle, so every one of the
        // 17 frames is drawn at least once.
        for (int entry = 0; entry < 17; ++entry)
            control<QComboBox>(dlg, 1203)->setCurrentIndex(entry);
        EXPECT_EQ(dlg.maskPicture().bitmap().pixel(0, 0), rgb(255, 255, 255));
    }
}

// Without Normal.png and Mask.png the character still loads. The preview then shows only the
// weapon, so the spot where the body would be, (60, 80), reads kLeft.
TEST_F(WeaponEditorTest, CharacterWithoutPicturesShowsTheWeaponAlone)
{
    DlgWeaponEditor dlg;
    loadCharacter(dlg, writeCharacter(false));
    ASSERT_NE(dlg.character(), nullptr);
    EXPECT_EQ(dlg.previewPicture().pixel(60, 80), kLeft);
}

// With neither picture the dialog still opens, logs one line for each missing file and keeps
// editing. The preview is simply black.
TEST_F(WeaponEditorTest, MissingPicturesAreReported)
{
    tolva::fs::removeFile(mod.modFolder() + "/Arms.png");
    tolva::fs::removeFile(mod.modFolder() + "/ArmsImage.png");
    tolva::console::Capture console;
    DlgWeaponEditor dlg;
    EXPECT_TRUE(console.contains("failed to load the arms image!!!\r\n"));
    EXPECT_TRUE(console.contains("failed to load arms!!!\r\n"));
    type(dlg, 1311, "9");
    EXPECT_EQ(dlg.weapons()[0].holdOffsetX, 9);
    EXPECT_EQ(dlg.previewPicture().pixel(80, 80), kBlack);
}

// Every weapon field and all three levels are typed in, accepted, saved and loaded back from disk.
// The weapon that was not touched must come back unchanged, type included.
TEST_F(WeaponEditorTest, SaveAndReloadKeepsEveryField)
{
    DlgWeaponEditor dlg;
    select(dlg, 2);
    // For weapon 2: left 8 and width 20 give armsRight 28, and top 12 and height 10 give
    // armsBottom 22, as checked below.
    const std::pair<int, const char*> edits[] = {{1163, "Harpoon"}, {1311, "6"}, {1312, "2"}, {1291, "8"},
                                                  {1295, "12"},       {1298, "20"}, {1299, "10"}};
    for (auto [id, t] : edits)
        type(dlg, id, QString::fromLatin1(t));
    for (int level = 0; level < 3; ++level) {
        // Level i gets bullet i, exp 100 + i, and view values 10 + i, 20 + i, 30 + i, 40 + i. This
        // matches the field order checked against QVMOD_WEAPON_LEVEL_STRUCT below.
        click(dlg, (int[]){1122, 1123, 1127}[level]);
        type(dlg, 1286, QString::number(100 + level));
        type(dlg, 1317, QString::number(10 + level));
        type(dlg, 1315, QString::number(20 + level));
        type(dlg, 1318, QString::number(30 + level));
        type(dlg, 1316, QString::number(40 + level));
        control<QComboBox>(dlg, 1344)->setCurrentIndex(level);
    }
    // Save writes g_OpenMod.config, which only holds the edits after OK has copied them in.
    click(dlg, 1283);
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    ModConfigResource back;
    ASSERT_TRUE(back.Load(mod.modFolder(), false, false, false));
    ASSERT_EQ(back.weapons.size(), 3u);
    const QVMOD_WEAPON_STRUCT& w = back.weapons[2];
    EXPECT_EQ(std::string(w.name), "Harpoon");
    EXPECT_EQ(w.holdOffsetX, 6);
    EXPECT_EQ(w.holdOffsetY, 2);
    EXPECT_EQ(w.armsLeft, 8);
    EXPECT_EQ(w.armsTop, 12);
    EXPECT_EQ(w.armsRight, 28);
    EXPECT_EQ(w.armsBottom, 22);
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        const QVMOD_WEAPON_LEVEL_STRUCT expected{level, 100 + level, 10 + level, 20 + level, 30 + level, 40 + level};
        EXPECT_EQ(w.levels[level], expected);
    }
    EXPECT_EQ(back.weapons[0], g_OpenMod.config.weapons[0]);
    EXPECT_EQ(back.weapons[0].type, 2);
}

// Closing with edits asks to save. Cancel keeps the dialog open; Yes accepts it and writes the
// edit into the open mod.
TEST_F(WeaponEditorTest, ClosingWithUnsavedEditsAsks)
{
    DlgWeaponEditor dlg;
    dlg.show();
    type(dlg, 1312, "9");
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Cancel, "Do you want to save your changes?");
        // The ScriptedUi is scoped to this close, so its one expected message is checked before
        // the next answer is set up.
        dlg.close();
    }
    EXPECT_TRUE(dlg.isVisible());
    {
        ScriptedUi ui;
        ui.answerMessage(Answer::Yes, "Do you want to save your changes?");
        dlg.close();
    }
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_OpenMod.config.weapons[0].holdOffsetY, 9);
}
} // namespace

namespace {
// The sample game: every default weapon has its icon and sprite, and the test character
// holds them.
TEST(SampleGameWeapons, EveryDefaultWeaponShowsAndTheTestCharacterHoldsIt)
{
    // This test uses the sample data folder instead of the fixture's mod. It checks that each
    // default weapon has a visible icon and sprite, and that loading the sample Tester character
    // changes the preview.
    TempDir dir;
    {
        tolva::console::Capture quiet;
        SampleFolderOptions small;
        small.full = false;
        ASSERT_TRUE(WriteSampleFolder(dir.path(), small));
    }
    // g_OpenMod.config is global. It is copied here and restored at the end so that later tests
    // see it as before.
    const ModConfigResource saved = g_OpenMod.config;
    g_OpenMod.config.Clear();
    g_OpenMod.config.path = dir.file("Mod");   // no pictures of its own: the base data's
    tolva::fs::makeDirectories(g_OpenMod.config.path);
    // The mod folder is empty, so the icon and sprite pictures must come from the sample folder's
    // base data.
    g_OpenMod.config.ResetDefaultTables();
    {
        DlgWeaponEditor dlg;
        auto* list = dlg.findChild<QListWidget*>(QStringLiteral("id1279"));
        ASSERT_EQ(list->count(), tolva::model::kDefaultWeaponCount);
        for (int row = 0; row < list->count(); ++row) {
            SCOPED_TRACE(row);
            list->setCurrentRow(row);
            // More than 100 of the 1024 icon pixels must be non-black. For every row but 0, more
            // than 500 of the 25600 preview pixels must be too.
            int lit = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    lit += dlg.iconPicture().pixel(x, y) != rgb(0, 0, 0);
            EXPECT_GT(lit, 100);
            int drawn = 0;
            for (int y = 0; y < 160; ++y)
                for (int x = 0; x < 160; ++x)
                    drawn += dlg.previewPicture().pixel(x, y) != rgb(0, 0, 0);
            // Weapon 0 is the empty weapon: it has no picture.
            if (row > 0) {
                EXPECT_GT(drawn, 500);
            }
        }
        // Row 1 is chosen because weapon 0 draws nothing. Any change after loading then comes from
        // the character and the lifted weapon.
        list->setCurrentRow(1);
        const tolva::gfx::Bitmap before = dlg.previewPicture();
        ScriptedUi ui;
        ui.answerOpenFile(dir.file("data/Players/Tester/Player.qvchar"));
        dlg.findChild<QPushButton*>(QStringLiteral("id1293"))->click();
        ASSERT_NE(dlg.character(), nullptr);
        EXPECT_FALSE(dlg.maskPicture().IsNull());
        int changed = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x)
                changed += dlg.previewPicture().pixel(x, y) != before.pixel(x, y);
        EXPECT_GT(changed, 500);
    }
    g_OpenMod.config = saved;
}
} // namespace

namespace {
// An indexed mask without alpha is tinted by its colour table. Its white dots give kTinted at (45,
// 80), and its black dots, being opaque, cover the body at (60, 80) with black. The loaded picture
// stays indexed and unchanged.
TEST_F(WeaponEditorTest, AnIndexedMaskIsTintedExactly)
{
    DlgWeaponEditor dlg;
    const std::string file = writeCharacter();
    // The same mask as an indexed picture without alpha: every dot of it is opaque.
    QImage mask(8, 32, QImage::Format_Indexed8);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 8; ++x)
            mask.setPixel(x, y, x == 0 ? 1 : 0);
    ASSERT_TRUE(mask.save(QString::fromStdString(mod.path("Players/Tester/Mask.png")), "PNG"));
    loadCharacter(dlg, file);
    ASSERT_TRUE(dlg.maskPicture().IsIndexed());
    EXPECT_EQ(dlg.previewPicture().pixel(45, 80), kTinted);
    EXPECT_EQ(dlg.previewPicture().pixel(60, 80), kBlack);
    EXPECT_EQ(dlg.maskPicture().bitmap().pixel(0, 0), rgb(255, 255, 255));
}
} // namespace

namespace {
// Offsets and rectangles at the int32 limits, including character frames from INT32_MIN to
// INT32_MAX, must still produce a 160-pixel-wide preview in both facings for each weapon.
TEST_F(WeaponEditorTest, ExtremeValuesDrawInsideThePane)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    auto& w = g_OpenMod.config.weapons;
    w[0].holdOffsetX = kMax;
    w[0].holdOffsetY = kMin;
    w[1].armsLeft = kMin;
    w[1].armsRight = kMax;
    w[1].armsBottom = 16;
    w[2].armsRight = 16;
    w[2].armsBottom = 16;
    w[2].holdOffsetX = kMin;
    CharacterFileSpec spec = SampleCharacterSpec(tolva::model::kCharacterFileVersion);
    for (auto& f : spec.builtInFrames)
        f.rect = {kMin, kMin, kMax, kMax};
    const std::string file = mod.path("Players/Huge/Player.qvchar");
    tolva::fs::makeDirectories(mod.path("Players/Huge"));
    ASSERT_TRUE(writeBytes(file, BuildCharacterFile(spec)));
    ASSERT_TRUE(GameplayModFixture::writePicture(mod.path("Players/Huge/Normal.png"), 8, 8, [](int, int) { return QColor(0, 0, 255); }));
    ASSERT_TRUE(GameplayModFixture::writePicture(mod.path("Players/Huge/Mask.png"), 8, 8, [](int, int) { return QColor(255, 255, 255); }));
    DlgWeaponEditor dlg;
    loadCharacter(dlg, file);
    for (int row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        select(dlg, row);
        control<QCheckBox>(dlg, 1296)->click();
        EXPECT_EQ(dlg.previewPicture().width(), 160);
    }
    // Shifted past the pane's edge, the weapon is simply not seen.
    select(dlg, 0);
    // Weapon 0's holdOffsetX of INT32_MAX moves it wholly out of the pane, so the centre is black.
    EXPECT_EQ(dlg.previewPicture().pixel(80, 80), kBlack);
}
} // namespace

// Each line reached by the mouse steps in windowinput::kThreeLinesByMouse must become the one
// selected row. The name, exp and icon must be that row's. Edits typed then must land in that row
// only, show in its label, and survive OK, save and reload.
TEST_F(WeaponEditorTest, TheLineReachedByTheMouseIsTheWeaponShownEditedAndSaved)
{
    for (int i = 0; i < 3; ++i)
        for (QVMOD_WEAPON_LEVEL_STRUCT& level : g_OpenMod.config.weapons[size_t(i)].levels)
            level.levelUpExp = 10 + i;
    DlgWeaponEditor dlg;
    ASSERT_TRUE(windowinput::showWindowOf(&dlg));
    auto* list = control<QListWidget>(dlg, 1279);
    int exp[3] = {10, 11, 12};
    const char* names[3] = {"Blaster", "Lobber", "Needle"};
    bool edited[3] = {};
    // A row may be reached again after it was edited. It must then show the edited name and exp,
    // which proves the earlier edit went into that row.
    for (const windowinput::LineStep& step : windowinput::kThreeLinesByMouse) {
        const int n = step.row;
        SCOPED_TRACE(testing::Message() << "kind " << step.kind << " to " << n);
        windowinput::reachLine(list, step);
        ASSERT_EQ(list->selectedItems().size(), 1);
        ASSERT_EQ(list->row(list->selectedItems().first()), n);
        // edited[n] decides whether row n should show its new "Clicked n" name or its name from
        // SetUp.
        const QString name = edited[n] ? QStringLiteral("Clicked %1").arg(n) : QString::fromLatin1(names[n]);
        EXPECT_EQ(control<QLineEdit>(dlg, 1163)->text(), name);
        EXPECT_EQ(control<QLineEdit>(dlg, 1286)->text(), QString::number(exp[n]));
        EXPECT_EQ(dlg.iconPicture().pixel(10, 10), kIconCells[n]);
        exp[n] = 70 + n;
        type(dlg, 1286, QString::number(exp[n]));
        type(dlg, 1163, QStringLiteral("Clicked %1").arg(n));
        edited[n] = true;
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(list->item(row)->text(), edited[row] ? QStringLiteral("[%1] Clicked %2").arg(row, 3, 10, QLatin1Char('0')).arg(row)
                                                           : QStringLiteral("[%1] %2").arg(row, 3, 10, QLatin1Char('0')).arg(QString::fromLatin1(names[row])));
    }
    // OK copies every row's edits into the open mod before Save. The reload checks each row's name
    // and its last typed exp.
    click(dlg, 1283);
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    ModConfigResource back;
    ASSERT_TRUE(back.Load(mod.modFolder(), false, false, false));
    ASSERT_EQ(back.weapons.size(), 3u);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(std::string(back.weapons[size_t(row)].name), "Clicked " + std::to_string(row));
        EXPECT_EQ(back.weapons[size_t(row)].levels[0].levelUpExp, exp[row]);
    }
}
