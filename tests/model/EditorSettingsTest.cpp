/*
 * Tests the editor's settings file and a few model helpers: event number text, embedded resources
 * and FormatStatic. The fixture resets g_Options to its defaults and points g_StartDirectory at a
 * fresh temporary folder, so LoadEditorSettings and SaveEditorSettings read and write
 * TolvaEditor.ini there. The file is a bit stream written by WriteEditorSettings, starting with a
 * 16-bit version; some tests patch it at given bit offsets with SharedBitStream before loading.
 * Loads that fail must keep the defaults and leave the file's bytes as they were.
 */
#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "model/EventNumberText.h"
#include "model/FormatStatic.h"
#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolva::model;

namespace {
// Each test starts from the defaults in a fresh start folder.
class EditorSettingsTest : public ::testing::Test {
protected:
    // Every test starts from the default options and an empty start folder.
    void SetUp() override
    {
        g_Options = EditorOptions{};
        g_StartDirectory = dir.path();
    }
    void TearDown() override
    {
        g_Options = EditorOptions{};
        g_StartDirectory.clear();
    }
    // The settings file lives in the start folder.
    std::string ini() const { return dir.file("TolvaEditor.ini"); }
    TempDir dir;
};
} // namespace

// With no file, the load returns false, writes the default file and keeps the default options.
TEST_F(EditorSettingsTest, FirstStartWritesTheEighteenByteDefaultFile)
{
    EXPECT_FALSE(LoadEditorSettings());
    // The exact 18 bytes that the defaults are written as.
    EXPECT_EQ(readBytes(ini()), std::string("\x02\x00\x02\x00\x00\x00\x09\x00\x00\x00\x00\x02\x01\x00\x00\x18\x80\x03", 18));
    EXPECT_EQ(g_Options.defaultZoom, 2);
    EXPECT_TRUE(g_Options.separateTilesetWindow);
}

// Every field is set away from its default, and the path to 259 characters, the longest that reads
// back whole.
TEST_F(EditorSettingsTest, EveryFieldRoundTrips)
{
    g_Options.defaultZoom = 4;
    g_Options.separateTilesetWindow = false;
    g_Options.wheelZooms = true;
    g_Options.defaultTilesetZoom = 3;
    g_Options.tileTypeOpacity = 200;
    g_Options.clearReadOnly = true;
    g_Options.colorDepth = 24;
    g_Options.compileReleaseOnSave = false;
    g_Options.editRectsAsXYWH = false;
    g_Options.playSoundOnCaret = true;
    g_Options.startupModPath = std::string(259, 'p');
    g_Options.focusMapWindowOnLoad = false;
    g_Options.maximizeMapWindow = false;
    g_Options.syncToolsAcrossTabs = false;
    const EditorOptions saved = g_Options;
    ASSERT_TRUE(SaveEditorSettings());
    g_Options = EditorOptions{};
    ASSERT_TRUE(LoadEditorSettings());
    EXPECT_EQ(g_Options.defaultZoom, saved.defaultZoom);
    EXPECT_EQ(g_Options.separateTilesetWindow, saved.separateTilesetWindow);
    EXPECT_EQ(g_Options.wheelZooms, saved.wheelZooms);
    EXPECT_EQ(g_Options.defaultTilesetZoom, saved.defaultTilesetZoom);
    EXPECT_EQ(g_Options.tileTypeOpacity, saved.tileTypeOpacity);
    EXPECT_EQ(g_Options.clearReadOnly, saved.clearReadOnly);
    EXPECT_EQ(g_Options.colorDepth, saved.colorDepth);
    EXPECT_EQ(g_Options.compileReleaseOnSave, saved.compileReleaseOnSave);
    EXPECT_EQ(g_Options.editRectsAsXYWH, saved.editRectsAsXYWH);
    EXPECT_EQ(g_Options.playSoundOnCaret, saved.playSoundOnCaret);
    EXPECT_EQ(g_Options.startupModPath, saved.startupModPath);
    EXPECT_EQ(g_Options.focusMapWindowOnLoad, saved.focusMapWindowOnLoad);
    EXPECT_EQ(g_Options.maximizeMapWindow, saved.maximizeMapWindow);
    EXPECT_EQ(g_Options.syncToolsAcrossTabs, saved.syncToolsAcrossTabs);
}

