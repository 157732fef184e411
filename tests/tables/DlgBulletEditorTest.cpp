// The Bullet Editor driven as a user would: its list commands, its edits, its copy locks,
// its preview and its write-back into the open mod.
#include "platform/console.h"
#include "platform/fs.h"
#include "tables/DlgBulletEditor.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/WindowInput.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace tolva::tables;
using namespace tolva::model;

using tolva::gfx::rgb;
using tolva::ui::Answer;

namespace {
// Blue, as SetUp paints the sprite part of Bullet.png; the preview compares its pixels against
// these four colours exactly.
constexpr tolva::gfx::Color kSprite = rgb(0, 0, 255);
constexpr tolva::gfx::Color kGreen = rgb(0, 255, 0);
constexpr tolva::gfx::Color kRed = rgb(255, 0, 0);
constexpr tolva::gfx::Color kBlack = rgb(0, 0, 0);

// Each test gets a fresh mod fixture with a 128 x 64 Bullet.png and three bullets given as name,
// left, top, right and bottom; Spark alone carries boxes and damage, and Flame alone carries
// flags.
class BulletEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Bullet.png: blue where sprites lie (x below 64), transparent beyond.
        ASSERT_TRUE(GameplayModFixture::writePicture(mod.modFolder() + "/Bullet.png", 128, 64, [](int x, int) {
            return x < 64 ? QColor(0, 0, 255) : QColor(0, 0, 0, 0);
        }));
        auto& bullets = g_OpenMod.config.bullets;
        bullets.push_back(GameplayModFixture::bullet("Spark", 0, 0, 16, 16));
        bullets.push_back(GameplayModFixture::bullet("Flame", 16, 16, 48, 32));
        bullets.push_back(GameplayModFixture::bullet("Orb", 32, 0, 48, 16));
        bullets[0].boundingWidth = 4;
        bullets[0].boundingHeight = 4;
        bullets[0].collisionWidth = 2;
        bullets[0].collisionHeight = 3;
        bullets[0].damage = 7;
        // 0x8013: the box 1321 shows the 0x10 bit, and 0x8003 lies outside every flag box.
        bullets[1].flags = 0x8003 | 0x10;
    }

    // Controls are found by the object name "id" plus their number; a missing one fails the test
    // with that number and yields null.
    template <class T = QWidget>
    T* control(DlgBulletEditor& dlg, int id)
    {
        T* w = dlg.findChild<T*>(QStringLiteral("id%1").arg(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // Text goes in as key presses, not setText, so the field's validator sees every digit;
    // ExtremeValuesDrawInsideThePane depends on this.
    void type(DlgBulletEditor& dlg, int id, const QString& text)
    {
        QLineEdit* edit = control<QLineEdit>(dlg, id);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void click(DlgBulletEditor& dlg, int id) { QTest::mouseClick(control<QPushButton>(dlg, id), Qt::LeftButton); }
    // 1318 is the bullet list; setting its current row is what loads a bullet into the fields.
    void select(DlgBulletEditor& dlg, int row) { control<QListWidget>(dlg, 1318)->setCurrentRow(row); }

    GameplayModFixture mod;
};

TEST_F(BulletEditorTest, OpensOnTheFirstBulletWithItsValues)
{
    DlgBulletEditor dlg;
    EXPECT_EQ(dlg.windowTitle(), "Bullet Editor");
    auto* list = control<QListWidget>(dlg, 1318);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "[001] Flame");
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(control<QLineEdit>(dlg, 1297)->text(), "Spark");
    EXPECT_EQ(control<QLineEdit>(dlg, 1337)->text(), "7");
    // Flame spans 16,16 to 48,32, so 1326 shows the width 48 - 16 = 32 and 1327 shows the height
    // 32 - 16 = 16.
    select(dlg, 1);
    // The sprite shows as position and size.
    EXPECT_EQ(control<QLineEdit>(dlg, 1324)->text(), "16");
    EXPECT_EQ(control<QLineEdit>(dlg, 1326)->text(), "32");
    EXPECT_EQ(control<QLineEdit>(dlg, 1327)->text(), "16");
    EXPECT_TRUE(control<QCheckBox>(dlg, 1321)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dlg, 1319)->isChecked());
    EXPECT_FALSE(dlg.hasUnsavedEdits());
}

// Starting from 0x8013, the toggles show that 1319 owns 0x4, 1321 owns 0x10 and 1323 owns 0x40,
// while 0x8003 is never touched.
TEST_F(BulletEditorTest, FlagBoxesTouchOnlyTheirOwnBits)
{
    DlgBulletEditor dlg;
    select(dlg, 1);
    struct Case {
        int box;
        int32_t expected;
    } cases[] = {{1319, 0x8017}, {1321, 0x8007}, {1323, 0x8047}, {1319, 0x8043}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        control<QCheckBox>(dlg, c.box)->click();
        EXPECT_EQ(dlg.bullets()[1].flags, c.expected);
    }
    // OK (1317) accepts the dialog and writes the edited list into g_OpenMod.
    click(dlg, 1317);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_OpenMod.config.bullets[1].flags, 0x8043);
}

