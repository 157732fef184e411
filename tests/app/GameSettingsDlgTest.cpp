/*
 * Tests GameSettingsDlg as the main window runs it through its Mod Settings command, on a freshly
 * made mod that starts out unmodified. run() installs a scripted UI whose dialog handler calls
 * OnInitDialog, applies the test's edits and then accept(), and it returns the dialog's result as
 * the modal run would. The tests check the label beside each field, the range each number field
 * allows keystroke by keystroke, and what OK writes into g_OpenMod.config and m_Modified. They
 * also check the values after a save and a load, and the collectable preview the dialog draws.
 */
#include "app/GameSettingsDlg.h"
#include "tests/app/MainWindowFixture.h"
#include "model/TolvaBitMap.h"
#include "platform/gfx.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <climits>

using namespace tolva::app;
using namespace tolva::model;

namespace {
struct GameSettingsTest : MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        setStartupMod(makeMod());
        open();
        window->m_Modified = false;
    }
    // Controls are looked up by the object name "id" followed by the number.
    template <class T>
    static T* field(QDialog& d, int id)
    {
        return d.findChild<T*>(QStringLiteral("id%1").arg(id));
    }
    // Runs Mod Settings with a handler that edits the dialog before OK.
    int run(const std::function<void(GameSettingsDlg&)>& edit)
    {
        // This stays -1 if the command never reaches the dialog handler.
        int result = -1;
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            auto& dlg = static_cast<GameSettingsDlg&>(d);
            // The controls are filled from the mod before the test's edits. accept() then applies
            // them, and its result is both recorded and returned as the run's result.
            dlg.OnInitDialog();
            edit(dlg);
            dlg.accept();
            result = dlg.result();
            return result;
        });
        window->OnCommand(mainwnd::IDC_MOD_SETTINGS);
        return result;
    }
};

// What a person reads beside a control: the nearest label to its left on its line.
std::string labelBeside(const QWidget& window, const QWidget& control)
{
    // Both rectangles are mapped into the window's coordinates so that labels and controls in
    // different parents can be compared.
    const QRect c(control.mapTo(&window, QPoint(0, 0)), control.size());
    const QLabel* nearest = nullptr;
    int nearestGap = INT_MAX;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QRect r(label->mapTo(&window, QPoint(0, 0)), label->size());
        // A label counts only if it is visible, has text, ends strictly left of the control, and
        // spans the control's vertical centre.
        if (!label->isVisible() || label->text().isEmpty() || r.right() >= c.left() || r.top() > c.center().y() ||
            r.bottom() < c.center().y())
            continue;
        // The smallest horizontal gap wins. With equal gaps, the label found first stays.
        if (c.left() - r.right() < nearestGap) {
            nearestGap = c.left() - r.right();
            nearest = label;
        }
    }
    return nearest ? nearest->text().toStdString() : "<no label>";
}
} // namespace

