// The map properties dialog as a real widget: its controls filled from a record and the
// open mod, the changes OK reports, the renames on disk and the previews.
#include "mapedit/TolvaMapPropertiesDlg.h"

#include "widgets/MainWindowLink.h"
#include "model/EditorMod.h"
#include "model/TolvaBitMap.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/gfx.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace tolva::widgets;
using namespace tolva::mapedit;
using namespace tolva::model;

namespace fs = tolva::fs;
using tolva::ui::Answer;

namespace {

// The main window's lists as the dialog sees them.
class FakeMainWindow final : public MainWindowLink {
public:
    // The names the fake hands back from listTexts, set by each test; SetUp fills them out of
    // order and in mixed letter case.
    std::vector<std::string> tilesets, spritesets, backgrounds;
    QWidget* mainWidget() override { return nullptr; }
    bool isModModified() const override { return false; }
    void setModModified(bool) override {}
    void rewriteMapListLine(int) override {}
    void refreshLists() override {}
    std::vector<std::string> listTexts(NameList which) const override
    {
        // Tilesets and Spritesets pick their own vector; any other NameList value gets the
        // backgrounds.
        return which == NameList::Tilesets ? tilesets : which == NameList::Spritesets ? spritesets : backgrounds;
    }
    // The skin bitmap is never filled by the fake, so the dialog gets whatever a
    // default-constructed TolvaBitMap holds.
    const TolvaBitMap& skinImage() const override { return m_skin; }
    void openMapTab(int) override {}
    void openScript(const std::string&, int) override {}

private:
    TolvaBitMap m_skin;
};

// Builds a mod map entry that has only its file name set. At most sizeof m.file - 1 characters are
// copied.
QVMOD_MAP_STRUCT mapEntry(const char* file)
{
    QVMOD_MAP_STRUCT m;
    std::strncpy(m.file, file, sizeof m.file - 1);
    return m;
}

// The six files a map owns under Stage/. writeMapFiles can leave out ".tsc", the script, so the
// rename test can check a map without one.
const char* const kMapExtensions[] = {".qvm", ".qve", ".qvpr", ".qvn", ".tsc", ".qvcm"};

class MapPropertiesTest : public ::testing::Test {
protected:
    // Each test starts from one mod in the temp folder. It has two areas, two map entries ("Cave"
    // and "lake") and a record that stands for entry 0. The test tables call SetUp and TearDown
    // again for each row, so every row starts from this same state.
    void SetUp() override
    {
        // Saved so TearDown can put the global link back after the fake has stood in for it.
        m_previousLink = g_MainDlg;
        g_MainDlg = &link;
        // Out of order on purpose: the dialog must show {"0", "A", "b"}, and a record name such as
        // "a" must still find "A".
        link.tilesets = {"b", "A", "0"};
        link.spritesets = {"Npc2", "npc1"};
        link.backgrounds = {"Sky", "0"};
        ModConfigResource& mod = g_OpenMod.config;
        mod.Clear();
        mod.path = dir.path();
        ASSERT_TRUE(fs::makeDirectories(dir.file("Stage")));
        ASSERT_TRUE(fs::makeDirectories(dir.file("Npc")));
        mod.AddArea("Default Area");
        mod.AddArea("Caves");
        // The second entry, "lake", is what a rename to "lake" or "LAKE" collides with.
        mod.maps = {mapEntry("Cave"), mapEntry("lake")};
        record.setFile("Cave");
        record.setCaption("The Cave");
        record.setTileset("A");
        record.setBackground("Sky");
        record.setSpritesheet1("npc1");
        // "Missing" is in no list, so sheet 2's box opens with no entry chosen (index -1).
        record.setSpritesheet2("Missing");
        // The scroll type, boss and area values become the combo indices the first test expects:
        // 2, 3 and 1.
        record.scrollType = 2;
        record.bossFightId = 3;
        record.area = 1;
        record.mapIndex = 0;
    }
    void TearDown() override
    {
        // Clears the global mod so the next row or test cannot see this one's maps or areas.
        g_OpenMod.Clear();
        g_MainDlg = m_previousLink;
    }