// Moving the corner shifts right and bottom by the same amount: left 16 to 20 moves right 48 to
// 52, and top 16 to 8 moves bottom 32 to 24.
TEST_F(BulletEditorTest, SpriteEditsKeepTheSizeWhenTheCornerMoves)
{
    DlgBulletEditor dlg;
    select(dlg, 1);   // 16, 16 .. 48, 32
    type(dlg, 1324, "20");
    type(dlg, 1325, "8");
    const QVMOD_BULLET_STRUCT& b = dlg.bullets()[1];
    EXPECT_EQ(b.spriteLeft, 20);
    EXPECT_EQ(b.spriteRight, 52);
    EXPECT_EQ(b.spriteTop, 8);
    EXPECT_EQ(b.spriteBottom, 24);
    // Width and height count from the new corner: 20 + 5 = 25 and 8 + 6 = 14.
    type(dlg, 1326, "5");
    type(dlg, 1327, "6");
    EXPECT_EQ(b.spriteRight, 25);
    EXPECT_EQ(b.spriteBottom, 14);
    // Text without a leading number stores 0.
    control<QLineEdit>(dlg, 1338)->setText(QStringLiteral("x12"));
    EXPECT_EQ(b.hits, 0);
    control<QLineEdit>(dlg, 1338)->setText(QStringLiteral("12x"));
    EXPECT_EQ(b.hits, 12);
    EXPECT_TRUE(dlg.hasUnsavedEdits());
}