// The shown window names each field as the mod's settings name it, and the collectable
// rectangle's last two fields for what they hold under either setting.
TEST_F(GameSettingsTest, ShownWindowLabelsEachFieldAsTheModNamesIt)
{
    // Boxes 1129 and 1130 share one label, as do 1131 and 1132: no other label stands between the
    // first box and the second. The leading spaces in two labels are matched exactly.
    const struct {
        int id;
        const char* label;
    } fields[] = {{1181, "Mod Title:"},
                  {1182, "Mod Author:"},
                  {1183, "Mod Version:"},
                  {1170, "Save Slot Count:"},
                  {1168, " Core Drown Flag:"},
                  {1169, "Core Drown Event:"},
                  {1164, "Everyone Died Event:"},
                  {1165, "Drown Event:"},
                  {1166, " Death Event:"},
                  {1386, "Title Screen Music:"},
                  {1388, "Net Menu Music:"},
                  {1202, "Starting Map:"},
                  {1129, "Start Position:"},
                  {1130, "Start Position:"},
                  {1126, "Starting Event:"},
                  {1186, "Starting HP:"},
                  {1187, "/"},
                  {1128, "Player Facing:"},
                  {1203, "Intro Sequence Map:"},
                  {1127, "Intro Event:"},
                  {1131, "Intro Coords:"},
                  {1132, "Intro Coords:"}};
    // editRectsAsXYWH switches the rectangle's third and fourth boxes between edges and sizes.
    const struct {
        bool xywh;
        const char* third;
        const char* fourth;
    } settings[] = {{false, "Right:", "Bottom:"}, {true, "Width:", "Height:"}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.xywh ? "x, y, width, height" : "edges");
        g_Options.editRectsAsXYWH = setting.xywh;
        ScriptedUi ui;
        const auto read = [&](QDialog& d) {
            for (const auto& f : fields) {
                SCOPED_TRACE(f.id);
                QWidget* control = field<QWidget>(d, f.id);
                ASSERT_TRUE(control);
                EXPECT_EQ(labelBeside(d, *control), f.label);
            }
            // Checkboxes 1102 to 1109 are the eight start-flag boxes, all inside one titled group
            // box.
            for (int id = 1102; id <= 1109; ++id) {
                auto* group = qobject_cast<QGroupBox*>(field<QCheckBox>(d, id)->parentWidget());
                ASSERT_TRUE(group) << id;
                EXPECT_EQ(group->title(), "Starting Flags") << id;
            }
            const char* rect[4] = {"X:", "Y:", setting.third, setting.fourth};
            for (int i = 0; i < 4; ++i) {
                auto* box = field<QLineEdit>(d, 1133 + i);
                EXPECT_EQ(labelBeside(d, *box), rect[i]) << i;
                EXPECT_EQ(box->accessibleName().toStdString(), rect[i]) << i;
            }
        };
        ui.answerDialog([&](QDialog& d) {
            // Showing the dialog and waiting for it to be exposed lays out the geometry, and
            // labelBeside needs that because it skips labels that are not visible.
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            read(d);
            // Rejecting leaves the mod as it was for the second setting.
            d.reject();
            return int(QDialog::Rejected);
        });
        window->OnCommand(mainwnd::IDC_MOD_SETTINGS);
    }
}

// Edges at the limits of 32 bits, as a mod file may hold them: shown, edited and taken back
// with OK, under either setting, they come back as they were.
TEST_F(GameSettingsTest, ExtremeCollectableRectangleComesBackAsItWas)
{
    // In width form each side spans the whole 32-bit range, so INT32_MAX minus INT32_MIN does not
    // fit an int32. The edges must still come back exact.
    for (bool xywh : {false, true}) {
        SCOPED_TRACE(xywh);
        g_Options.editRectsAsXYWH = xywh;
        ModConfigResource& mod = g_OpenMod.config;
        mod.allowCollectables = true;
        mod.collectableSurface = 16;
        mod.collectableLeft = INT32_MIN;
        mod.collectableTop = INT32_MIN;
        mod.collectableRight = INT32_MAX;
        mod.collectableBottom = INT32_MAX;
        EXPECT_EQ(run([&](GameSettingsDlg& d) {
                      // The title is changed so that OK has a change to apply; OK without a change
                      // counts as Cancel, as the test after this one shows.
                      field<QLineEdit>(d, 1181)->setText(xywh ? "Sizes" : "Edges");
                      // Typed again key by key: every step redraws the preview.
                      for (int id = 1133; id <= 1136; ++id) {
                          auto* box = field<QLineEdit>(d, id);
                          const QString shown = box->text();
                          box->clear();
                          QTest::keyClicks(box, shown);
                          EXPECT_EQ(box->text(), shown) << id;
                      }
                  }),
                  QDialog::Accepted);
        EXPECT_EQ(mod.collectableLeft, INT32_MIN);
        EXPECT_EQ(mod.collectableTop, INT32_MIN);
        EXPECT_EQ(mod.collectableRight, INT32_MAX);
        EXPECT_EQ(mod.collectableBottom, INT32_MAX);
    }
}

// accept() runs, yet with nothing edited the result is Rejected and the config compares equal to
// the copy taken before.
TEST_F(GameSettingsTest, OkWithoutAChangeIsCancelAndMarksNothing)
{
    const ModConfigResource before = g_OpenMod.config;
    EXPECT_EQ(run([](GameSettingsDlg&) {}), QDialog::Rejected);
    EXPECT_FALSE(window->m_Modified);
    EXPECT_TRUE(g_OpenMod.config == before);
}