    // A shown dialog on the record, edited from the main window (no size).
    std::unique_ptr<TolvaMapPropertiesDlg> openDialog(int width = -1, int height = -1)
    {
        // The fields are set before show(), because the dialog fills its controls from them when
        // it is shown. A width or height of -1 means no size, which leaves the size fields
        // disabled and empty.
        auto dialog = std::make_unique<TolvaMapPropertiesDlg>();
        dialog->m_pStageRecord = &record;
        dialog->m_OriginalName = "Cave";
        dialog->m_Width = width;
        dialog->m_Height = height;
        dialog->show();
        return dialog;
    }
    template <class T>
    static T* child(QDialog& dialog, int id)
    {
        // Controls are found by object name, "id" followed by the number; for example, 1070 looks
        // up "id1070".
        return dialog.findChild<T*>(QStringLiteral("id%1").arg(id));
    }
    static QStringList entries(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Presses OK; the dialog's result, or -1 while it stays open.
    static int pressOk(QDialog& dialog)
    {
        // Console output is captured while OK is handled. A refusal keeps the dialog visible, and
        // that is reported as -1 rather than a QDialog result.
        tolva::console::Capture quiet;
        child<QPushButton>(dialog, 1)->click();
        return dialog.isVisible() ? -1 : dialog.result();
    }
    void writeMapFiles(const std::string& name, bool withScript = true)
    {
        // Each file holds its own name, so "Stage/Cave.qvm" contains "Cave.qvm". After a rename,
        // the contents show which file it came from.
        for (const char* ext : kMapExtensions)
            if (withScript || std::strcmp(ext, ".tsc") != 0) {
                ASSERT_TRUE(writeBytes(dir.file("Stage/" + name + ext), name + ext));
            }
    }

    // Any question nobody expected fails the test instead of waiting for a click.
    ScriptedUi noPrompts;
    // The members are built in the order declared, so noPrompts is in place before the folder,
    // link and record, and it is destroyed last.
    TempDir dir;
    FakeMainWindow link;
    StageRecord record;

private:
    // The link that was global before SetUp; TearDown restores it.
    MainWindowLink* m_previousLink = nullptr;
};

} // namespace

TEST_F(MapPropertiesTest, OpensWithTheRecordTheMainWindowsListsAndTheModsAreas)
{
    // Lower-case and upper-case forms of the listed names: the boxes must still choose "A" and
    // "npc1".
    record.setTileset("a");
    record.setSpritesheet1("NPC1");
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Map Properties");
    EXPECT_EQ(child<QLineEdit>(*dialog, 1070)->text(), "Cave");
    EXPECT_EQ(child<QLineEdit>(*dialog, 1071)->text(), "The Cave");
    // Sorted lists; the record's names are found without regard to letter case.
    EXPECT_EQ(entries(child<QComboBox>(*dialog, 1072)), (QStringList{"0", "A", "b"}));
    EXPECT_EQ(child<QComboBox>(*dialog, 1072)->currentText(), "A");
    EXPECT_EQ(child<QComboBox>(*dialog, 1074)->currentText(), "Sky");
    EXPECT_EQ(entries(child<QComboBox>(*dialog, 1075)), (QStringList{"npc1", "Npc2"}));
    EXPECT_EQ(child<QComboBox>(*dialog, 1075)->currentText(), "npc1");
    EXPECT_EQ(child<QComboBox>(*dialog, 1076)->currentIndex(), -1);   // not in the list
    const QStringList scroll = entries(child<QComboBox>(*dialog, 1073));
    // Scroll types 0 to 8, each shown as "<n> - <text>".
    ASSERT_EQ(scroll.size(), 9);
    EXPECT_EQ(scroll[2], "2 - follow forground");
    EXPECT_EQ(scroll[6], "6 - scroll left (layered), items falling left");
    EXPECT_EQ(scroll[8], "8 - hide");
    EXPECT_EQ(child<QComboBox>(*dialog, 1073)->currentIndex(), 2);
    const QStringList bosses = entries(child<QComboBox>(*dialog, 1077));
    // Ten boss entries. The test checks only the "<n> - " prefix and a non-empty text after it,
    // except for entry 0.
    ASSERT_EQ(bosses.size(), 10);
    EXPECT_EQ(bosses[0], "0 - No special boss");
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(bosses[i].startsWith(QStringLiteral("%1 - ").arg(i)) && bosses[i].size() > 4) << i;
    EXPECT_EQ(child<QComboBox>(*dialog, 1077)->currentIndex(), 3);
    // Areas are labelled with a three-digit index in brackets, in the mod's order.
    EXPECT_EQ(entries(child<QComboBox>(*dialog, 1080)), (QStringList{"[000] Default Area", "[001] Caves"}));
    EXPECT_EQ(child<QComboBox>(*dialog, 1080)->currentIndex(), 1);
    // Opened without a size: the size fields are disabled and empty.
    EXPECT_FALSE(child<QLineEdit>(*dialog, 1078)->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(*dialog, 1078)->text().isEmpty());
    EXPECT_FALSE(child<QLineEdit>(*dialog, 1079)->isEnabled());
    EXPECT_EQ(child<QLineEdit>(*dialog, 1078)->toolTip(),
              "The total width of the map. Minimum Widescreen Width = 29");

    // With a size given, both fields are enabled and show the numbers.
    auto sized = openDialog(21, 16);
    EXPECT_TRUE(child<QLineEdit>(*sized, 1078)->isEnabled());
    EXPECT_EQ(child<QLineEdit>(*sized, 1078)->text(), "21");
    EXPECT_EQ(child<QLineEdit>(*sized, 1079)->text(), "16");
}

TEST_F(MapPropertiesTest, OkWithoutAChangeIsCancelAndABoxClickedTwiceIsAChange)
{
    const StageRecord before = record;
    {
        auto dialog = openDialog(21, 16);
        // Nothing edited, so OK ends as Rejected, and m_Changed and the size stay as they were.
        EXPECT_EQ(pressOk(*dialog), QDialog::Rejected);
        EXPECT_FALSE(dialog->m_Changed);
        EXPECT_EQ(dialog->m_Width, 21);
    }
    EXPECT_EQ(record, before);
    auto dialog = openDialog();
    QCheckBox* box = child<QCheckBox>(*dialog, 1359);
    // Two clicks leave the box as it started, yet the dialog still counts this as a change: OK
    // gives Accepted with m_Changed set, while the record compares equal.
    box->click();
    box->click();
    EXPECT_EQ(pressOk(*dialog), QDialog::Accepted);
    EXPECT_TRUE(dialog->m_Changed);
    EXPECT_FALSE(dialog->m_ImagesChanged);
    EXPECT_EQ(record, before);
    // A dialog opened without a size still reports -1 for both after OK.
    EXPECT_EQ(dialog->m_Width, -1);
    EXPECT_EQ(dialog->m_Height, -1);
}

TEST_F(MapPropertiesTest, EachControlChangesItsFieldAndOnlyPicturesReportImages)
{
    struct Row {
        const char* label;
        std::function<void(QDialog&)> edit;
        std::function<bool(const StageRecord&)> check;
        bool images;
    };
    // Indices refer to the sorted lists. Tileset 2 is "b" in {"0", "A", "b"}, background 0 is "0"
    // in {"0", "Sky"}, and sheet 2 index 1 is "Npc2" in {"npc1", "Npc2"}. Only the tileset and
    // background rows expect m_ImagesChanged.
    const Row rows[] = {
        {"tileset", [](QDialog& d) { child<QComboBox>(d, 1072)->setCurrentIndex(2); },
         [](const StageRecord& r) { return std::strcmp(r.tileset, "b") == 0; }, true},
        {"background", [](QDialog& d) { child<QComboBox>(d, 1074)->setCurrentIndex(0); },
         [](const StageRecord& r) { return std::strcmp(r.background, "0") == 0; }, true},
        {"sheet 2", [](QDialog& d) { child<QComboBox>(d, 1076)->setCurrentIndex(1); },
         [](const StageRecord& r) { return std::strcmp(r.spritesheet2, "Npc2") == 0; }, false},
        {"scroll type 8", [](QDialog& d) { child<QComboBox>(d, 1073)->setCurrentIndex(8); },
         [](const StageRecord& r) { return r.scrollType == 8; }, false},
        {"boss", [](QDialog& d) { child<QComboBox>(d, 1077)->setCurrentIndex(9); },
         [](const StageRecord& r) { return r.bossFightId == 9; }, false},
        {"area", [](QDialog& d) { child<QComboBox>(d, 1080)->setCurrentIndex(0); },
         [](const StageRecord& r) { return r.area == 0; }, false},
        {"caption", [](QDialog& d) { child<QLineEdit>(d, 1071)->setText("Other"); },
         [](const StageRecord& r) { return std::strcmp(r.caption, "Other") == 0; }, false},
        {"share pickups", [](QDialog& d) { child<QCheckBox>(d, 1360)->click(); },
         [](const StageRecord& r) { return r.sharePickups; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The fixture is reset for each row so the edits of one row do not carry into the next.
        SetUp();
        const StageRecord before = record;
        auto dialog = openDialog();
        row.edit(*dialog);
        EXPECT_EQ(pressOk(*dialog), QDialog::Accepted);
        EXPECT_TRUE(row.check(record));
        EXPECT_EQ(dialog->m_ImagesChanged, row.images);
        // The other fields stay as they were; the name keeps the files where they are.
        EXPECT_STREQ(record.file, before.file);
        // A change that is not a rename leaves m_OriginalName, and so the map's files, untouched.
        EXPECT_EQ(dialog->m_OriginalName, "Cave");
        TearDown();
    }
}

TEST_F(MapPropertiesTest, ANameListWithoutSelectionKeepsTheRecordsName)
{
    auto dialog = openDialog();
    // With no tileset chosen, the record keeps "A". Only the caption edit makes OK count as a
    // change, and since no picture changed, m_ImagesChanged stays false.
    child<QComboBox>(*dialog, 1072)->setCurrentIndex(-1);
    child<QLineEdit>(*dialog, 1071)->setText("Changed");
    EXPECT_EQ(pressOk(*dialog), QDialog::Accepted);
    EXPECT_STREQ(record.tileset, "A");
    EXPECT_STREQ(record.spritesheet2, "Missing");
    EXPECT_FALSE(dialog->m_ImagesChanged);
}

TEST_F(MapPropertiesTest, TheSizeFieldsReportTheTypedSize)
{
    auto dialog = openDialog(21, 16);
    // Only the width is edited; the height keeps its opening value of 16.
    child<QLineEdit>(*dialog, 1078)->setText("40");
    EXPECT_EQ(pressOk(*dialog), QDialog::Accepted);
    EXPECT_EQ(dialog->m_Width, 40);
    EXPECT_EQ(dialog->m_Height, 16);
}

// An assistive tool reads each size field by what it holds, not by the "X" between them.
TEST_F(MapPropertiesTest, TheSizeFieldsAreReadByTheirOwnNames)
{
    auto dialog = openDialog(21, 16);
    // The accessible name comes from each QLineEdit's own interface and must name width or height.
    for (const auto& [id, name] : {std::pair{1078, "Map Size width"}, std::pair{1079, "Map Size height"}}) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(child<QLineEdit>(*dialog, id));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), name);
    }
}

