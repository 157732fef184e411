/*
 * Tests the map transfer dialog over a fixture mod of four maps, where the second slot points at a
 * file that cannot be opened, so loading it fails. Each test sets the dialog's map index, position
 * and event number and then calls OnInitDialog. It then reads the controls by their id-numbered
 * object names, renders the preview as a bitmap, or feeds the dialog mouse input and modal
 * answers. The expected pixel numbers rest on 16-pixel tiles, where tile n spans pixels 16n to
 * 16n+15.
 */
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/TscFile.h"
#include "script/EventSelectorDialog.h"
#include "script/MapTransferDialog.h"
#include "tests/support/MapEditFixture.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/ScriptedUi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

using namespace tolva::script;
using namespace tolva::model;

namespace gfx = tolva::gfx;

namespace {

class MapTransferTest : public ::testing::Test {
protected:
    // Cave0 is 30 by 20 tiles with alternating tile columns and one entity at tile (5, 5). Slot 1
    // is then made free, which leaves Big (100 by 100) and Tiny (10 by 5) as slots 2 and 3.
    void SetUp() override
    {
        m_savedStart = g_StartDirectory;
        g_StartDirectory = fixture.dir.path();
        ASSERT_TRUE(writeBytes(fixture.dir.file("TE_TSC_Info.txt"), scripttest::kCatalogueText));
        MapEntity entity;
        entity.x = 5;
        entity.y = 5;
        fixture.addMap("Cave0", "First", 30, 20, [](int x, int) { return x % 2; }, {entity});
        fixture.addMap("Gone", "Free", 8, 8);
        fixture.addMap("Big", "Large", 100, 100);
        fixture.addMap("Tiny", "Small", 10, 5);
        // Slot 1 is free.
        std::strcpy(g_OpenMod.config.maps[1].file, "\\empty");
        dlg = std::make_unique<MapTransferDialog>();
    }
    void TearDown() override
    {
        dlg.reset();
        g_StartDirectory = m_savedStart;
    }
    // Finds a control by the object name id<n>; the result is null when no child has that name.
    template <class T>
    T* control(int id) const
    {
        return dlg->findChild<T*>(QStringLiteral("id%1").arg(id));
    }
    // The fields are set before OnInitDialog, which fills the controls from them; 90 is the
    // default event number the tests expect back in control 1218.
    void open(int map, int x, int y, int event = 90)
    {
        dlg->m_MapIndex = map;
        dlg->m_X = x;
        dlg->m_Y = y;
        dlg->m_EventNumber = event;
        dlg->OnInitDialog();
    }
    QString edit(int id) const { return control<QLineEdit>(id)->text(); }
    void type(int id, const QString& text)
    {
        control<QLineEdit>(id)->setText(text);
    }