TEST_F(GameSettingsTest, EditedFieldsComeBackAndMarkTheModModified)
{
    // Ticking box 1103 sets bit 0x02, so 0x1234 becomes 0x1236: the low byte goes from 0x34 to
    // 0x36 and 0x1200 is kept.
    g_OpenMod.config.startFlags = 0x1234;
    EXPECT_EQ(run([](GameSettingsDlg& d) {
                  field<QLineEdit>(d, 1181)->setText("New Title");
                  field<QLineEdit>(d, 1186)->setText("7");
                  field<QCheckBox>(d, 1103)->setChecked(true);
                  field<QComboBox>(d, 1202)->setCurrentIndex(0);
                  // Box 1371 is the one that sets allowCollectables.
                  field<QCheckBox>(d, 1371)->setChecked(true);
              }),
              QDialog::Accepted);
    EXPECT_TRUE(window->m_Modified);
    const ModConfigResource& mod = g_OpenMod.config;
    EXPECT_STREQ(mod.title, "New Title");
    EXPECT_EQ(mod.startHp, 7);
    EXPECT_EQ(mod.startMap, 0);
    EXPECT_TRUE(mod.allowCollectables);
    // Bit 1 ticked in the low byte; the bits above the eight boxes stay.
    EXPECT_EQ(mod.startFlags, (0x1200u | (0x34u | 0x02u)));
}

// The mod file keeps 127 characters of the title, and the author is kept to 12 as it is
// typed: what goes past is left out and named by the note under the field, and the mod
// gets what the field shows. A plain text says nothing.
TEST_F(GameSettingsTest, WhatGoesPastTheTitleOrAuthorIsLeftOutAndSaid)
{
    const struct Case {
        const char* what;
        int id;
        QString typed;
        std::string stored;
        QString note;
    } cases[] = {
        {"a title past 127 characters", 1181, QString(125, u'T') + QStringLiteral("Gun!"), std::string(125, 'T') + "Gu",
         QStringLiteral("Left out \"n!\": past 127 characters.")},
        {"a plain title", 1181, QStringLiteral("Plain"), "Plain", {}},
        {"a title beyond ASCII", 1181, QString::fromUtf8("Caf\u00e9"), "Caf\xe9", {}},
        {"an author past 12 characters", 1182, QStringLiteral("abcdefghijklmnop"), "abcdefghijkl",
         QStringLiteral("Left out \"mnop\": past 12 characters.")},
        {"a plain author", 1182, QStringLiteral("Ann"), "Ann", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is not checked here. The note is checked inside the handler, and the stored
        // text is checked after the run.
        run([&](GameSettingsDlg& d) {
            ASSERT_TRUE(windowinput::showWindowOf(&d));
            auto* edit = field<QLineEdit>(d, c.id);
            auto* note = d.findChild<QLabel*>(QStringLiteral("id%1-note").arg(c.id));
            ASSERT_TRUE(edit && note);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Delete);
            windowinput::typeText(edit, c.typed);
            EXPECT_EQ(note->text(), c.note);
            EXPECT_EQ(note->isVisible(), !c.note.isEmpty());
        });
        const ModConfigResource& mod = g_OpenMod.config;
        EXPECT_EQ(std::string(c.id == 1181 ? mod.title : mod.author), c.stored);
    }
}

// Save Slot Count and Death Event reach the mod as they are edited. By OK nothing is left to
// apply, so the result is Rejected, yet the mod holds 300 and 123 and is marked modified.
TEST_F(GameSettingsTest, StraightWritesChangeTheModAndMarkItEvenAsCancel)
{
    EXPECT_EQ(run([](GameSettingsDlg& d) {
                  auto* saveSlots = field<QLineEdit>(d, 1170);
                  saveSlots->clear();
                  QTest::keyClicks(saveSlots, "350");
                  // Typing "350" gives "300", so this field clamps to its maximum where the byte
                  // fields refuse the key.
                  EXPECT_EQ(saveSlots->text(), "300");
                  auto* death = field<QLineEdit>(d, 1166);
                  death->setText("123");
              }),
              QDialog::Rejected);
    EXPECT_EQ(g_OpenMod.config.saveSlotCount, 300);
    EXPECT_EQ(g_OpenMod.config.deathEvent, 123);
    EXPECT_TRUE(window->m_Modified);
}

