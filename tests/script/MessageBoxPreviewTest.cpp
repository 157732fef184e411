#include "widgets/SkinnedControls.h"
#include "model/EditorMod.h"
#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "platform/gfx_detail.h"
#include "script/MessageBoxPreview.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TempDir.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tolva::script;
using namespace tolva::model;

namespace gfx = tolva::gfx;

namespace {

constexpr gfx::Color kText = gfx::rgb(255, 255, 254);
constexpr gfx::Color kWhite = gfx::rgb(255, 255, 255);

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue = scripttest::makeCatalogue();
        preview = std::make_unique<CMessageBoxPreview>();
        preview->setPlaySound([this](int n) { sounds.push_back(n); });
    }
    void TearDown() override
    {
        preview.reset();
        g_OpenMod.Clear();
    }
    // Binds the preview to a text as the script editor does and starts an event.
    void start(const std::string& script, int event = 1)
    {
        text = script;
        preview->setScript(&text, [this]() -> const std::string& { return text; });
        preview->setFastForward(0);
        preview->JumpToEvent(event);
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            preview->Step();
    }
    // Ticks until the preview reaches a mode (at most limit ticks); false when it never does.
    bool tickUntilMode(int mode, int limit = 400)
    {
        for (int i = 0; i < limit && preview->mode() != mode; ++i)
            preview->Step();
        return preview->mode() == mode;
    }
    gfx::Color pixel(int x, int y) { return preview->RenderScene().pixel(x, y); }

    std::unique_ptr<TscCommandInfo> catalogue;
    std::unique_ptr<CMessageBoxPreview> preview;
    std::string text;
    std::vector<int> sounds;
};

TEST_F(PreviewTest, TypesOneCharacterEveryFourTicksWithTheTypingSound)
{
    start("#0001\n<MSGabc<END");
    ticks(1);   // the first tick after a jump proceeds at once: <MSG, then 'a'
    EXPECT_EQ(preview->m_Column, 1);
    ticks(3);
    EXPECT_EQ(preview->m_Column, 1);
    ticks(1);
    EXPECT_EQ(preview->m_Column, 2);
    EXPECT_EQ(sounds, (std::vector<int>{2, 2}));
}

// A tab in a message is typed as any character; its ink is blank space of its own size.
TEST_F(PreviewTest, ATabInAMessageIsTypedAtItsOwnSize)
{
    for (const char* script : {"#0001\n<MSG\t<NOD<END", "#0001\n<MSGa\tb\t\t<NOD<END", "#X\t"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(script)));
        tolva::gfx::detail::resetLargestTextInk();
        start(script, script[1] == 'X' ? 0 : 1);
        for (int i = 0; i < 100; ++i) {
            preview->Step();
            preview->RenderScene();
        }
        EXPECT_LT(tolva::gfx::detail::largestTextInkDots(), 100000);
    }
}

TEST_F(PreviewTest, DoubleByteCharactersAreTypedAsOne)
{
    start("#0001\n<MSG\x82\xA0z<END");
    ticks(1);
    EXPECT_EQ(preview->m_Column, 2);
    EXPECT_EQ(sounds, std::vector<int>{2});
    ticks(4);
    EXPECT_EQ(preview->m_Column, 3);
}

TEST_F(PreviewTest, FastTextOrHeldKeysTypeEveryTick)
{
    struct Case {
        const char* name;
        bool box;
        uint32_t keys;
    } cases[] = {{"fast-text box", true, 0}, {"Z held", false, CMessageBoxPreview::KEY_Z},
                 {"X held", false, CMessageBoxPreview::KEY_X}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("#0001\n<MSGabcdef<END");
        preview->fastTextBox()->m_Checked = c.box;
        preview->setKeysHeld(c.keys);
        ticks(4);
        EXPECT_EQ(preview->m_Column, 4);
    }
}