// A file of version 1 lacks the last three settings; loading it prints a mismatch warning, goes on
// reading and sets those three to true.
TEST_F(EditorSettingsTest, VersionOneFileTakesTheLastThreeSettingsAsTrue)
{
    SharedBitStream s;
    EditorOptions o;
    o.syncToolsAcrossTabs = false;
    WriteEditorSettings(s, o);
    // Rewrite the version to 1 and drop the last three bits.
    s.SetCursor(0);
    s.WriteInt(1, 16);
    std::string bytes(reinterpret_cast<const char*>(s.GetData()), s.GetBytesInUse());
    // (135 + 7) / 8 = 17 bytes: the bits up to the end of the empty path's 9-bit length field at
    // bit 126.
    bytes.resize((135 + 7) / 8);
    ASSERT_TRUE(writeBytes(ini(), bytes));
    // Set false so the true seen after the load can only come from the load.
    g_Options.syncToolsAcrossTabs = false;
    tolva::console::Capture cap;
    ASSERT_TRUE(LoadEditorSettings());
    EXPECT_TRUE(cap.contains("TolvaEditor 2.0 Configuration Version Mismatch (expetected 2, got 1); "
                             "Attempting to read anyways\r\n"));
    EXPECT_TRUE(g_Options.syncToolsAcrossTabs);
    EXPECT_TRUE(g_Options.focusMapWindowOnLoad);
}

// Cuts of 0, 1, 9 and 17 bytes each fail to load, keep the defaults and leave the file untouched,
// unlike a missing file, which is written anew.
TEST_F(EditorSettingsTest, TruncatedOrEmptyFileKeepsTheDefaultsAndTheFile)
{
    for (size_t size : {0u, 1u, 9u, 17u}) {
        std::string cut = std::string("\x02\x00\x05\x00\x00\x00\x09\x00\x00\x00\x00\x02\x01\x00\x00\x18\x80\x03", 18)
                              .substr(0, size);
        ASSERT_TRUE(writeBytes(ini(), cut));
        g_Options = EditorOptions{};
        tolva::console::Capture cap;
        EXPECT_FALSE(LoadEditorSettings()) << size;
        EXPECT_EQ(g_Options.defaultZoom, 2) << size;
        EXPECT_EQ(readBytes(ini()), cut) << "the file is left as it was";
        EXPECT_TRUE(cap.contains("ERROR: LoadEditorSettings()")) << size;
    }
}

// Bytes that are not a settings file get one error, and a real settings file cut short gets
// another.
TEST_F(EditorSettingsTest, AFileOfOtherBytesIsNotCalledTruncated)
{
    std::string random;
    // 64 fixed bytes from i * 97 + 13, each kept in a char.
    for (int i = 0; i < 64; ++i)
        random.push_back(static_cast<char>(i * 97 + 13));
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"random bytes, long", random, "is not a settings file"},
        {"random bytes, short", random.substr(0, 6), "is not a settings file"},
        {"text", "[Settings]\nzoom=2\n", "is not a settings file"},
        {"a settings file cut short", std::string("\x02\x00\x05\x00\x00\x00\x09", 7), "is truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(ini(), c.bytes));
        g_Options = EditorOptions{};
        tolva::console::Capture cap;
        EXPECT_FALSE(LoadEditorSettings());
        // The message says "The settings file is truncated" but "The file is not a settings file".
        EXPECT_TRUE(cap.contains(std::string("ERROR: LoadEditorSettings() - The ") +
                                 (std::string(c.error) == "is truncated" ? "settings file " : "file ") + c.error))
            << cap.text();
        EXPECT_EQ(g_Options.defaultZoom, 2);
        EXPECT_EQ(g_Options.startupModPath, "");
        EXPECT_EQ(readBytes(ini()), c.bytes);
    }
}

// A stored path of 260 characters, the length field's top value, is cut to 259 on load, and the
// bits after it still read.
TEST_F(EditorSettingsTest, OverlongStoredPathIsCutToTheField)
{
    SharedBitStream s;
    WriteEditorSettings(s, EditorOptions{});
    // Patch the path's length field (9 bits at bit 126) to its maximum of 260, with
    // 260 bytes of text after it.
    s.SetCursor(126);
    s.WriteRangedInt(260, 0, 260);
    for (int i = 0; i < 260; ++i)
        s.WriteInt('q', 8);
    // Three set bits for the last three settings, which must read as true after the long path.
    s.WriteInt(7, 3);
    ASSERT_TRUE(s.SaveToFile(ini(), false));
    ASSERT_TRUE(LoadEditorSettings());
    EXPECT_EQ(g_Options.startupModPath, std::string(259, 'q'));
    EXPECT_TRUE(g_Options.syncToolsAcrossTabs);
}