TEST_F(GameSettingsTest, ByteFieldsTakeOnlyWhatTheyStoreAndDigitFieldsOnlyDigits)
{
    // HP and Max HP are stored as bytes, Facing is one of eight directions: a keystroke that
    // would leave the range is refused, so what the field shows is what is stored.
    EXPECT_EQ(run([](GameSettingsDlg& d) {
                  const struct {
                      int id;
                      const char* typed;
                      const char* shown;
                  } cases[] = {{1186, "300", "30"}, {1187, "-1", "1"}, {1128, "2x56", "2"},
                               {1186, "255", "255"}, {1187, "256", "25"}};
                  for (const auto& c : cases) {
                      SCOPED_TRACE(c.typed);
                      auto* box = field<QLineEdit>(d, c.id);
                      box->clear();
                      QTest::keyClicks(box, c.typed);
                      EXPECT_EQ(box->text(), c.shown);
                  }
                  // The box still holds "2" from the Facing case above.
                  QTest::keyClicks(field<QLineEdit>(d, 1128), "9");
                  EXPECT_EQ(field<QLineEdit>(d, 1128)->text(), "2") << "29 is past the eight directions";
                  // The version parts take digits only.
                  for (int id : {1183, 1184, 1185, 1188}) {
                      SCOPED_TRACE(id);
                      auto* digit = field<QLineEdit>(d, id);
                      digit->clear();
                      QTest::keyClicks(digit, "x");
                      EXPECT_EQ(digit->text(), "");
                      QTest::keyClicks(digit, "-");
                      EXPECT_EQ(digit->text(), "");
                      QTest::keyClicks(digit, "3");
                      EXPECT_EQ(digit->text(), "3");
                  }
              }),
              QDialog::Accepted);
    // Later cases overwrite earlier ones in the same box: HP ends at 255 and Max HP at 25.
    const ModConfigResource& mod = g_OpenMod.config;
    EXPECT_EQ(mod.startHp, 255);
    EXPECT_EQ(mod.startMaxHp, 25);
    EXPECT_EQ(mod.startFacing, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mod.version.numbers[i], 3) << i;
}

// Each kind of number field, typed into key by key: what it shows is what the dialog shows
// when it is opened again after OK, and again after the mod file is saved and loaded.
TEST_F(GameSettingsTest, NumberFieldsKeepWhatTheyShow)
{
    // Where a keystroke is refused the digit simply stops: five nines stop at "9999" in an
    // unsigned 16-bit box. Ten nines exceed 2147483647, so only nine stay. A final 9 in
    // "-2147483649" would pass INT32_MIN. The event fields instead clamp the whole value to 9999.
    const struct {
        const char* kind;
        int id;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"Start Position, unsigned 16-bit, past its end", 1129, "99999", "9999"},
        {"Start Position, unsigned 16-bit, negative", 1130, "-7", "7"},
        {"Intro Coords, unsigned 16-bit, negative", 1131, "-7", "7"},
        {"Intro Coords, letters", 1132, "12x", "12"},
        {"Starting Event, clamped to 9999", 1126, "12345", "9999"},
        {"Intro Event, clamped to 9999", 1127, "10000", "9999"},
        {"Player Facing, 0 to 7", 1128, "97", "7"},
        {"Starting HP, unsigned byte", 1186, "300", "30"},
        {"collectable edge, signed 32-bit, past its end", 1133, "99999999999", "999999999"},
        {"collectable edge, signed 32-bit, past its low end", 1135, "-2147483649", "-214748364"},
        {"Save Slot Count, at most 300", 1170, "350", "300"},
    };
    g_OpenMod.config.allowCollectables = true;   // its fields take typing only when on
    const ModConfigResource start = g_OpenMod.config;
    // This reads a box right after OnInitDialog and rejects the dialog, so the mod is not touched.
    const auto shownOnOpening = [&](int id) {
        QString text;
        ScriptedUi ui;
        ui.answerDialog([&](QDialog& d) {
            static_cast<GameSettingsDlg&>(d).OnInitDialog();
            text = field<QLineEdit>(d, id)->text();
            return int(QDialog::Rejected);
        });
        window->OnCommand(mainwnd::IDC_MOD_SETTINGS);
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.typed);
        // Every case starts from the same config, so one case's edit does not show in the next.
        g_OpenMod.config = start;
        run([&](GameSettingsDlg& d) {
            auto* box = field<QLineEdit>(d, c.id);
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            EXPECT_EQ(box->text(), c.shown);
        });
        EXPECT_EQ(shownOnOpening(c.id), c.shown) << "opened again";
        // Save writes to the mod's folder, and the copy loaded back from there replaces the open
        // config before the dialog is read again.
        const std::string folder = g_OpenMod.config.path;
        ASSERT_TRUE(g_OpenMod.config.Save(false));
        ModConfigResource back;
        ASSERT_TRUE(back.Load(folder, false, false, false));
        g_OpenMod.config = back;
        EXPECT_EQ(shownOnOpening(c.id), c.shown) << "saved and loaded again";
    }
}