TEST_F(MapPropertiesTest, ANewNameRenamesEveryFileOfTheMap)
{
    struct Row {
        const char* label;
        const char* typed;
        bool withScript;
    };
    // "CAVE" differs from "Cave" only in letter case, yet it still has to move every file to the
    // new spelling.
    const Row rows[] = {{"new name", "Grotto", true}, {"without a script", "Hollow", false},
                        {"letter case only", "CAVE", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        SetUp();
        writeMapFiles("Cave", row.withScript);
        auto dialog = openDialog();
        child<QLineEdit>(*dialog, 1070)->setText(row.typed);
        ASSERT_EQ(pressOk(*dialog), QDialog::Accepted);
        EXPECT_STREQ(record.file, row.typed);
        EXPECT_EQ(dialog->m_OriginalName, row.typed);
        for (const char* ext : kMapExtensions) {
            SCOPED_TRACE(ext);
            // The script file exists under the new name only if the row wrote one.
            const bool expected = row.withScript || std::strcmp(ext, ".tsc") != 0;
            EXPECT_EQ(fs::isRegularFile(dir.file(std::string("Stage/") + row.typed + ext)), expected);
            if (expected) {
                // The contents are still the old file's ("Cave.qvm" and so on), which shows the
                // file was moved and not written again.
                EXPECT_EQ(readBytes(dir.file(std::string("Stage/") + row.typed + ext)), std::string("Cave") + ext);
            }
            EXPECT_FALSE(fs::isRegularFile(dir.file(std::string("Stage/Cave") + ext)));
        }
        TearDown();
    }
}

TEST_F(MapPropertiesTest, BadNewNamesAreRefusedWithTheDialogStillOpen)
{
    struct Row {
        const char* typed;
        const char* message;
        const char* existingFile;   // a file of the new name already on disk
    };
    // "LAKE" and "lake" collide with the second map entry in either case. "Taken" collides with a
    // file already on disk. Names holding a path separator or "..", and the empty name, are
    // refused as not plain.
    const Row rows[] = {
        {"LAKE", "Map with this name already exists!", nullptr},
        {"lake", "Map with this name already exists!", nullptr},
        {"Taken", "Files of a map with this name already exist!", "Stage/Taken.qvn"},
        {"../Out", "The map name must be a plain file name!", nullptr},
        {"a/b", "The map name must be a plain file name!", nullptr},
        {"", "The map name must be a plain file name!", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        SetUp();
        writeMapFiles("Cave");
        if (row.existingFile) {
            ASSERT_TRUE(writeBytes(dir.file(row.existingFile), "keep"));
        }
        const StageRecord before = record;
        auto dialog = openDialog();
        child<QLineEdit>(*dialog, 1070)->setText(row.typed);
        {
            // Answers the one expected error box. pressOk then returns -1 because the dialog stays
            // open, and the box's caption must be "Error!".
            ScriptedUi ui;
            ui.answerMessage(Answer::Ok, row.message);
            EXPECT_EQ(pressOk(*dialog), -1);
            EXPECT_EQ(ui.prompts().back().caption, "Error!");
        }
        // A refusal leaves the record, m_OriginalName, every Cave file and the other file
        // unchanged.
        EXPECT_EQ(record, before);
        EXPECT_EQ(dialog->m_OriginalName, "Cave");
        for (const char* ext : kMapExtensions)
            EXPECT_EQ(readBytes(dir.file(std::string("Stage/Cave") + ext)), std::string("Cave") + ext) << ext;
        if (row.existingFile) {
            EXPECT_EQ(readBytes(dir.file(row.existingFile)), "keep");
        }
        TearDown();
    }
}

// A new map has no m_OriginalName and no files on disk, so OK only sets the record's file name and
// m_OriginalName.
TEST_F(MapPropertiesTest, ANewMapNeedsANameButRenamesNothing)
{
    StageRecord fresh;
    fresh.setTileset("0");
    TolvaMapPropertiesDlg dialog;
    dialog.m_pStageRecord = &fresh;
    dialog.m_Width = 21;
    dialog.m_Height = 16;
    dialog.show();
    child<QLineEdit>(dialog, 1071)->setText("Caption only");
    {
        ScriptedUi ui;
        // The empty name field is refused, just as in a rename.
        ui.answerMessage(Answer::Ok, "The map name must be a plain file name!");
        EXPECT_EQ(pressOk(dialog), -1);
    }
    child<QLineEdit>(dialog, 1070)->setText("Fresh");
    EXPECT_EQ(pressOk(dialog), QDialog::Accepted);
    EXPECT_STREQ(fresh.file, "Fresh");
    EXPECT_EQ(dialog.m_OriginalName, "Fresh");
}

TEST_F(MapPropertiesTest, ChoosingAnEntryDrawsThePicturesTopLeftOnBlack)
{
    // A 4 x 3 blue picture with a green bottom-right dot, saved under both the tileset name "b"
    // and the background name "0".
    tolva::gfx::Bitmap picture(4, 3, 32);
    tolva::gfx::fillRect(picture, picture.rect(), 0x0000FF);
    picture.setPixel(3, 2, 0x00FF00);
    ASSERT_TRUE(picture.savePng(dir.file("Stage/Prtb.png")));
    ASSERT_TRUE(picture.savePng(dir.file("bk0.png")));
    auto dialog = openDialog();

    child<QComboBox>(*dialog, 1072)->setCurrentIndex(2);   // "b"
    const tolva::gfx::Bitmap& tiles = dialog->previewContent(1131);
    ASSERT_FALSE(tiles.isNull());
    EXPECT_EQ(tiles.pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(tiles.pixel(3, 2), 0x00FF00u);
    // The frame is larger than the picture, and anything past column 3 or row 2 stays black (0).
    EXPECT_EQ(tiles.pixel(4, 0), 0u);   // beyond the picture: black
    EXPECT_EQ(tiles.pixel(0, 3), 0u);

    // A sheet whose picture is missing leaves the frame black.
    child<QComboBox>(*dialog, 1075)->setCurrentIndex(1);
    // Sheet 1 index 1 is "Npc2", which has no picture. The tileset and sprite sheet previews share
    // frame 1131, so that frame turns black.
    const tolva::gfx::Bitmap& black = dialog->previewContent(1131);
    EXPECT_EQ(black.pixel(0, 0), 0u);
    EXPECT_EQ(black.pixel(3, 2), 0u);

    child<QComboBox>(*dialog, 1074)->setCurrentIndex(0);   // "0": bk0.png
    EXPECT_EQ(dialog->previewContent(1132).pixel(0, 0), 0x0000FFu);
}

// A preview decodes out of the mod's picture budget like every picture of the mod: a
// picture the budget has no room for is not decoded (the frame stays black), and the part
// kept for the frame leaves the budget as it was.
TEST_F(MapPropertiesTest, APreviewIsDecodedOutOfTheModsPictureBudget)
{
    // At 32 bits, 64 x 32 pixels need 64 * 32 * 4 = 8192 bytes of budget.
    tolva::gfx::Bitmap picture(64, 32, 32);
    tolva::gfx::fillRect(picture, picture.rect(), 0x0000FF);
    ASSERT_TRUE(picture.savePng(dir.file("Stage/Prtb.png")));
    ASSERT_TRUE(picture.savePng(dir.file("bk0.png")));
    auto dialog = openDialog();
    PictureBudget& budget = g_OpenMod.pictureBudget;
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room);
        // All but a byte less than the picture's dots at 32 bits, or all but those.
        std::optional<PictureBudget::Share> taken =
            budget.take(budget.left() - (room ? 64 * 32 * 4 : 64 * 32 * 4 - 1));
        ASSERT_TRUE(taken);
        const int64_t left = budget.left();
        // Another entry first (its picture is missing), then the picture's.
        child<QComboBox>(*dialog, 1072)->setCurrentIndex(1);
        child<QComboBox>(*dialog, 1072)->setCurrentIndex(2);   // "b"
        child<QComboBox>(*dialog, 1074)->setCurrentIndex(1);
        child<QComboBox>(*dialog, 1074)->setCurrentIndex(0);   // "0": bk0.png
        for (int frame : {1131, 1132})
            EXPECT_EQ(dialog->previewContent(frame).pixel(0, 0), room ? 0x0000FFu : 0u) << frame;
        // Whatever the frame keeps leaves the budget exactly as it was before the selections.
        EXPECT_EQ(budget.left(), left);
    }
}

TEST_F(MapPropertiesTest, TheRecordsTilesetAndBackgroundShowWhenTheDialogOpens)
{
    tolva::gfx::Bitmap tiles(300, 200, 32), sky(8, 8, 32);
    tolva::gfx::fillRect(tiles, tiles.rect(), 0x0000FF);
    tiles.setPixel(90, 60, 0x00FF00);
    tolva::gfx::fillRect(sky, sky.rect(), 0xFF0000);
    // The record's tileset "A" and background "Sky" name these two files. No selection is made, so
    // they must show when the dialog opens.
    ASSERT_TRUE(tiles.savePng(dir.file("Stage/PrtA.png")));
    ASSERT_TRUE(sky.savePng(dir.file("bkSky.png")));
    auto dialog = openDialog();
    // Waiting until the window is exposed lets the frames take their laid-out sizes before they
    // are compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Drawn over each frame's whole size as laid out, without any choice made.
    const struct {
        int id;
        tolva::gfx::Color topLeft;
    } frames[] = {{1131, 0x0000FF}, {1132, 0xFF0000}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.id);
        const QWidget* frame = child<QWidget>(*dialog, f.id);
        const tolva::gfx::Bitmap& shown = dialog->previewContent(f.id);
        ASSERT_FALSE(shown.isNull());
        // The preview is a bitmap as large as its frame, so the picture is drawn over the frame's
        // whole size.
        EXPECT_EQ(QSize(shown.width(), shown.height()), frame->size());
        EXPECT_EQ(shown.pixel(0, 0), f.topLeft);
    }
    const tolva::gfx::Bitmap& shown = dialog->previewContent(1131);
    // The green dot at (90, 60) is checked only if the frame is large enough to contain it.
    if (shown.width() > 90 && shown.height() > 60) {
        EXPECT_EQ(shown.pixel(90, 60), 0x00FF00u);
    }
    EXPECT_EQ(dialog->previewContent(1132).pixel(7, 7), 0xFF0000u);
    if (dialog->previewContent(1132).width() > 8) {
        EXPECT_EQ(dialog->previewContent(1132).pixel(8, 0), 0u);   // beyond the picture: black
    }
}