TEST_F(PreviewTest, KeyWaitCursorBlinksAfterTheTypedText)
{
    struct Case {
        const char* script;
        int cursorX;
    } cases[] = {
        {"#0001\n<MSGabc<NOD", 64},
        // Instant text moves the cursor past the characters it put on the line.
        {"#0001\n<MSG<TURHi<NOD", 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        start(c.script);
        ASSERT_TRUE(tickUntilMode(CMessageBoxPreview::MODE_KEY));
        for (int i = 0; i < 40 && !preview->m_CursorVisible; ++i)
            ticks(1);
        ASSERT_TRUE(preview->m_CursorVisible);
        const gfx::Bitmap scene = preview->RenderScene();
        EXPECT_EQ(scene.pixel(c.cursorX, 20), kText);
        EXPECT_EQ(scene.pixel(c.cursorX + 9, 41), kText);
        EXPECT_NE(scene.pixel(c.cursorX + 10, 30), kText);
        EXPECT_NE(scene.pixel(c.cursorX, 42), kText);
        // Its dark phase shows no cursor.
        for (int i = 0; i < 40 && preview->m_CursorVisible; ++i)
            ticks(1);
        EXPECT_NE(preview->RenderScene().pixel(c.cursorX + 5, 30), kText);
    }
}

TEST_F(PreviewTest, KeyWaitEndsOnZOrXPressedNotOnOtherKeys)
{
    start("#0001\n<MSGa<NODb<END");
    ASSERT_TRUE(tickUntilMode(CMessageBoxPreview::MODE_KEY));
    preview->setKeysHeld(CMessageBoxPreview::KEY_LEFT);
    ticks(5);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_KEY);
    QTest::keyPress(preview.get(), Qt::Key_X);
    ticks(1);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_RUNNING);
    QTest::keyRelease(preview.get(), Qt::Key_X);
    EXPECT_EQ(preview->keysHeld(), CMessageBoxPreview::KEY_LEFT);
}

TEST_F(PreviewTest, TimedWaits)
{
    start("#0001\n<MSG<WAI0010a<END");
    ticks(1);
    ASSERT_EQ(preview->mode(), CMessageBoxPreview::MODE_TICKS);
    ticks(9);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_TICKS);
    ticks(1);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_RUNNING);

    // 9999 waits for ever, and Z does not end it.
    start("#0001\n<MSG<WAI9999a<END");
    ticks(1);
    preview->setKeysHeld(CMessageBoxPreview::KEY_Z);
    ticks(200);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_TICKS);
    EXPECT_EQ(preview->m_Column, 0);
}

TEST_F(PreviewTest, ThirtyFifthCharacterBreaksTheLineAndAFourthLineScrolls)
{
    start("#0001\n<MSG" + std::string(35, 'a') + "b<END");
    preview->fastTextBox()->m_Checked = true;
    ticks(35);
    EXPECT_EQ(preview->m_Line, 1);
    EXPECT_EQ(preview->m_Column, 0);
    ticks(1);
    EXPECT_EQ(preview->m_Column, 1);

    start("#0001\n<MSGa\nb\nc\nd<NOD");
    preview->fastTextBox()->m_Checked = true;
    ASSERT_TRUE(tickUntilMode(CMessageBoxPreview::MODE_SCROLL, 20));
    std::vector<std::array<int, 4>> seen;
    while (preview->mode() == CMessageBoxPreview::MODE_SCROLL && seen.size() < 10) {
        ticks(1);
        seen.push_back(preview->m_LineY);
    }
    const std::vector<std::array<int, 4>> expected = {
        {-4, 12, 28, 44}, {-8, 8, 24, 40}, {-12, 4, 20, 36}, {48, 0, 16, 32}};
    EXPECT_EQ(seen, expected);
}