TEST_F(GameSettingsTest, VersionDigitsAdvanceAndAuthorIsCutWhileTyping)
{
    std::strcpy(g_OpenMod.config.author, "An author longer than twelve");
    GameSettingsDlg dlg(window.get());
    // The author box shows dlg.author, which the test sets here directly because it builds the
    // dialog without the command.
    dlg.author = g_OpenMod.config.author;
    dlg.OnInitDialog();
    dlg.show();
    // The dialog is made the active window so that focus moves between the version parts take
    // effect.
    QApplication::setActiveWindow(&dlg);
    auto* author = field<QLineEdit>(dlg, 1182);
    EXPECT_EQ(author->text().toStdString(), dlg.author);   // a stored author is not cut when shown
    author->clear();
    QTest::keyClicks(author, "abcdefghijklmnop");
    EXPECT_EQ(author->text(), "abcdefghijkl");

    auto* d1 = field<QLineEdit>(dlg, 1183);
    auto* d2 = field<QLineEdit>(dlg, 1184);
    d1->setFocus();
    d1->selectAll();
    // One digit typed into the first version part moves focus on to the second.
    QTest::keyClick(d1, Qt::Key_5);
    EXPECT_EQ(d1->text(), "5");
    EXPECT_TRUE(d2->hasFocus());
    // The part keeps only the last digit it is given.
    d2->setText("37");   // a second digit typed after the old one
    EXPECT_EQ(d2->text(), "7");
    // Emptying the second part moves focus back to the first.
    d2->clear();
    EXPECT_TRUE(d1->hasFocus());
    d1->setText("-4");
    EXPECT_EQ(d1->text(), "4");
}

TEST_F(GameSettingsTest, RectanglesInXywhAndTheHudBoxes)
{
    g_Options.editRectsAsXYWH = true;
    g_OpenMod.config.collectableLeft = 16;
    g_OpenMod.config.collectableTop = 32;
    g_OpenMod.config.collectableRight = 48;
    g_OpenMod.config.collectableBottom = 64;
    g_OpenMod.config.drawHealthBar = true;
    g_OpenMod.config.drawHealth = true;
    run([](GameSettingsDlg& d) {
        // Edges 16..48 and 32..64 show as a width and a height of 32 each.
        EXPECT_EQ(field<QLineEdit>(d, 1135)->text(), "32");
        EXPECT_EQ(field<QLineEdit>(d, 1136)->text(), "32");
        EXPECT_FALSE(field<QComboBox>(d, 1372)->isEnabled());
        auto* bar = field<QCheckBox>(d, 1373);
        auto* health = field<QCheckBox>(d, 1374);
        EXPECT_TRUE(health->isChecked() && health->isEnabled());
        // Clicking box 1373 clears it, unticks box 1374 and disables it, and OK stores both as
        // false.
        bar->click();
        EXPECT_FALSE(health->isChecked());
        EXPECT_FALSE(health->isEnabled());
    });
    // Showing the rectangle as sizes leaves its stored right and bottom edges as they were.
    EXPECT_EQ(g_OpenMod.config.collectableRight, 48);
    EXPECT_EQ(g_OpenMod.config.collectableBottom, 64);
    EXPECT_FALSE(g_OpenMod.config.drawHealthBar);
    EXPECT_FALSE(g_OpenMod.config.drawHealth);
}

// The collectable rectangle in width-and-height form, typed as a user types it: a size
// whose far edge 32 bits cannot hold is refused at the key, and OK, a save and a load keep
// the edges the fields show, with nothing wrapped.
TEST_F(GameSettingsTest, ACollectableSizePastTheFarEdgeIsRefused)
{
    g_Options.editRectsAsXYWH = true;
    ModConfigResource& mod = g_OpenMod.config;
    mod.allowCollectables = true;
    mod.collectableLeft = 0;
    mod.collectableTop = 0;
    mod.collectableRight = 16;
    mod.collectableBottom = 16;
    // The order matters: X and Y are typed before the width and height, so the size is checked
    // against the new near edge.
    const std::pair<int, const char*> typed[] = {
        {1133, "2000000000"}, {1135, "2000000000"}, {1134, "-2000000000"}, {1136, "-2000000000"}};
    // With X at 2000000000, a ninth digit in the width would put the right edge at 2200000000,
    // past INT32_MAX, so the width stops at 20000000 and the right edge is 2020000000. The height
    // stops the same way on the negative side.
    const std::pair<int, const char*> shown[] = {
        {1133, "2000000000"}, {1135, "20000000"}, {1134, "-2000000000"}, {1136, "-20000000"}};
    EXPECT_EQ(run([&](GameSettingsDlg& d) {
                  for (const auto& [id, text] : typed) {
                      auto* box = field<QLineEdit>(d, id);
                      box->selectAll();
                      QTest::keyClick(box, Qt::Key_Backspace);
                      QTest::keyClicks(box, QString::fromLatin1(text));
                  }
                  for (const auto& [id, text] : shown)
                      EXPECT_EQ(field<QLineEdit>(d, id)->text(), text) << id;
              }),
              QDialog::Accepted);
    const std::string folder = mod.path;
    ASSERT_TRUE(mod.Save(false));
    ModConfigResource back;
    ASSERT_TRUE(back.Load(folder, false, false, false));
    EXPECT_EQ(back.collectableLeft, 2000000000);
    EXPECT_EQ(back.collectableRight, 2020000000) << "no wrap";
    EXPECT_EQ(back.collectableTop, -2000000000);
    EXPECT_EQ(back.collectableBottom, -2020000000) << "no wrap";
    g_OpenMod.config = back;
    run([&](GameSettingsDlg& d) {
        for (const auto& [id, text] : shown)
            EXPECT_EQ(field<QLineEdit>(d, id)->text(), text) << id << " after a save and a load";
    });
}