TEST_F(MapPropertiesTest, StoringTheRecordWritesItIntoTheEntryAndThenTheModFile)
{
    // A picture is on disk for each name in the record, some under another letter case than the
    // record uses.
    for (const char* png : {"Stage/Prta.png", "bkSky.png", "Npc/NpcNPC1.png", "Npc/NpcMissing.png"}) {
        tolva::gfx::Bitmap picture(2, 2, 32);
        ASSERT_TRUE(picture.savePng(dir.file(png)));
    }
    record.setFile("Grotto");
    {
        tolva::console::Capture quiet;
        // Only indices of existing entries are accepted: 2 is past the two maps and -1 is below
        // them, so both fail.
        EXPECT_FALSE(StoreMapRecordAndSave(record, 2));
        EXPECT_FALSE(StoreMapRecordAndSave(record, -1));
        ASSERT_TRUE(StoreMapRecordAndSave(record, 0));
    }
    EXPECT_STREQ(g_OpenMod.config.maps[0].file, "Grotto");
    ModConfigResource saved;
    {
        tolva::console::Capture quiet;
        // Reloading from the folder shows what was written to the mod file, not what sits in
        // memory.
        ASSERT_TRUE(saved.Load(dir.path(), false, false, false));
    }
    ASSERT_EQ(saved.maps.size(), 2u);
    EXPECT_STREQ(saved.maps[0].file, "Grotto");
    EXPECT_STREQ(saved.maps[0].caption, "The Cave");
    // The other fields of the record, such as caption and area, are saved too, and the second
    // entry is kept.
    EXPECT_EQ(saved.maps[0].area, 1);
}