TEST_F(PreviewTest, TextBeforeTheBoxOpensDoesNotAdvanceTheLine)
{
    start("#0001\nab\ncd<NOD");
    preview->fastTextBox()->m_Checked = true;
    ASSERT_TRUE(tickUntilMode(CMessageBoxPreview::MODE_KEY, 20));
    EXPECT_EQ(preview->m_Line, 0);
    EXPECT_EQ(preview->m_Column, 2);
    // The text is drawn on the top line all the same.
    const gfx::Bitmap& line = preview->m_LinePictures[0];
    bool drawn = false;
    for (int y = 0; y < line.height() && !drawn; ++y)
        for (int x = 0; x < 24 && !drawn; ++x)
            drawn = line.pixel(x, y) != 0;
    EXPECT_TRUE(drawn);
}

TEST_F(PreviewTest, EqualsSignIsDrawnAsTheBullet)
{
    start("#0001\n<MSG=<NOD");
    ASSERT_TRUE(tickUntilMode(CMessageBoxPreview::MODE_KEY, 20));
    preview->setMode(CMessageBoxPreview::MODE_RUNNING);   // no cursor over it
    const gfx::Bitmap scene = preview->RenderScene();
    // The bullet: 12 x 12 at (28, 24), pure white inside, its cut corners not white.
    EXPECT_EQ(scene.pixel(34, 30), kWhite);
    EXPECT_EQ(scene.pixel(29, 29), kWhite);
    EXPECT_NE(scene.pixel(28, 24), kWhite);
    EXPECT_EQ(scene.pixel(30, 24), gfx::rgb(160, 180, 222));
}

TEST_F(PreviewTest, FaceSlidesInOnceAndIsClippedToTheTextArea)
{
    TolvaBitMap* faces = g_OpenMod.Surface(27);
    ASSERT_NE(faces, nullptr);
    TempDir dir;
    gfx::Bitmap sheet(288, 96, 32);
    gfx::fillRect(sheet, {48, 0, 48, 48}, gfx::rgb(200, 10, 10));
    ASSERT_TRUE(sheet.savePng(dir.file("Face.png")));
    ASSERT_TRUE(faces->Load(dir.file("Face.png")));

    start("#0001\n<MSG<FAC0001<NOD<FAC0001<NOD");
    ticks(1);
    std::vector<int> slide;
    for (int i = 0; i < 9; ++i) {
        slide.push_back(preview->m_FaceSlide / 512);
        EXPECT_NE(pixel(27, 60), gfx::rgb(200, 10, 10)) << "left of the text area, tick " << i;
        ticks(1);
    }
    EXPECT_EQ(slide, (std::vector<int>{-34, -26, -18, -10, -2, 6, 14, 22, 28}));
    const gfx::Bitmap scene = preview->RenderScene();
    EXPECT_EQ(scene.pixel(60, 60), gfx::rgb(200, 10, 10));
    EXPECT_EQ(scene.pixel(123, 109), gfx::rgb(200, 10, 10));
    EXPECT_NE(scene.pixel(60, 19), gfx::rgb(200, 10, 10));   // above the text area
    // The same face again does not slide in again.
    ASSERT_EQ(preview->mode(), CMessageBoxPreview::MODE_KEY);
    preview->setKeysHeld(CMessageBoxPreview::KEY_Z);
    ticks(2);
    EXPECT_EQ(preview->m_FaceSlide, 14336);

    // A face number whose low byte is negative shows nothing and does not crash.
    start("#0001\n<MSG<FAC0200<NOD");
    ASSERT_TRUE(tickUntilMode(CMessageBoxPreview::MODE_KEY, 20));
    EXPECT_EQ(preview->m_Face, -56);
    ticks(10);
    EXPECT_NE(pixel(60, 60), gfx::rgb(200, 10, 10));
}

