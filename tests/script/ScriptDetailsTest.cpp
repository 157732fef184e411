/*
 * Tests how DescribeCommand turns a catalogue entry, the script text and a caret position into
 * labelled argument slots, values, pictures, sound buttons and a command length, and how
 * InsertTemplate builds insert text. The fixture builds a small mod (two maps, two tilesets, one
 * song, one weapon) that every case reads through the details context. The argument-name table
 * g_TscArgNames is global, so it is cleared before and after each test. Without that, names
 * written by one test would leak into the next.
 */
#include "model/ModConfigResource.h"
#include "model/NpcNameTable.h"
#include "model/TolvaMap.h"
#include "script/ScriptDetails.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace tolva::model;

namespace {

using tolva::script::ArgumentSlot;
using tolva::script::DescribeCommand;
using tolva::script::DetailsContext;

// Builds a zero-initialised entry, so argument types past the given letters keep their zero value.
// The code is copied as at most four bytes with no terminator. Short name and description are
// fixed so tests can compare them.
TscCommandEntry entry(const char* code, const char* letters, int count, int inspect = 0)
{
    TscCommandEntry e{};
    std::memcpy(e.code, code, std::min<size_t>(std::strlen(code), 4));
    e.argCount = count;
    // Stops at the end of the letters or at 32 types, whichever comes first. The letters may name
    // more types than count.
    for (size_t i = 0; letters[i] && i < 32; ++i)
        e.argTypes[i] = tolva::model::TscArgTypeFromLetter(letters[i]);
    std::strcpy(e.shortName, "Short");
    std::strcpy(e.description, "Long text");
    e.inspectDlgIdx = inspect;
    return e;
}

// Clears the whole fixed field before copying at most N - 1 characters. The last byte therefore
// stays zero even when the text is too long for the field.
template <size_t N>
void put(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

class ScriptDetailsTest : public ::testing::Test {
protected:
    // Both maps use tileset 1, so any map index picks the tileset named "Sky". For example,
    // mapIndex 0 gives map Cave, then tileset 1, then Stage/PrtSky.png.
    void SetUp() override
    {
        tolva::model::ClearTscArgNames();
        mod.path = "/mods/M";
        for (const char* name : {"Cave", "Sky"}) {
            QVMOD_MAP_STRUCT m;
            put(m.file, name);
            put(m.caption, (std::string("The ") + name).c_str());
            m.tileset = 1;
            mod.maps.push_back(m);
            ModNameSlot slot;
            put(slot.name, name);
            mod.tilesets.push_back(slot);
        }
        QVMOD_MUSIC_STRUCT song;
        put(song.name, "Theme");
        mod.music.push_back(song);
        QVMOD_WEAPON_STRUCT weapon;
        put(weapon.name, "Blaster");
        mod.weapons.push_back(weapon);
        context.mod = &mod;
        // The music case below expects slot sound 88 for song 0002, which is two past this count.
        context.soundCount = 86;
    }
    void TearDown() override { tolva::model::ClearTscArgNames(); }

    ModConfigResource mod;
    DetailsContext context;
};

TEST_F(ScriptDetailsTest, EachArgumentTypeHasItsOwnText)
{
    struct Case {
        const char* letters;
        std::string args;
        std::string label, value;
    } cases[] = {
        {"d", "0007", "Direction", "Invalid"}, {"d", "-003", "Direction", "Left"}, {"d", "0001", "Direction", "Up"},
        {"i", "0000", "Item", "None"},         {"i", "0050", "Item", "Unknown"},   {"i", "0041", "Item", "Unknown"},
        {"#", "0042", "Number", "0042"},       {"m", "0001", "Map", "The Sky"},    {"m", "0002", "Map", "???"},
        {"a", "0000", "Arms", "Blaster"},      {"a", "-001", "Arms", "Blaster"},   {"a", "0001", "Arms", "Invalid"},
        {"n", "1000", "NPC Type", "(null)\n(null)"},
        {"N", "0005", "NPC", "???"},
        {"u", "0000", "", "Theme"},            {"u", "0003", "", "???"},
        {"E", "0005", "Equip", std::string(tolva::script::kEquipNames[0]) + "\n" + tolva::script::kEquipNames[2]},
        {"E", "0000", "Equip", ""},
        // A type without names shows the characters as read.
        {"F", "12ab", "Flag", "12ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.letters) + " " + c.args);
        const std::string text = "<TST" + c.args;
        // Each entry has one argument and the caret sits at 4, just after the four-character code.
        // Each case therefore yields exactly one slot.
        const tolva::script::CommandDetails d = DescribeCommand(entry("<TST", c.letters, 1), text, 4, context);
        ASSERT_EQ(d.argSlots.size(), 1u);
        EXPECT_EQ(d.argSlots[0].label, c.label);
        EXPECT_EQ(d.argSlots[0].value, c.value);
    }
}

TEST_F(ScriptDetailsTest, ValueNamesFollowTheLastIndexRule)
{
    TscArgNameBlock& flags = g_TscArgNames[TSC_ARG_FLAG];
    struct Case {
        int lastIndex;
        const char* args;
        const char* value;
    } cases[] = {
        {-1, "0000", "???"}, {0, "0000", "0000"}, {2, "0002", "two"}, {2, "0003", "???"}, {2, "-001", "???"},
    };
    std::strcpy(flags.names[0], "zero");
    std::strcpy(flags.names[1], "one");
    std::strcpy(flags.names[2], "two");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastIndex);
        flags.lastIndex = c.lastIndex;
        const std::string text = std::string("<TST") + c.args;
        EXPECT_EQ(DescribeCommand(entry("<TST", "F", 1), text, 4, context).argSlots.at(0).value, c.value);
    }
}

// The length runs from the '<' to the end of the last argument read. It stops at the first
// argument that is cut, broken by a line end or not a number. When only the code is present, the
// table expects 3.
TEST_F(ScriptDetailsTest, TheCommandsLengthEndsAtItsLastArgumentInTheText)
{
    const struct {
        const char* text;
        int length;
    } cases[] = {
        {"<TRA0001:0094:0003:0004", 23},
        {"<TRA0001;0094:0003:0004", 23},        // any separator between arguments
        {"<TRA0001:0094\n<END\n#0002\n<END", 13},   // cut short: the next line is not its
        {"<TRA0001:0094:0003\n<END", 18},      // an X without its Y
        {"<TRA0001\n0094:0003:0004", 8},       // a line break is no separator
        {"<TRA0001:00\n4:0003:0004", 8},       // nor part of an argument
        {"<TRA0001:word:0003:0004", 8},
        {"<TRA0001:0094:0003:000", 18},         // the text ends inside the Y
        {"<TRA", 3},
    };
    const TscCommandEntry transfer = entry("<TRA", "mexy", 4, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DescribeCommand(transfer, c.text, 4, context).commandLength, c.length);
    }
}