// Each lock is checked while Spark is shown; moving to Flame then copies Spark's group of values
// over Flame's.
TEST_F(BulletEditorTest, CopyLocksCarryTheirGroupIntoTheNextBullet)
{
    struct Case {
        int lockBox;
        std::function<void(const QVMOD_BULLET_STRUCT& copied, const QVMOD_BULLET_STRUCT& own)> check;
    } cases[] = {
        {1330, [](auto& c, auto&) { EXPECT_EQ(c.damage, 7); }},
        // Only the five boxed bits are copied; the others stay the bullet's own.
        {1328, [](auto& c, auto&) { EXPECT_EQ(c.flags, 0x8003); }},
        {1332, [](auto& c, auto&) { EXPECT_EQ(c.boundingWidth, 4); EXPECT_EQ(c.boundingHeight, 4); }},
        {1333, [](auto& c, auto&) { EXPECT_EQ(c.collisionWidth, 2); EXPECT_EQ(c.collisionHeight, 3); }},
        // The shown rectangle lands whole: its right and bottom follow the shown size.
        {1331, [](auto& c, auto&) {
             EXPECT_EQ(c.spriteLeft, 0); EXPECT_EQ(c.spriteTop, 0);
             EXPECT_EQ(c.spriteRight, 16); EXPECT_EQ(c.spriteBottom, 16);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lockBox);
        // A new dialog for each case, so no lock from an earlier case is still set.
        DlgBulletEditor dlg;
        control<QCheckBox>(dlg, c.lockBox)->click();
        select(dlg, 1);
        const QVMOD_BULLET_STRUCT& copied = dlg.bullets()[1];
        c.check(copied, g_OpenMod.config.bullets[1]);
        // The other groups keep the selected bullet's own values.
        if (c.lockBox != 1328) {
            // Flame's own 0x8013, kept because the flag group was not locked.
            EXPECT_EQ(copied.flags, 0x8013);
        }
        if (c.lockBox != 1331) {
            EXPECT_EQ(copied.spriteRight, 48);
        }
        // Values carried by a lock count as an unsaved edit.
        EXPECT_TRUE(dlg.hasUnsavedEdits());
    }
}

// Add (1314) appends a bullet with a zero rectangle and selects it; Duplicate (1315) appends a
// copy and selects it.
TEST_F(BulletEditorTest, AddDuplicateAndDelete)
{
    DlgBulletEditor dlg;
    auto* list = control<QListWidget>(dlg, 1318);
    click(dlg, 1314);
    ASSERT_EQ(dlg.bullets().size(), 4u);
    EXPECT_EQ(list->item(3)->text(), "[003] Unnamed Bullet");
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(dlg.bullets()[3], GameplayModFixture::bullet("Unnamed Bullet", 0, 0, 0, 0));

    // A long name is cut to the field's 63 characters.
    type(dlg, 1297, QString(60, u'N'));
    EXPECT_EQ(list->item(3)->text(), "[003] " + QString(60, u'N'));
    click(dlg, 1315);
    ASSERT_EQ(dlg.bullets().size(), 5u);
    // The copy's suffix is cut to fit: 60 characters of name leave room for only 3 more.
    EXPECT_EQ(std::string(dlg.bullets()[4].name), std::string(60, 'N') + " (D");
    EXPECT_EQ(list->currentRow(), 4);

    select(dlg, 0);
    click(dlg, 1316);
    ASSERT_EQ(dlg.bullets().size(), 4u);
    EXPECT_EQ(std::string(dlg.bullets()[0].name), "Flame");
    // After a delete the selection lands on the last row, 3, not on the row that took the deleted
    // one's place; the labels are renumbered.
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(list->item(0)->text(), "[000] Flame");
}

TEST_F(BulletEditorTest, ThePreviewEmptiesWhenNoBulletIsSelected)
{
    DlgBulletEditor dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* list = control<QListWidget>(dlg, 1318);
    // Spark's 16 x 16 sprite fills the pane at scale 10, so (10, 10) lies on it.
    ASSERT_EQ(dlg.previewPicture().pixel(10, 10), kSprite);
    // Ctrl and a click on the selected entry deselect it, as a user would.
    const QPoint entry = list->viewport()->mapTo(&dlg, list->visualItemRect(list->item(0)).center());
    // The click goes through the window at a point mapped into the dialog, so it reaches the list
    // as a real press would.
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, Qt::ControlModifier, entry);
    ASSERT_TRUE(list->selectedItems().isEmpty());
    // These points cover the sprite, the bounding box (40..120) and the collision box (60..100 by
    // 50..110): none of them is drawn.
    for (QPoint p : {QPoint(10, 10), QPoint(80, 80), QPoint(60, 50)})
        EXPECT_EQ(dlg.previewPicture().pixel(p.x(), p.y()), kBlack) << p.x() << "," << p.y();
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, entry);
    EXPECT_EQ(dlg.previewPicture().pixel(10, 10), kSprite);
    // Deleting every bullet leaves nothing to show.
    for (int i = 0; i < 3; ++i)
        click(dlg, 1316);
    ASSERT_TRUE(dlg.bullets().empty());
    // Flame is 32 x 16, so at scale 5 it fills 160 x 80 from y 40, and (80, 70) lay on it.
    for (QPoint p : {QPoint(10, 10), QPoint(80, 70)})   // the last one shown, "Flame", covered (80, 70)
        EXPECT_EQ(dlg.previewPicture().pixel(p.x(), p.y()), kBlack) << p.x() << "," << p.y();
}

// A new ScriptedUi per case answers the one message box; the caption and the unchanged count show
// that nothing was done.
TEST_F(BulletEditorTest, DuplicateAndDeleteNeedASelection)
{
    for (int id : {1315, 1316}) {
        SCOPED_TRACE(id);
        DlgBulletEditor dlg;
        control<QListWidget>(dlg, 1318)->clearSelection();
        ScriptedUi ui;
        ui.answerMessage(Answer::Ok, "Select a bullet first.");
        click(dlg, id);
        ASSERT_EQ(ui.prompts().size(), 1u);
        EXPECT_EQ(ui.prompts()[0].caption, "Error");
        EXPECT_EQ(dlg.bullets().size(), 3u);
    }
}

// GameplayModFixture::weapon("Gun", 2) makes a level that points at bullet 2, Orb, before the
// delete.
TEST_F(BulletEditorTest, DeletingMovesLaterBulletsUpAndLeavesWeaponLevelsAlone)
{
    g_OpenMod.config.weapons.push_back(GameplayModFixture::weapon("Gun", 2));
    DlgBulletEditor dlg;
    select(dlg, 1);
    click(dlg, 1316);
    click(dlg, 1317);
    ASSERT_EQ(g_OpenMod.config.bullets.size(), 2u);
    EXPECT_EQ(std::string(g_OpenMod.config.bullets[1].name), "Orb");
    // The level still says 2, which now lies past the end; nothing renumbers it.
    EXPECT_EQ(g_OpenMod.config.weapons[0].levels[0].bullet, 2);
}