// A 300-character path is too long to store: the save warns and stores an empty path, so the load
// replaces "x" with "".
TEST_F(EditorSettingsTest, PathTooLongToStoreIsNotStoredCut)
{
    g_Options.startupModPath = std::string(300, 'z');
    tolva::console::Capture cap;
    ASSERT_TRUE(SaveEditorSettings());
    EXPECT_TRUE(cap.contains("WARNING: SaveEditorSettings()"));
    g_Options.startupModPath = "x";
    ASSERT_TRUE(LoadEditorSettings());
    EXPECT_EQ(g_Options.startupModPath, "");
}

// A read-only file makes the save fail and stay "old" unless clearReadOnly is set; then the
// default options are written as 18 bytes.
TEST_F(EditorSettingsTest, ReadOnlyFileIsLeftIntactUnlessClearReadOnly)
{
    ASSERT_TRUE(writeBytes(ini(), "old"));
    ASSERT_TRUE(tolva::fs::setReadOnly(ini(), true));
    g_Options.clearReadOnly = false;
    EXPECT_FALSE(SaveEditorSettings());
    EXPECT_EQ(readBytes(ini()), "old");
    g_Options.clearReadOnly = true;
    EXPECT_TRUE(SaveEditorSettings());
    EXPECT_EQ(readBytes(ini()).size(), 18u);
}

// The number is clamped to 0 through 9999 and padded to four digits after "# ": "12345" gives "#
// 9999", "-3" and "" give "# 0000".
TEST(EventNumbers, FormatClampsAndPads)
{
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"12345", "# 9999"}, {"-3", "# 0000"}, {"7", "# 0007"}, {"0042", "# 0042"}, {"", "# 0000"}};
    for (const Case& c : cases) {
        tolva::console::Capture cap;
        EXPECT_EQ(tolva::model::FormatEventNumberText(c.typed), c.shown) << c.typed;
        EXPECT_TRUE(cap.contains(std::string("  > Got \"") + c.shown + "\"\r\n"));
    }
}

// Parsing accepts the text with or without "# " and with or without leading zeros, and prints the
// value it got.
TEST(EventNumbers, ParseReadsEitherForm)
{
    for (const char* text : {"# 0042", "0042", "42"}) {
        tolva::console::Capture cap;
        EXPECT_EQ(tolva::model::ParseEventNumberText(text), 42) << text;
        EXPECT_EQ(cap.text(), "Got Value \"42\"\r\n");
    }
    tolva::console::Capture quiet;
    EXPECT_EQ(tolva::model::ParseEventNumberText("70000"), 9999);   // bounded, not wrapped to 16 bits
    // Unformatting drops the "# " and the leading zeros: "# 0105" gives "105".
    EXPECT_EQ(tolva::model::UnformatEventNumberText("# 0105"), "105");
}

// Embedded data comes with two zero bytes after its given length, so it can also be read as
// terminated text.
TEST(Resources, EmbeddedDataCarriesTwoZeroBytes)
{
    // Starts at 99 so that the failing lookup below must set it to 0.
    size_t length = 99;
    auto data = LoadRcData("15", length);   // the built-in command catalogue
    ASSERT_TRUE(data);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(data[0], '#');
    EXPECT_EQ(data[length], 0);
    EXPECT_EQ(data[length + 1], 0);

    tolva::console::Capture cap;
    // An unknown resource returns nothing, sets the length to 0 and prints one line.
    EXPECT_FALSE(LoadRcData("NO_SUCH_RESOURCE", length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(cap.text(), "Failed to load resource.\n");
    EXPECT_FALSE(CreateResourceStream("none.png", "PNG"));
}

// FormatStatic keeps at most 2047 characters of its result; shorter results come back whole.
TEST(FormatStatic, LongResultsAreCut)
{
    std::string big(5000, 'a');
    EXPECT_EQ(std::string(FormatStatic("%s", big.c_str())).size(), 2047u);
    EXPECT_STREQ(FormatStatic("[%.3i] %s", 7, "x"), "[007] x");
}