// The longer side is scaled to 90 in the 96 frame and the shape is centred: 32 by 16 gives 90 by
// 45 at y 26. Sizes of zero or below give an empty rectangle.
TEST(GameSettingsPreview, RectangleIsScaledAndCentred)
{
    struct Case {
        int sw, sh;
        QRect expected;
    } cases[] = {{16, 16, {3, 3, 90, 90}}, {32, 16, {3, 26, 90, 45}}, {8, 16, {26, 3, 45, 90}}, {0, 0, {}}, {-5, 3, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sw);
        EXPECT_EQ(GameSettingsDlg::PreviewRect(96, 96, c.sw, c.sh), c.expected);
    }
}

// The preview shows what was drawn: the fill, and the part of the rectangle that lies on the
// picture stretched into its share of the destination; never pixels nobody drew.
TEST_F(GameSettingsTest, CollectablePreviewShowsTheFillAndThePictureOnly)
{
    namespace gfx = tolva::gfx;
    // A 16 by 16 sheet filled red is saved and loaded as surface 8, so any red pixel in the
    // preview comes from this picture.
    gfx::Bitmap sheet(16, 16, 32);
    gfx::fillRect(sheet, sheet.rect(), gfx::rgb(200, 10, 10));
    ASSERT_TRUE(sheet.savePng(dir.file("Item.png")));
    TolvaBitMap* picture = g_OpenMod.Surface(8);
    ASSERT_TRUE(picture->Load(dir.file("Item.png")));
    g_OpenMod.config.allowCollectables = true;
    g_OpenMod.config.collectableSurface = 8;
    const QRgb fill = qRgb(0, 0, 0x20), red = qRgb(200, 10, 10);
    struct Case {
        int left, top, right, bottom;
        QRect red;   // where the picture lands in the 96 x 96 frame; the rest is the fill
    } cases[] = {
        {0, 0, 16, 16, {3, 3, 90, 90}},
        {8, 8, 24, 24, {3, 3, 45, 45}},      // past the picture's right and bottom edges
        {-8, 0, 8, 16, {48, 3, 45, 90}},     // starts left of the picture
        {0, 0, 0, 0, {}},                    // empty: the filled frame only
        {20, 20, 30, 30, {}},                // wholly off the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        g_OpenMod.config.collectableLeft = c.left;
        g_OpenMod.config.collectableTop = c.top;
        g_OpenMod.config.collectableRight = c.right;
        g_OpenMod.config.collectableBottom = c.bottom;
        run([&](GameSettingsDlg& d) {
            auto* allow = field<QCheckBox>(d, 1371);
            // Toggling twice redraws twice; each picture must be the same.
            for (int round = 0; round < 2; ++round) {
                // Two clicks leave the checkbox as it was while each one redraws the preview.
                allow->click();
                allow->click();
                const QImage shown = field<QLabel>(d, 1370)->pixmap().toImage();
                ASSERT_EQ(shown.size(), QSize(96, 96));
                int wrong = 0;
                for (int y = 0; y < 96; ++y)
                    for (int x = 0; x < 96; ++x)
                        wrong += (shown.pixel(x, y) & 0xFFFFFF) != ((c.red.contains(x, y) ? red : fill) & 0xFFFFFF);
                EXPECT_EQ(wrong, 0) << "round " << round;
            }
        });
    }
}