TEST_F(BulletEditorTest, SavingAnEmptyListLeavesNoBullets)
{
    DlgBulletEditor dlg;
    for (int i = 0; i < 3; ++i)
        click(dlg, 1316);
    EXPECT_TRUE(dlg.bullets().empty());
    click(dlg, 1317);
    EXPECT_TRUE(g_OpenMod.config.bullets.empty());
}

// Each sprite width and height is typed after its corner, so right = 9 + 12 = 21 and bottom = 10 +
// 14 = 24.
TEST_F(BulletEditorTest, SaveAndReloadKeepsEveryField)
{
    DlgBulletEditor dlg;
    select(dlg, 2);
    const std::pair<int, const char*> edits[] = {{1297, "Comet"}, {1337, "11"}, {1338, "3"}, {1339, "250"},
                                                  {1340, "5"},      {1341, "6"},  {1342, "7"}, {1343, "8"},
                                                  {1324, "9"},      {1325, "10"}, {1326, "12"}, {1327, "14"}};
    for (auto [id, text] : edits)
        type(dlg, id, QString::fromLatin1(text));
    control<QCheckBox>(dlg, 1322)->click();
    click(dlg, 1317);
    // Save, then a fresh load from the mod folder, proves that the fields reach the file and do
    // not only live in memory.
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    ModConfigResource back;
    ASSERT_TRUE(back.Load(mod.modFolder(), false, false, false));
    ASSERT_EQ(back.bullets.size(), 3u);
    const QVMOD_BULLET_STRUCT& b = back.bullets[2];
    EXPECT_EQ(std::string(b.name), "Comet");
    EXPECT_EQ(b.damage, 11);
    EXPECT_EQ(b.hits, 3);
    EXPECT_EQ(b.range, 250);
    EXPECT_EQ(b.boundingWidth, 5);
    EXPECT_EQ(b.boundingHeight, 6);
    EXPECT_EQ(b.collisionWidth, 7);
    EXPECT_EQ(b.collisionHeight, 8);
    EXPECT_EQ(b.spriteLeft, 9);
    EXPECT_EQ(b.spriteTop, 10);
    EXPECT_EQ(b.spriteRight, 21);
    EXPECT_EQ(b.spriteBottom, 24);
    // Orb had no flags, so the 1322 box alone gives 0x20.
    EXPECT_EQ(b.flags, 0x20);
    EXPECT_EQ(back.bullets[0], g_OpenMod.config.bullets[0]);
    EXPECT_EQ(back.bullets[1], g_OpenMod.config.bullets[1]);
}