    MapEditFixture fixture;
    std::unique_ptr<MapTransferDialog> dlg;

private:
    std::string m_savedStart;
};

TEST_F(MapTransferTest, OpensOnTheGivenMapWithTheMarkerOnThePlayer)
{
    open(0, 0, 0);
    // Control 1220 is the map list, 1163 and 1164 hold X and Y, and 1218 holds the event number.
    auto* combo = control<QComboBox>(1220);
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("[000] First (Cave0)"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("[001] \u00B7\u00B7\u00B7No Map\u00B7\u00B7\u00B7"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(edit(1163), "0");
    EXPECT_EQ(edit(1164), "0");
    EXPECT_EQ(edit(1218), "90");
    ASSERT_NE(dlg->map(), nullptr);
    EXPECT_EQ(dlg->map()->width, 30);
    // The marker inverts the player's cell and nothing else.
    const gfx::Bitmap shown = dlg->RenderPreview();
    // With the player moved from (0, 0) to (3, 0), the old render differs only in tile 0: each
    // pixel there is the inverse of the moved render's pixel, and (16, 3) in tile 1 is the same in
    // both renders.
    dlg->SetPlayerPosition(3, 0);
    const gfx::Bitmap moved = dlg->RenderPreview();
    for (auto [x, y] : {std::pair{0, 0}, {15, 15}, {8, 3}}) {
        SCOPED_TRACE(x);
        const gfx::Color c = moved.pixel(x, y), m = shown.pixel(x, y);
        EXPECT_EQ(m, gfx::rgb(255 - gfx::redOf(c), 255 - gfx::greenOf(c), 255 - gfx::blueOf(c)));
    }
    EXPECT_EQ(shown.pixel(16, 3), moved.pixel(16, 3));
    // The entity's box: a green frame around its tile.
    for (auto [x, y] : {std::pair{80, 88}, {95, 88}, {88, 80}, {88, 95}})
        EXPECT_EQ(shown.pixel(x, y), gfx::rgb(0, 255, 0)) << x << "," << y;
    // The entity at tile (5, 5) covers pixels 80 to 95, so the frame lies on those edges and pixel
    // 79 is outside it.
    EXPECT_NE(shown.pixel(79, 88), gfx::rgb(0, 255, 0));

    // A map argument below 0 shows the first map; one beyond the list the last.
    for (auto [given, shownMap] : {std::pair{-1, 0}, {9, 3}}) {
        // -1 is raised to map 0 and 9 is lowered to 3, the last of the four maps, and m_MapIndex
        // takes the clamped value too.
        SCOPED_TRACE(given);
        dlg = std::make_unique<MapTransferDialog>();
        open(given, 0, 0);
        EXPECT_EQ(control<QComboBox>(1220)->currentIndex(), shownMap);
        EXPECT_EQ(dlg->m_MapIndex, shownMap);
    }
}

TEST_F(MapTransferTest, PositionIsClampedToTheMapAndScrolledTo)
{
    // 100 is clamped to 29, the last column of the 30-wide map, and -3 is clamped to 0.
    open(0, 100, -3);
    EXPECT_EQ(edit(1163), "29");
    EXPECT_EQ(edit(1164), "0");

    dlg = std::make_unique<MapTransferDialog>();
    open(2, 50, 50);
    EXPECT_EQ(dlg->scrollX(), 632);
    EXPECT_EQ(dlg->scrollY(), 672);
    // The map's edge: a magenta line right of and below a map smaller than the view.
    dlg = std::make_unique<MapTransferDialog>();
    // Tiny is 10 by 5 tiles, or 160 by 80 pixels, so the edge line falls on column 160 and row 80,
    // with black beyond it.
    open(3, 9, 4);
    const gfx::Bitmap picture = dlg->RenderPreview();
    EXPECT_EQ(picture.pixel(160, 10), gfx::rgb(255, 0, 255));
    EXPECT_EQ(picture.pixel(10, 80), gfx::rgb(255, 0, 255));
    EXPECT_EQ(picture.pixel(161, 10), gfx::rgb(0, 0, 0));
    EXPECT_NE(picture.pixel(159, 10), gfx::rgb(255, 0, 255));
}

// While the stored X is 0, typing drops the zero the field held: both "05" and "50" become 5, and
// an empty field shows 0.
TEST_F(MapTransferTest, TypingOverTheZero)
{
    struct Case {
        const char* typed;
        const char* shown;
        int x;
    } cases[] = {{"05", "5", 5}, {"50", "5", 5}, {"", "0", 0}, {"7", "7", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dlg = std::make_unique<MapTransferDialog>();
        open(0, 0, 0);
        type(1163, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit(1163), QString::fromLatin1(c.shown));
        EXPECT_EQ(dlg->m_X, c.x);
        EXPECT_EQ(edit(1164), "0");
    }
    // A stored coordinate other than 0 takes the text as it is (clamped to the map).
    type(1163, "45");
    EXPECT_EQ(dlg->m_X, 29);
    EXPECT_EQ(edit(1163), "29");
}

// Upper bounds are exclusive: the 30-wide, 20-high map rejects X 30 and Y 20, and event numbers
// must lie from 0 to 9998. A rejected X puts the field back to the stored 0, while other failures
// leave X as typed.
TEST_F(MapTransferTest, ValidationMessages)
{
    struct Case {
        const char* x;
        const char* y;
        const char* event;
        const char* message;   // null: accepted
        const char* restoredX;
    } cases[] = {
        {"30", "0", "90", "The X position should be inbetween 0 and 30.", "0"},
        {"3", "20", "90", "The Y position should be inbetween 0 and 20.", "3"},
        {"3", "2", "9999", "The event ID should be inbetween 0 and 9999.", "3"},
        {"3", "2", "-1", "The event ID should be inbetween 0 and 9999.", "3"},
        {"29", "19", "9998", nullptr, "29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + std::string(",") + c.y + "," + c.event);
        dlg = std::make_unique<MapTransferDialog>();
        open(0, 0, 0);
        auto* x = control<QLineEdit>(1163);
        auto* y = control<QLineEdit>(1164);
        // Blocking the fields' signals keeps the dialog from clamping or storing the typed text,
        // so Validate sees it raw.
        const QSignalBlocker bx(x), by(y);   // the values as typed, not clamped
        x->setText(c.x);
        y->setText(c.y);
        control<QLineEdit>(1218)->setText(c.event);
        ScriptedUi ui;
        // The scripted answer expects the exact text of the error box and replies OK.
        if (c.message)
            ui.answerMessage(tolva::ui::Answer::Ok,
                             QStringLiteral("There was an error while modifying this command:\n\n%1").arg(c.message));
        EXPECT_EQ(dlg->Validate(), c.message == nullptr);
        EXPECT_EQ(x->text(), QString::fromLatin1(c.restoredX));
        if (c.message) {
            ASSERT_EQ(ui.prompts().size(), 1u);
            EXPECT_EQ(ui.prompts()[0].caption, QStringLiteral("Error - The Kestrune Editor"));
        } else {
            EXPECT_EQ(dlg->m_EventNumber, 9998);
            EXPECT_EQ(dlg->m_Y, 19);
        }
    }
}

// Choosing the free slot fails to load, so the list, m_MapIndex, the map and the preview all
// return to map 0 unchanged.
TEST_F(MapTransferTest, AMapThatFailsToLoadPutsTheSelectionBack)
{
    open(0, 4, 4);
    const gfx::Bitmap before = dlg->RenderPreview();
    auto* combo = control<QComboBox>(1220);
    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
    // choice would emit it.
    emit combo->activated(1);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(dlg->m_MapIndex, 0);
    EXPECT_EQ(dlg->map()->width, 30);
    const gfx::Bitmap after = dlg->RenderPreview();
    EXPECT_EQ(after.image(), before.image());
    // OK on the free slot names the file it could not open.
    combo->setCurrentIndex(1);
    ScriptedUi ui;
    ui.answerMessage(tolva::ui::Answer::Ok, QStringLiteral("Failed to open map file \"\\empty\".\nError Code # 0001"));
    EXPECT_FALSE(dlg->Validate());
    // Another map that loads is shown.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(dlg->map()->width, 100);
    // X 4 fits the 100-wide map, so it is kept.
    EXPECT_EQ(edit(1163), "4");
}

TEST_F(MapTransferTest, MousePlacesThePlayerAndRightDragScrolls)
{
    open(2, 0, 0);
    QWidget* frame = dlg->previewFrame();
    // A left press at (37, 50) puts the player on tile (2, 3), which is 37/16 and 50/16 rounded
    // down.
    QTest::mousePress(frame, Qt::LeftButton, {}, {37, 50});
    EXPECT_EQ(edit(1163), "2");
    EXPECT_EQ(edit(1164), "3");
    QTest::mouseMove(frame, {70, 20});
    // QTest::mouseMove reports no held buttons, so a move with the left button held is sent
    // directly; this drag reaches tile (4, 1).
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 20), frame->mapToGlobal(QPointF(70, 20)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(frame, &move);
    EXPECT_EQ(dlg->m_X, 4);
    EXPECT_EQ(dlg->m_Y, 1);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, {70, 20});

    // A right drag scrolls by half the distance from the press point: (200-160)/2 = 20 and
    // (200-180)/2 = 10, then (200-100)/2 = 50. After the release, moves neither scroll nor place
    // the player.
    dlg->frameMousePress(Qt::RightButton, {200, 200});
    dlg->frameMouseMove({160, 180});
    EXPECT_EQ(dlg->scrollX(), 20);
    EXPECT_EQ(dlg->scrollY(), 10);
    dlg->frameMouseMove({100, 180});
    EXPECT_EQ(dlg->scrollX(), 50);
    dlg->frameMouseRelease(Qt::RightButton);
    dlg->frameMouseMove({0, 0});
    EXPECT_EQ(dlg->scrollX(), 50);
    EXPECT_EQ(dlg->m_X, 4);
}

// The selector lists Head.tsc from the mod folder before the map's own script. It starts on the
// header of the current event 90 at row 2, and accepting row 6, #0200, writes 200 into the event
// field.
TEST_F(MapTransferTest, EventButtonListsTheCommonScriptThenTheMapScript)
{
    ASSERT_TRUE(writeBytes(fixture.modPath + "/Head.tsc", EncodeTsc("#0001\n<END")));
    ASSERT_TRUE(writeBytes(fixture.stage("Cave0.tsc"), EncodeTsc("#0090\n<MSGhi<END\n#0200\n<END")));
    open(0, 0, 0);
    ScriptedUi ui;
    std::vector<std::string> headers;
    int preselectedRow = -1;
    // Runs inside the modal selector that the event button opens, reading every header before
    // choosing a row.
    ui.answerDialog([&](QDialog& d) {
        auto& selector = static_cast<EventSelectorDialog&>(d);
        for (int i = 0; i < selector.list()->count(); ++i)
            if (selector.list()->itemAt(i)->text[0] == '#')
                headers.push_back(selector.list()->itemAt(i)->text);
        preselectedRow = selector.list()->currentRow();
        selector.list()->setCurrentRow(6);
        selector.OnAccept();
        return 1;
    });
    QTest::mouseClick(control<QPushButton>(1221), Qt::LeftButton);
    EXPECT_EQ(headers, (std::vector<std::string>{"#0001", "#0090", "#0200"}));
    EXPECT_EQ(preselectedRow, 2);
    EXPECT_EQ(edit(1218), "200");
}

} // namespace