TEST_F(PreviewTest, YesNoQuestionSlidesUpIgnoresKeysThenAnswers)
{
    FakeMainWindow main;
    TolvaBitMap skin;
    const std::optional<std::vector<uint8_t>> png = CreateResourceStream("2", "PNG");
    ASSERT_TRUE(png && skin.LoadFromStream(*png));
    preview->setSkin(&skin);

    start("#0001\n<MSG<YNJ0002yes<END\n#0002\n<MSGno<NOD");
    ticks(1);
    ASSERT_EQ(preview->mode(), CMessageBoxPreview::MODE_YESNO);
    EXPECT_EQ(sounds, std::vector<int>{5});
    // The box slides up from y 73 to 57 (where the skin's box lands, the scene shows it).
    // The box's top row is its opaque border colour.
    auto boxTop = [&] {
        const gfx::Bitmap scene = preview->RenderScene();
        for (int y = 40; y < 128; ++y)
            if (scene.pixel(301 + 84, y) == gfx::rgb(200, 208, 240))
                return y;
        return -1;
    };
    std::vector<int> tops;
    tops.push_back(boxTop());
    preview->setKeysHeld(CMessageBoxPreview::KEY_Z);   // ignored while the box comes up
    ticks(1);
    tops.push_back(boxTop());
    preview->setKeysHeld(0);
    ticks(1);
    tops.push_back(boxTop());
    EXPECT_EQ(tops, (std::vector<int>{73, 65, 57}));
    ticks(14);
    ASSERT_EQ(preview->m_Wait, 16);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_YESNO);
    // The hand points at Yes, then at No.
    const gfx::Bitmap atYes = preview->RenderScene();
    preview->setKeysHeld(CMessageBoxPreview::KEY_RIGHT);
    ticks(1);
    preview->setKeysHeld(0);
    ticks(1);
    const gfx::Bitmap atNo = preview->RenderScene();
    EXPECT_EQ(preview->m_YesNoChoice, 1);
    EXPECT_EQ(sounds, (std::vector<int>{5, 1}));
    bool handAtYes = false, handAtNo = false;
    for (int y = 81; y < 101; ++y)
        for (int x = 0; x < 26; ++x) {
            handAtYes |= atYes.pixel(293 + x, y) != atNo.pixel(293 + x, y);
            handAtNo |= atYes.pixel(375 + x, y) != atNo.pixel(375 + x, y);
        }
    EXPECT_TRUE(handAtYes);
    EXPECT_TRUE(handAtNo);
    // Z confirms No: the question's event plays.
    preview->setKeysHeld(CMessageBoxPreview::KEY_Z);
    ticks(1);
    EXPECT_EQ(sounds, (std::vector<int>{5, 1, 18}));
    EXPECT_EQ(preview->m_Event, 2);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_RUNNING);

    // Yes goes on after the question.
    start("#0001\n<MSG<YNJ0002y<NOD\n#0002\n<END");
    preview->setKeysHeld(0);
    ticks(17);
    preview->setKeysHeld(CMessageBoxPreview::KEY_Z);
    ticks(1);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_RUNNING);
    EXPECT_EQ(preview->m_Event, 1);
}

TEST_F(PreviewTest, OtherCommandsAreSkippedByTheirCatalogueCount)
{
    // CMP has three arguments in the fixture catalogue; QQQ none anywhere.
    start("#0001\n<MSG<CMP0001:0002:0003X<QQQY<NOD");
    preview->fastTextBox()->m_Checked = true;
    ASSERT_TRUE(tickUntilMode(CMessageBoxPreview::MODE_KEY, 20));
    EXPECT_EQ(preview->m_Column, 2);
    EXPECT_EQ(text.substr(static_cast<size_t>(preview->m_Position)), "");

    // The first live catalogue that knows a code with arguments decides.
    auto second = scripttest::makeCatalogue("<QQQ\t0\t0\t2\t..--\tQ\tQ\n");
    start("#0001\n<MSG<QQQ0001:0002Z<NOD");
    preview->fastTextBox()->m_Checked = true;
    ASSERT_TRUE(tickUntilMode(CMessageBoxPreview::MODE_KEY, 20));
    EXPECT_EQ(preview->m_Column, 1);
}