// An x and the y after it fill one slot labelled "(x, y)", while argValues still holds each
// number. A face argument ends the walk: one slot only, a length of 8 covering just the first
// argument, and argValues[1] left at 0.
TEST_F(ScriptDetailsTest, XAndYShareASlotAndFaceEndsTheWalk)
{
    const std::string text = "<CMP0003:0004:0010";
    tolva::script::CommandDetails d = DescribeCommand(entry("<CMP", "xyt", 3), text, 4, context);
    ASSERT_EQ(d.argSlots.size(), 2u);
    EXPECT_EQ(d.argSlots[0].label, "(x, y)");
    EXPECT_EQ(d.argSlots[0].value, "3, 4");
    EXPECT_EQ(d.argValues[0], 3);
    EXPECT_EQ(d.argValues[1], 4);
    EXPECT_EQ(d.commandLength, 18);

    const std::string face = "<FCX0002:0007:0001";
    d = DescribeCommand(entry("<FCX", "f##", 3), face, 4, context);
    ASSERT_EQ(d.argSlots.size(), 1u);
    EXPECT_TRUE(d.argSlots[0].pictureShown);
    EXPECT_FALSE(d.argSlots[0].valueShown);
    EXPECT_EQ(d.argSlots[0].picture.sheet, "/mods/M/Face.png");
    EXPECT_EQ(d.argSlots[0].picture.surface, 27);   // the mod's face picture, not that file
    EXPECT_EQ(d.argSlots[0].picture.cell, 2);
    EXPECT_EQ(d.argSlots[0].picture.cellWidth, 48);
    EXPECT_EQ(d.commandLength, 8);
    EXPECT_EQ(d.argValues[1], 0);

    // At most three slots, a Y taking none.
    d = DescribeCommand(entry("<MNY", "#xy##", 5), "<MNY0001:0002:0003:0004:0005", 4, context);
    ASSERT_EQ(d.argSlots.size(), 3u);
    EXPECT_EQ(d.argSlots[2].value, "0004");
}