TEST_F(BulletEditorTest, PreviewDrawsTheSpriteAndBothBoxesAroundTheCentre)
{
    struct Case {
        const char* what;
        QVMOD_BULLET_STRUCT bullet;
        std::vector<std::pair<QPoint, tolva::gfx::Color>> pixels;
    };
    // The box values are half sizes: at scale 10 a bounding width of 4 reaches 40 pixels to each
    // side of the centre.
    auto withBoxes = [](QVMOD_BULLET_STRUCT b, int bw, int bh, int cw, int ch) {
        b.boundingWidth = bw;
        b.boundingHeight = bh;
        b.collisionWidth = cw;
        b.collisionHeight = ch;
        return b;
    };
    const Case cases[] = {
        // 16 x 16 at scale 10: centre (80, 80); bounding box 40..120, collision 60..100 by 50..110.
        {"square", withBoxes(GameplayModFixture::bullet("a", 0, 0, 16, 16), 4, 4, 2, 3),
         {{{40, 40}, kGreen}, {{119, 119}, kGreen}, {{120, 80}, kSprite}, {{60, 50}, kRed},
          {{99, 109}, kRed}, {{10, 10}, kSprite}, {{159, 159}, kSprite}}},
        // 32 x 16 at scale 5: 160 x 80 from y 40; centre (120, 80).
        {"wide", withBoxes(GameplayModFixture::bullet("b", 0, 0, 32, 16), 2, 2, 0, 0),
         {{{0, 39}, kBlack}, {{0, 40}, kSprite}, {{159, 119}, kSprite}, {{0, 120}, kBlack},
          {{110, 70}, kGreen}, {{129, 89}, kGreen}}},
        // Boxes larger than the pane are cut at its edges.
        {"boxes beyond the pane", withBoxes(GameplayModFixture::bullet("c", 0, 0, 16, 16), 100, 100, 0, 0),
         {{{0, 0}, kGreen}, {{159, 159}, kGreen}, {{0, 80}, kGreen}, {{80, 80}, kSprite}}},
        // The part of the sprite outside the picture stays black.
        {"sprite beyond the picture", withBoxes(GameplayModFixture::bullet("d", 112, 48, 144, 80), 0, 0, 0, 0),
         {{{10, 10}, kBlack}, {{150, 150}, kBlack}}},
        // A sprite without area has no scale: the pane is black.
        {"no area", withBoxes(GameplayModFixture::bullet("e", 5, 5, 5, 5), 4, 4, 4, 4),
         {{{80, 80}, kBlack}, {{40, 40}, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With this bullet as the only one, the dialog opens showing it.
        g_OpenMod.config.bullets = {c.bullet};
        DlgBulletEditor dlg;
        const tolva::gfx::Bitmap& pane = dlg.previewPicture();
        ASSERT_EQ(pane.width(), 160);
        for (auto [p, colour] : c.pixels)
            EXPECT_EQ(pane.pixel(p.x(), p.y()), colour) << p.x() << "," << p.y();
    }
}

TEST_F(BulletEditorTest, PictureFallsBackToTheBaseDataAndReportsWhenMissing)
{
    // Base data: red sprites.
    ASSERT_TRUE(GameplayModFixture::writePicture(mod.path("data/Bullet.png"), 64, 64,
                                                 [](int, int) { return QColor(255, 0, 0); }));
    // With the mod's own picture gone, the dialog has to find one in the base data.
    tolva::fs::removeFile(mod.modFolder() + "/Bullet.png");
    {
        tolva::console::Capture console;
        DlgBulletEditor dlg;
        EXPECT_EQ(dlg.previewPicture().pixel(10, 10), kRed);
        EXPECT_FALSE(console.contains("failed to load the bullet image!!!"));
    }
    tolva::fs::removeFile(mod.path("data/Bullet.png"));
    tolva::console::Capture console;
    DlgBulletEditor dlg;
    // The message appears only once neither picture exists, and it ends with "\r\n".
    EXPECT_TRUE(console.contains("failed to load the bullet image!!!\r\n"));
    EXPECT_EQ(dlg.previewPicture().pixel(10, 10), kBlack);
    // Editing still works without a picture.
    type(dlg, 1326, "40");
    EXPECT_EQ(dlg.bullets()[0].spriteRight, 40);
}

TEST_F(BulletEditorTest, ClosingWithUnsavedEditsAsks)
{
    struct Case {
        Answer answer;
        bool stillOpen;
        int result;
        bool written;
    } cases[] = {{Answer::Cancel, true, QDialog::Rejected, false},
                 {Answer::No, false, QDialog::Rejected, false},
                 {Answer::Yes, false, QDialog::Accepted, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // The Yes case writes a fourth bullet, so each case starts again from three.
        g_OpenMod.config.bullets.resize(3);
        DlgBulletEditor dlg;
        dlg.show();
        // Adding a bullet is the unsaved edit that makes closing ask.
        click(dlg, 1314);
        ScriptedUi ui;
        ui.answerMessage(c.answer, "Do you want to save your changes?");
        dlg.close();
        EXPECT_EQ(dlg.isVisible(), c.stillOpen);
        if (!c.stillOpen) {
            EXPECT_EQ(dlg.result(), c.result);
        }
        EXPECT_EQ(g_OpenMod.config.bullets.size(), c.written ? 4u : 3u);
        // Hides the dialog left open by Cancel, so it does not stay up into the next case.
        dlg.hide();
    }
    // Without edits, and with Escape, the editor goes without a question.
    g_OpenMod.config.bullets.resize(3);
    DlgBulletEditor quiet;
    quiet.show();
    {
        // This ScriptedUi is given no answer, so the close must finish without showing a message
        // box.
        ScriptedUi ui;
        quiet.close();
    }
    EXPECT_FALSE(quiet.isVisible());
    DlgBulletEditor escaped;
    escaped.show();
    click(escaped, 1314);
    {
        ScriptedUi ui;
        // Return does not close the editor; Escape then rejects it without asking and without
        // writing the added bullet.
        QTest::keyClick(&escaped, Qt::Key_Return);
        EXPECT_TRUE(escaped.isVisible());
        QTest::keyClick(&escaped, Qt::Key_Escape);
    }
    EXPECT_FALSE(escaped.isVisible());
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
    EXPECT_EQ(g_OpenMod.config.bullets.size(), 3u);
}
} // namespace

namespace {
TEST_F(BulletEditorTest, ExtremeValuesDrawInsideThePane)
{
    // Sizes reach both ends of int32, so scaling, the width (right - left) and the half sizes are
    // all tested at their limits.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    QVMOD_BULLET_STRUCT huge = GameplayModFixture::bullet("huge boxes", 0, 0, 16, 16);
    huge.boundingWidth = huge.boundingHeight = kMax;
    huge.collisionWidth = huge.collisionHeight = kMin;
    g_OpenMod.config.bullets = {huge, GameplayModFixture::bullet("far sprite", kMin, kMin, kMax, kMax),
                                GameplayModFixture::bullet("inverted", 16, 16, 0, 0)};
    DlgBulletEditor dlg;
    // The bounding box clamps to the pane's edges.
    EXPECT_EQ(dlg.previewPicture().pixel(0, 80), kGreen);
    EXPECT_EQ(dlg.previewPicture().pixel(159, 80), kGreen);
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        select(dlg, row);
        // The far sprite's width is wider than int32 and the inverted one's is negative: neither
        // is drawn.
        EXPECT_EQ(dlg.previewPicture().pixel(80, 80), kBlack);
    }
    // A digit that would take the number beyond 32 bits is refused: neither clamped nor wrapped.
    select(dlg, 0);
    type(dlg, 1340, "99999999999999");
    // A tenth digit would give 9999999999, beyond 2147483647, so each further key press is dropped
    // and the first nine digits stay.
    EXPECT_EQ(control<QLineEdit>(dlg, 1340)->text(), QStringLiteral("999999999"));
    EXPECT_EQ(dlg.bullets()[0].boundingWidth, 999999999);
}
} // namespace

TEST_F(BulletEditorTest, TheLineReachedByTheMouseIsTheBulletShownEditedAndSaved)
{
    for (int i = 0; i < 3; ++i)
        g_OpenMod.config.bullets[size_t(i)].damage = 5 + i;
    DlgBulletEditor dlg;
    ASSERT_TRUE(windowinput::showWindowOf(&dlg));
    auto* list = control<QListWidget>(dlg, 1318);
    // The values the test expects each row to show; they are updated as the rows are edited.
    int damage[3] = {5, 6, 7};
    const char* names[3] = {"Spark", "Flame", "Orb"};
    bool edited[3] = {};
    // Each step reaches a row by one kind of mouse action; a row that is visited again must show
    // the edit made on the earlier visit.
    for (const windowinput::LineStep& step : windowinput::kThreeLinesByMouse) {
        const int n = step.row;
        SCOPED_TRACE(testing::Message() << "kind " << step.kind << " to " << n);
        windowinput::reachLine(list, step);
        ASSERT_EQ(list->selectedItems().size(), 1);
        ASSERT_EQ(list->row(list->selectedItems().first()), n);
        const QString name = edited[n] ? QStringLiteral("Clicked %1").arg(n) : QString::fromLatin1(names[n]);
        EXPECT_EQ(control<QLineEdit>(dlg, 1297)->text(), name);
        EXPECT_EQ(control<QLineEdit>(dlg, 1337)->text(), QString::number(damage[n]));
        // The new damage 60 + n and the name "Clicked n" mark which bullet the edit reached.
        damage[n] = 60 + n;
        type(dlg, 1337, QString::number(damage[n]));
        type(dlg, 1297, QStringLiteral("Clicked %1").arg(n));
        edited[n] = true;
        // Every label is checked, so an edit that went to a row other than the one selected is
        // caught at once.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(list->item(row)->text(), edited[row] ? QStringLiteral("[%1] Clicked %2").arg(row, 3, 10, QLatin1Char('0')).arg(row)
                                                           : QStringLiteral("[%1] %2").arg(row, 3, 10, QLatin1Char('0')).arg(QString::fromLatin1(names[row])));
    }
    click(dlg, 1317);
    ASSERT_TRUE(g_OpenMod.config.Save(false));
    ModConfigResource back;
    ASSERT_TRUE(back.Load(mod.modFolder(), false, false, false));
    ASSERT_EQ(back.bullets.size(), 3u);
    // After the save and reload, each row holds the last values typed while it was selected.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(std::string(back.bullets[size_t(row)].name), "Clicked " + std::to_string(row));
        EXPECT_EQ(back.bullets[size_t(row)].damage, damage[row]);
    }
}