TEST_F(PreviewTest, EndAndJumps)
{
    start("#0001\n<MSGab<END");
    preview->fastTextBox()->m_Checked = true;
    ticks(5);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_IDLE);
    EXPECT_EQ(preview->m_Line, 0);
    EXPECT_EQ(preview->m_Column, 0);

    start("#0001\n<MSGa<EVE0003\n#0003\n<MSGz<NOD");
    preview->fastTextBox()->m_Checked = true;
    ticks(3);
    EXPECT_EQ(preview->m_Event, 3);

    // An event the text lacks: the bound text plays from its start; raw text from just
    // after the '#' of the first larger event.
    start("#0005\n<MSG<NOD", 4);
    EXPECT_EQ(preview->m_Position, 0);
    preview->setScript(&text);   // unbound: the raw text
    preview->JumpToEvent(4);
    EXPECT_EQ(preview->m_Position, 1);
    preview->JumpToEvent(5);
    EXPECT_EQ(preview->m_Position, 6);
    // A number cut short by the end of the text reads nothing beyond it.
    start("#0001\n<MSG<WAI00");
    ticks(2);
    SUCCEED();
}

TEST_F(PreviewTest, EveryWaitingModeReturnsFromAFastForward)
{
    struct Case {
        const char* script;
        int mode;
    } cases[] = {
        {"#0001\n<MSGa<NODb", CMessageBoxPreview::MODE_KEY},
        {"#0001\n<MSGa<WAI9999b", CMessageBoxPreview::MODE_TICKS},
        {"#0001\n<MSGa<YNJ0001b", CMessageBoxPreview::MODE_YESNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        start(c.script);
        ASSERT_TRUE(tickUntilMode(c.mode, 20));
        ticks(20);   // the question counts its first ticks
        preview->setFastForward(3);
        ticks(1);   // returns
        EXPECT_EQ(preview->mode(), c.mode);
        EXPECT_LE(preview->fastForward(), 0);
    }
}

TEST_F(PreviewTest, ShownPreviewRunsSilentlyThroughEveryWait)
{
    start("#0001\n<MSGa<NOD<WAI9999<YNJ0002b<END");
    preview->show();
    EXPECT_TRUE(preview->timerRunning());
    EXPECT_EQ(preview->fastForward(), -1);
    preview->fastTextBox()->m_Checked = true;
    ticks(10);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_IDLE);
    EXPECT_TRUE(sounds.empty());
    preview->hide();
    EXPECT_FALSE(preview->timerRunning());
}

TEST_F(PreviewTest, FastForwardRunsCommandsInOneTickWithoutSounds)
{
    start("#0001\n<MSGab<NOD<MSGcd<NOD<MSGef<NOD");
    preview->setFastForward(3);   // up to the command before the second message
    ticks(1);
    // The three commands ran at once and silently; the character after them is typed as
    // usual, with its sound.
    EXPECT_EQ(preview->fastForward(), 0);
    EXPECT_EQ(sounds, std::vector<int>{2});
    EXPECT_EQ(text.substr(static_cast<size_t>(preview->m_Position)), "d<NOD<MSGef<NOD");
    EXPECT_EQ(preview->m_Column, 1);
}

TEST_F(PreviewTest, MouseIsZAndEnterOrEscapeDoNothing)
{
    start("#0001\n<MSGa<NODb");
    QTest::mousePress(preview.get(), Qt::LeftButton, {}, {100, 60});
    EXPECT_EQ(preview->keysHeld(), CMessageBoxPreview::KEY_Z);
    QTest::mouseRelease(preview.get(), Qt::LeftButton, {}, {100, 60});
    EXPECT_EQ(preview->keysHeld(), 0u);
    QTest::keyClick(preview.get(), Qt::Key_Escape);
    QTest::keyClick(preview.get(), Qt::Key_Return);
    EXPECT_EQ(preview->mode(), CMessageBoxPreview::MODE_RUNNING);
}

} // namespace