TEST_F(ScriptDetailsTest, GraphicsTilesSoundsAndMusic)
{
    // A value of 1003 picks the item sheet with cell 3. A value of 0999 picks the arms sheet
    // instead.
    tolva::script::CommandDetails d = DescribeCommand(entry("<GIT", "g", 1), "<GIT1003", 4, context);
    EXPECT_EQ(d.argSlots.at(0).picture.sheet, "/mods/M/ItemImage.png");
    EXPECT_EQ(d.argSlots[0].picture.surface, 8);
    EXPECT_EQ(d.argSlots[0].picture.cell, 3);
    EXPECT_EQ(d.argSlots[0].picture.cellWidth, 32);
    EXPECT_EQ(d.argSlots[0].picture.cellHeight, 16);
    d = DescribeCommand(entry("<GIT", "g", 1), "<GIT0999", 4, context);
    EXPECT_EQ(d.argSlots.at(0).picture.sheet, "/mods/M/ArmsImage.png");
    EXPECT_EQ(d.argSlots[0].picture.surface, 12);

    // With a map chosen, the tile argument shows the map's tileset picture and ends the walk after
    // one slot. With mapIndex -1 it shows the number, and the second argument gets its own slot.
    context.mapIndex = 0;
    d = DescribeCommand(entry("<TIL", "t#", 2), "<TIL0005:0001", 4, context);
    ASSERT_EQ(d.argSlots.size(), 1u);
    EXPECT_EQ(d.argSlots[0].picture.sheet, "/mods/M/Stage/PrtSky.png");
    EXPECT_EQ(d.argSlots[0].label, "Tile");
    context.mapIndex = -1;
    d = DescribeCommand(entry("<TIL", "t#", 2), "<TIL0005:0001", 4, context);
    ASSERT_EQ(d.argSlots.size(), 2u);
    EXPECT_EQ(d.argSlots[0].value, "0005");

    // Setting playSoundOnCaret is what makes previewNow true for the sound slot.
    context.playSoundOnCaret = true;
    d = DescribeCommand(entry("<SOU", "su", 2), "<SOU0090:0002", 4, context);
    EXPECT_EQ(d.argSlots.at(0).button, ArgumentSlot::Button::Sound);
    EXPECT_EQ(d.argSlots[0].slotSound, 90);
    EXPECT_TRUE(d.argSlots[0].previewNow);
    EXPECT_EQ(d.argSlots.at(1).button, ArgumentSlot::Button::Music);
    EXPECT_EQ(d.argSlots[1].slotSound, 88);
}

TEST_F(ScriptDetailsTest, AnUnsafeTilesetNameShowsNoPicture)
{
    // The name of tileset 1, the one both maps use, is replaced with a path that climbs out of the
    // mod folder.
    put(mod.tilesets[1].name, "../x");
    context.mapIndex = 0;
    const tolva::script::CommandDetails d = DescribeCommand(entry("<TIL", "t", 1), "<TIL0005", 4, context);
    EXPECT_FALSE(d.argSlots.at(0).pictureShown);
}

TEST_F(ScriptDetailsTest, AnXInTheLastPlaceReadsItsYWithoutOverrun)
{
    // The x in the last of 32 places has no y after it. Its reading must stay within the 32
    // argument values, and it still fills the one slot that the 31 y's do not take.
    std::string letters(31, 'y');
    letters += 'x';
    std::string text = "<BIG";
    for (int i = 0; i < 32; ++i)
        text += i ? ":0009" : "0009";
    const tolva::script::CommandDetails d = DescribeCommand(entry("<BIG", letters.c_str(), 32), text, 4, context);
    ASSERT_EQ(d.argSlots.size(), 1u);
    EXPECT_EQ(d.argValues[31], 9);
}

// Each argument takes four placeholder letters, X, Y, Z, W, V in order, joined by ':'. Zero
// arguments gives the bare code.
TEST_F(ScriptDetailsTest, InsertTemplatesByArgumentCount)
{
    EXPECT_EQ(tolva::script::InsertTemplate(entry("<END", "", 0)), "<END");
    EXPECT_EQ(tolva::script::InsertTemplate(entry("<WAI", ".", 1)), "<WAIXXXX");
    EXPECT_EQ(tolva::script::InsertTemplate(entry("<FLJ", "Fe", 2)), "<FLJXXXX:YYYY");
    EXPECT_EQ(tolva::script::InsertTemplate(entry("<CMP", "xyt", 3)), "<CMPXXXX:YYYY:ZZZZ");
    EXPECT_EQ(tolva::script::InsertTemplate(entry("<TRA", "mexy", 4)), "<TRAXXXX:YYYY:ZZZZ:WWWW");
    EXPECT_EQ(tolva::script::InsertTemplate(entry("<FIV", "#####", 5)), "<FIVXXXX:YYYY:ZZZZ:WWWW:VVVV");
}

TEST_F(ScriptDetailsTest, TheEntryAloneShowsNamesButNoSlots)
{
    // A caret of -1 shows the entry's names but reads no arguments and leaves the command button
    // off. With the caret at 4 and inspectDlgIdx 1, the button is on.
    const tolva::script::CommandDetails d = DescribeCommand(entry("<TRA", "mexy", 4, 1), "<TRA0001:0002:0003:0004", -1, context);
    EXPECT_EQ(d.shortName, "Short");
    EXPECT_EQ(d.description, "Long text");
    EXPECT_TRUE(d.argSlots.empty());
    EXPECT_FALSE(d.commandButtonEnabled);
    EXPECT_TRUE(DescribeCommand(entry("<TRA", "mexy", 4, 1), "<TRA0001:0002:0003:0004", 4, context).commandButtonEnabled);
}

} // namespace