TEST_F(MapPropertiesTest, NamesThatLeaveTheirFolderShowNoPicture)
{
    // Folders named like the prefixes make every name below lead to <mod>/x.png.
    link.tilesets = {"/../../x", "A"};
    link.spritesets = {"/../../x", "npc1"};
    link.backgrounds = {"/../x", "Sky"};
    // These folders make the ".." steps in each name resolve on disk to the x.png at the mod's
    // root.
    for (const char* folder : {"Stage/Prt", "Npc/Npc", "bk"})
        ASSERT_TRUE(fs::makeDirectories(dir.file(folder)));
    tolva::gfx::Bitmap picture(4, 3, 32);
    tolva::gfx::fillRect(picture, picture.rect(), 0x0000FF);
    ASSERT_TRUE(picture.savePng(dir.file("x.png")));
    auto dialog = openDialog();
    for (int id : {1072, 1075, 1076, 1074}) {
        SCOPED_TRACE(id);
        // The odd names sort before the plain ones, so index 0 is the escaping name. Choosing
        // index 1 first forces a real change onto it.
        child<QComboBox>(*dialog, id)->setCurrentIndex(1);
        child<QComboBox>(*dialog, id)->setCurrentIndex(0);
        // Sprite sheet boxes draw into frame 1131, and the background box draws into 1132.
        const tolva::gfx::Bitmap& shown = dialog->previewContent(id == 1074 ? 1132 : 1131);
        // Passes if nothing was drawn or the frame stayed black, meaning x.png was not shown.
        EXPECT_TRUE(shown.isNull() || shown.pixel(0, 0) == 0u);
    }
}
