/*
 * Tests TscCommandInfo, the table of script commands. Each constructor parses the built-in
 * catalogue resource, or TE_TSC_Info.txt from the start folder in its place, then appends the open
 * mod's TE_Commands.txt. A catalogue can be parsed again with Parse or ReparseAllTscCommandInfo.
 * Lines hold seven tab-separated fields, which ParseTscCommandLine reads within fixed limits, and
 * the table stops at 512 entries. Construction also reloads the shared value names in
 * g_TscArgNames and links the catalogue into g_TscCommandInfoList. TscCatalogueFileReads counts
 * file reads, and shows an unchanged mod file being read once for many catalogues.
 */
#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "model/ModConfigResource.h"
#include "model/OpenModSource.h"
#include "model/TscCommandInfo.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"
#include "tools/SampleContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

using namespace tolva::model;
using namespace tolva::tools;

namespace {

// The 154 built-in codes in table order, split on spaces. The first is index 0, so <MM0 at 76 and
// <ZAM at 153 follow from their places here.
const char* const kBuiltInCodes =
    "<AE+ <AM+ <AM- <AMC <AMJ <AMZ <ANP <ARD <BFR <BFS <BOA <BSL <CAT <CEV <CFN <CIL <CLO <CLR <CMP "
    "<CMU <CNM <CNP <CO+ <CO- <COJ <CPS <CRE <CSS <DMS <DNA <DNP <ECJ <END <EQ+ <EQ- <EQJ <ESC <EVE "
    "<FAC <FAI <FAO <FL+ <FL- <FLA <FLC <FLJ <FMU <FOB <FOM <FON <FRE <FSH <GIT <HCO <HMC <IMC <IMF "
    "<IMG <INI <INP <IT+ <IT- <ITC <ITJ <KEY <LDI <LDP <LI+ <LI- <LI= <LOB <LOC <ML+ <ML- <ML= <MLP "
    "<MM0 <MNA <MNP <MOV <MP+ <MS2 <MS3 <MSG <MTN <MYB <MYD <NAJ <NCJ <NDI <NFC <NFL <NIJ <NNJ <NOD "
    "<NOM <NPJ <NPP <NUM <PHY <PRI <PS+ <QUA <RDS <REF <RMU <RND <RNJ <SAT <SCO <SIL <SIS <SK+ <SK- "
    "<SKJ <SLP <SMC <SMP <SNA <SNE <SNP <SOU <SPC <SPJ <SPS <SPT <SSO <SSS <STC <STF <SV1 <SVI <SVJ "
    "<SVP <TAM <TAR <TEA <TEC <TEJ <TMT <TRA <TRN <TTM <TUR <UNI <UNJ <USE <WAD <WAI <WAN <WAS <XX1 "
    "<YNJ <ZAM";

// Each test gets its own start folder and, on request, an open mod folder.
class CatalogueTest : public ::testing::Test {
protected:
    // The catalogue looks for its editor file in g_StartDirectory, so pointing it at the empty
    // temp folder hides any real file there. The saved value is put back in TearDown.
    void SetUp() override
    {
        m_savedStart = g_StartDirectory;
        g_StartDirectory = m_dir.path();
        // The mod source returns this fixture's m_mod for the whole test. TearDown unsets it
        // before m_dir and m_mod are destroyed.
        tolva::model::setOpenModSource([this] { return &m_mod; });
    }
    void TearDown() override
    {
        tolva::model::setOpenModSource({});
        g_StartDirectory = m_savedStart;
    }
    // Gives m_mod a path and creates that folder. Until then catalogues read no mod file, as the
    // 154-entry count taken before openMod shows.
    std::string openMod()
    {
        m_mod.path = m_dir.path() + "/Mod";
        EXPECT_TRUE(tolva::fs::makeDirectories(m_mod.path));
        return m_mod.path;
    }
    TempDir m_dir;
    ModConfigResource m_mod;
    std::string m_savedStart;
};

// Builds n valid lines whose codes are the prefix plus two hex digits of i & 0xFF, so codes repeat
// past 256 lines: 300 lines with <A give <A00..<AFF, then <A00..<A2B.
std::string commandLines(int n, const char* prefix = "<C")
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%s%02X", prefix, i & 0xFF);
        // Every line has one argument of type '#' and all seven fields filled.
        out += std::string(code) + "\t0\t0\t1\t#---\tShort\tDescription\n";
    }
    return out;
}

std::string builtInText()
{
    size_t length = 0;
    auto data = LoadRcData("15", length);
    // Empty when the resource does not load, so the text checks fail instead of crashing.
    return data ? std::string(reinterpret_cast<const char*>(data.get()), length) : std::string();
}

} // namespace

TEST_F(CatalogueTest, WithoutEditorFileTheBuiltInCommandsAreRead)
{
    // With the empty temp folder as start folder, the constructor falls back to the built-in
    // resource.
    auto info = std::make_unique<TscCommandInfo>();
    ASSERT_EQ(info->count, 154);
    std::istringstream codes(kBuiltInCodes);
    std::string code;
    for (int i = 0; codes >> code; ++i)
        EXPECT_STREQ(info->entries[i].code, code.c_str()) << "entry " << i;
    EXPECT_EQ(info->FindCommand("<AE+"), 0);
    EXPECT_EQ(info->FindCommand("<ZAM"), 153);
    EXPECT_EQ(info->FindCommand("<MM0"), 76);
    EXPECT_EQ(info->FindCommand("<MSG"), 83);
    // Lookup is case-sensitive: <msg is not found and gives -1.
    EXPECT_EQ(info->FindCommand("<msg"), -1);
    EXPECT_EQ(info->FindCommandByString(std::string("<TRA")), 140);
}

TEST_F(CatalogueTest, BuiltInCatalogueMeetsItsCounts)
{
    std::string text = builtInText();
    std::istringstream lines(text);
    std::string line;
    int comments = 0, commands = 0;
    bool commandsStarted = false;
    // Scans the raw text. Comment lines may only come before the first command, and each command
    // line has exactly six tabs and no empty field.
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (line[0] == '#') {
            EXPECT_FALSE(commandsStarted) << line;
            ++comments;
            continue;
        }
        ASSERT_EQ(line[0], '<') << line;
        commandsStarted = true;
        ++commands;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
        EXPECT_EQ(line.find("\t\t"), std::string::npos) << line;
    }
    // Any line that starts with neither # nor < fails the ASSERT above, so 6 comments and 154
    // commands are every non-empty line.
    EXPECT_EQ(comments, 6);
    EXPECT_EQ(commands, 154);

    auto info = std::make_unique<TscCommandInfo>();
    // Counts per kind, indexed by the kind value 0, 1 or 2, which the asserts below hold it to.
    int kinds[3] = {};
    for (int i = 0; i < info->count; ++i) {
        const TscCommandEntry& e = info->entries[i];
        SCOPED_TRACE(e.code);
        ASSERT_GE(e.kind, 0);
        ASSERT_LE(e.kind, 2);
        ++kinds[e.kind];
        // Only <TRA has inspection dialog 1; every other command has 0.
        EXPECT_EQ(e.inspectDlgIdx, std::string_view(e.code) == "<TRA" ? 1 : 0);
        EXPECT_GE(e.argCount, 0);
        EXPECT_LE(e.argCount, 4);
        EXPECT_GT(std::strlen(e.shortName), 0u);
        EXPECT_GT(std::strlen(e.description), 0u);
        // Exactly the first argCount places have a type.
        for (int a = 0; a < 4; ++a)
            EXPECT_EQ(e.argTypes[a] != TSC_ARG_NONE, a < e.argCount) << "argument " << a;
        // The event search follows an Event argument of every jump or call.
        if (e.kind == TSC_KIND_EVENT) {
            bool hasEvent = false;
            for (int a = 0; a < e.argCount; ++a)
                hasEvent |= e.argTypes[a] == TSC_ARG_EVENT;
            EXPECT_TRUE(hasEvent);
        }
        if (e.kind == TSC_KIND_TRANSFER) {
            EXPECT_EQ(e.argTypes[0], TSC_ARG_MAP);
        }
    }
    // 127 + 25 + 2 = 154, so every entry falls into one of the three kinds.
    EXPECT_EQ(kinds[0], 127);
    EXPECT_EQ(kinds[1], 25);
    EXPECT_EQ(kinds[2], 2);

    // The preview's own commands and the new-map script agree with the catalogue.
    const std::pair<const char*, int> fixedCounts[] = {
        {"<WAI", 1}, {"<YNJ", 1}, {"<FAC", 1}, {"<EVE", 1}, {"<CNM", 0}, {"<TUR", 0}, {"<MSG", 0},
        {"<MS2", 0}, {"<MS3", 0}, {"<NOD", 0}, {"<CLO", 0}, {"<CLR", 0}, {"<END", 0}, {"<ESC", 0},
        {"<MNA", 0}, {"<CMU", 1}, {"<FAI", 1},
    };
    for (auto [code, n] : fixedCounts) {
        int at = info->FindCommand(code);
        ASSERT_GE(at, 0) << code;
        EXPECT_EQ(info->entries[at].argCount, n) << code;
    }
}

TEST_F(CatalogueTest, BuiltInCatalogueHoldsTheTellingRows)
{
    struct Row {
        const char* code;
        int kind, dialog, count;
        const char* types;
        const char* shortName;
        const char* description;
    };
    const Row rows[] = {
        {"<TRA", 2, 1, 4, "mexy", "TRAnsport", "Transport to map X, run event Y and place player at coordinates Z:W"},
        {"<TRN", 2, 0, 3, "meN-", "TRansport to Npc", "Transport to map X, run event Y and place player at npc Z"},
        {"<FLJ", 1, 0, 2, "Fe--", "FLag Jump", "Jump to event Y if flag X is set"},
        {"<CEV", 1, 0, 1, "e---", "Call EVent", "Call event X (non-conditional)"},
        {"<CMP", 0, 0, 3, "xyt-", "Change MaP tile", "Change map coords X:Y to tile Z (with smoke)"},
        {"<WAI", 0, 0, 1, ".---", "WAIt", "Pauses script for X ticks"},
        {"<MM0", 0, 0, 0, "----", "My Motion 0", "Sets player horizontal motion to zero"},
    };
    std::string text = builtInText();
    auto info = std::make_unique<TscCommandInfo>();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        // Rebuilds the exact catalogue line from the row's fields in file order, so a change to
        // any field's text or order in the resource fails the find.
        std::string line = std::string(r.code) + "\t" + std::to_string(r.kind) + "\t" + std::to_string(r.dialog) +
                           "\t" + std::to_string(r.count) + "\t" + r.types + "\t" + r.shortName + "\t" +
                           r.description + "\n";
        EXPECT_NE(text.find(line), std::string::npos);
        const TscCommandEntry& e = info->entries[info->FindCommand(r.code)];
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.inspectDlgIdx, r.dialog);
        EXPECT_EQ(e.argCount, r.count);
        for (int a = 0; a < 4; ++a)
            EXPECT_EQ(e.argTypes[a], tolva::model::TscArgTypeFromLetter(r.types[a]));
        EXPECT_STREQ(e.shortName, r.shortName);
        EXPECT_STREQ(e.description, r.description);
    }
}

TEST(TscCommandLine, FieldsAreReadAsTheirLimitsAllow)
{
    struct Case {
        const char* name;
        std::string line;
        const char* code;
        int kind, dialog, count;
        std::vector<int> types;   // the first types, the rest must be 0
        std::string shortName, description;
    };
    // Long inputs for the clamps: 40 type letters against the 32-argument limit, and names longer
    // than the 31- and 255-character limits.
    const std::string longName(40, 'n'), longText(300, 'd'), manyLetters(40, 'x');
    // Expected type numbers follow the letter map: m is 10, e is 4, x is 16, y is 17, # is 18 and
    // F is 6, while Z and ? give 0.
    const Case cases[] = {
        {"all seven fields", "<TRA\t2\t1\t4\tmexy\tTRAnsport\tGo", "<TRA", 2, 1, 4, {10, 4, 16, 17}, "TRAnsport", "Go"},
        {"ten number arguments", "<TEN\t0\t0\t10\t##########\tTen\tx", "<TEN", 0, 0, 10,
         std::vector<int>(10, 18), "Ten", "x"},
        {"count above 32 is clamped", "<BIG\t0\t0\t40\t" + manyLetters + "\tB\tD", "<BIG", 0, 0, 32,
         std::vector<int>(32, 16), "B", "D"},
        {"negative count reads as 0", "<NEG\t0\t0\t-3\t----\tN\tD", "<NEG", 0, 0, 0, {}, "N", "D"},
        {"missing fields stay empty", "<ABC\t1", "<ABC", 1, 0, 0, {}, "", ""},
        {"code cut to four characters", "<ABCDEF\t0\t0\t0", "<ABC", 0, 0, 0, {}, "", ""},
        {"overlong texts are cut", "<LNG\t0\t0\t0\t----\t" + longName + "\t" + longText, "<LNG", 0, 0, 0, {},
         std::string(31, 'n'), std::string(255, 'd')},
        {"the last extra field is the description", "<EXT\t0\t0\t1\te\tS\tfirst\tsecond\tthird", "<EXT", 0, 0, 1,
         {4}, "S", "third"},
        {"unknown letters are type 0", "<UNK\t0\t0\t3\tZe?\tS\tD", "<UNK", 0, 0, 3, {0, 4, 0}, "S", "D"},
        {"an empty field reads as 0", "<EMP\t\t1\t2\tFe\tS\tD", "<EMP", 0, 1, 2, {6, 4}, "S", "D"},
        {"numbers are their leading digits", "<NUM\t7abc\tx5\t2z\t##", "<NUM", 7, 0, 2, {18, 18}, "", ""},
        {"fewer letters than arguments", "<FEW\t0\t0\t4\tm\tS\tD", "<FEW", 0, 0, 4, {10}, "S", "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TscCommandEntry e;
        std::memset(&e, 0x5A, sizeof e);   // nothing of an earlier content survives
        // Parses one line into e in place. Every field, including value, must be set whatever the
        // line holds.
        tolva::model::ParseTscCommandLine(c.line, e);
        EXPECT_STREQ(e.code, c.code);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.inspectDlgIdx, c.dialog);
        EXPECT_EQ(e.argCount, c.count);
        // Places past the expected types must be 0, up to kTscMaxArgs.
        for (int a = 0; a < tolva::model::kTscMaxArgs; ++a)
            EXPECT_EQ(e.argTypes[a], a < static_cast<int>(c.types.size()) ? c.types[a] : 0) << "argument " << a;
        EXPECT_EQ(std::string(e.shortName), c.shortName);
        EXPECT_EQ(std::string(e.description), c.description);
        EXPECT_EQ(e.value, 0);
    }
}

TEST(TscCatalogueText, CrLfLinesReadAsLfLines)
{
    // Mixes a comment line and a plain text line in with the commands; the last line has no line
    // end.
    std::string lf = "# comment\n<ONE\t0\t0\t1\ts---\tOne\tFirst\nplain text\n<TWO\t1\t0\t1\te---\tTwo\tSecond";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    crlf += "\r\n";
    // The third text has a CR inside the code yet must still read as <ONE, so a CR is dropped
    // wherever it stands in a line.
    for (const std::string& text : {lf, crlf, std::string("<ON\rE\t0\t0\t1\ts---\tOne\tFirst\r\n")}) {
        std::vector<TscCommandEntry> entries(4);
        auto r = tolva::model::ParseTscCatalogueText(text, entries.data(), 4, 0);
        ASSERT_GE(r.count, 1);
        EXPECT_STREQ(entries[0].code, "<ONE");
        EXPECT_STREQ(entries[0].description, "First");
        // The letter s gives TSC_ARG_SOUND.
        EXPECT_EQ(entries[0].argTypes[0], TSC_ARG_SOUND);
        if (r.count == 2) {
            EXPECT_STREQ(entries[1].description, "Second");
            EXPECT_EQ(entries[1].kind, 1);
        }
    }
}

TEST_F(CatalogueTest, EditorFileOnDiskReplacesTheBuiltInCopy)
{
    // An editor file in the start folder is used instead of the built-in list, not added to it:
    // only its two commands exist.
    ASSERT_TRUE(writeBytes(m_dir.file("TE_TSC_Info.txt"), "<AAA\t0\t0\t0\t----\tA\tB\n<BBB\t0\t0\t0\t----\tA\tB\n"));
    auto info = std::make_unique<TscCommandInfo>();
    EXPECT_EQ(info->count, 2);
    EXPECT_EQ(info->FindCommand("<BBB"), 1);
    EXPECT_EQ(info->FindCommand("<MSG"), -1);
}

TEST_F(CatalogueTest, SixHundredCommandsKeepTheFirst512AndSayWhyOncePerPass)
{
    // 600 lines, 88 more than the 512-entry table holds.
    ASSERT_TRUE(writeBytes(m_dir.file("TE_TSC_Info.txt"), commandLines(300, "<A") + commandLines(300, "<B")));
    {
        tolva::console::Capture cap;
        auto info = std::make_unique<TscCommandInfo>();
        EXPECT_EQ(info->count, 512);
        EXPECT_STREQ(info->entries[511].code, "<BD3");   // 300 + 211 = 511, the 212th of the second run
        const std::string line = "Reading too many commands from TE_TSC_Info.txt, skipping the rest...\n";
        std::string text = cap.text();
        size_t first = text.find(line);
        ASSERT_NE(first, std::string::npos);
        // A second search from just after the first must fail: the warning comes once for the
        // pass, not once per dropped line.
        EXPECT_EQ(text.find(line, first + 1), std::string::npos);

        // With a mod, its pass meets the full table too: the line comes once per pass.
        std::string mod = openMod();
        ASSERT_TRUE(writeBytes(mod + "/TE_Commands.txt", commandLines(3, "<M")));
        cap.clear();
        // Parse reads both the editor file and the mod file. Each pass finds the table full, so
        // the mod's three commands are not added and the warning prints twice.
        info->Parse();
        EXPECT_EQ(info->count, 512);
        EXPECT_EQ(cap.text(), line + line);
    }
}

TEST_F(CatalogueTest, ModCommandsFollowTheEditorsInEveryLiveCatalogue)
{
    // Two live catalogues, both made before the mod opens.
    auto first = std::make_unique<TscCommandInfo>();
    auto second = std::make_unique<TscCommandInfo>();
    EXPECT_EQ(first->count, 154);   // no mod open: the mod pass is skipped

    std::string mod = openMod();
    ASSERT_TRUE(writeBytes(mod + "/TE_Commands.txt",
                           "<MD1\t0\t0\t1\t#---\tOne\tMod one\r\n# note\r\n<MD2\t1\t0\t1\te---\tTwo\tMod two\r\n"
                           "<MD3\t0\t0\t99\t#\tThree\tMod three\r\n"));
    // Reparses every catalogue on the list, so both pick up the mod's file.
    ReparseAllTscCommandInfo();
    for (TscCommandInfo* info : {first.get(), second.get()}) {
        // 154 built-in commands plus 3 mod commands at indices 154 to 156, read across CR LF line
        // ends and past the comment line. The count 99 of <MD3 clamps to 32.
        EXPECT_EQ(info->count, 157);
        EXPECT_EQ(info->FindCommand("<MD1"), 154);
        EXPECT_EQ(info->FindCommand("<MD3"), 156);
        EXPECT_EQ(info->entries[156].argCount, 32);
        EXPECT_EQ(info->FindCommand("<ZAM"), 153);
    }
    // The mod's file going away leaves the editor's commands only.
    ASSERT_EQ(std::remove((mod + "/TE_Commands.txt").c_str()), 0);
    // Parse on one catalogue finds no mod file, so that catalogue drops back to the 154 built-in
    // commands.
    first->Parse();
    EXPECT_EQ(first->count, 154);
}

TEST_F(CatalogueTest, AModCommandFileThatCannotBeReadIsNamed)
{
    std::string mod = openMod();
    // There, but not a file that opens.
    ASSERT_TRUE(tolva::fs::makeDirectories(mod + "/TE_Commands.txt"));
    tolva::console::Capture cap;
    auto info = std::make_unique<TscCommandInfo>();
    // The failure is reported with the path and leaves the built-in table intact.
    EXPECT_EQ(info->count, 154);
    EXPECT_TRUE(cap.contains("ERROR: Failed to open '" + mod + "/TE_Commands.txt'!\n")) << cap.text();
}

TEST_F(CatalogueTest, CatalogueListLinksEveryLiveCatalogue)
{
    // Each new catalogue becomes the list head, so the order is c, b, a.
    auto a = std::make_unique<TscCommandInfo>();
    auto b = std::make_unique<TscCommandInfo>();
    auto c = std::make_unique<TscCommandInfo>();
    EXPECT_EQ(g_TscCommandInfoList, c.get());
    EXPECT_EQ(c->next, b.get());
    EXPECT_EQ(b->next, a.get());
    // Destroying a catalogue unlinks it: from the middle, its neighbours join up; from the head,
    // the next one becomes head with no prev.
    b.reset();   // from the middle
    EXPECT_EQ(c->next, a.get());
    EXPECT_EQ(a->prev, c.get());
    c.reset();   // the head
    EXPECT_EQ(g_TscCommandInfoList, a.get());
    EXPECT_EQ(a->prev, nullptr);
    a.reset();
    EXPECT_EQ(g_TscCommandInfoList, nullptr);
}

TEST(TscArgNames, BlocksFillTheirTypes)
{
    // An item block of 101 names, one past the 100 a block keeps, followed by an Arms block that
    // must still be read.
    const std::string longName(200, 'q');
    std::string many = "Item 101\n";
    for (int i = 0; i < 101; ++i)
        many += std::to_string(i) + "\tItem" + std::to_string(i) + "\n";
    many += "\nArms 1\n0\tBlaster\n\n";
    struct Expect {
        int type, lastIndex;
        std::vector<std::string> names;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expect> expect;
    };
    // A cleared block reads as lastIndex 0 with an empty first name, while a header with a count
    // of 0 leaves -1. Names fill slots in order whatever index their line carries, as the line "7
    // Only" under flag 1 shows.
    const Case cases[] = {
        {"two flag names", "Flag 2\n0\tFirst flag\n1\tSecond flag\n\n",
         {{TSC_ARG_FLAG, 1, {"First flag", "Second flag"}}, {TSC_ARG_SOUND, 0, {""}}}},
        {"header case ignored, CR LF ends", "flag 1\r\n7\tOnly\r\n\r\n", {{TSC_ARG_FLAG, 0, {"Only"}}}},
        {"an empty block", "Sound 0\nFlag 1\n0\tF\n\n", {{TSC_ARG_SOUND, -1, {}}, {TSC_ARG_FLAG, 0, {"F"}}}},
        {"music takes its second column", "Music 2\n0\tTheme\tbrl\n1\tBattle\togg\n\n",
         {{TSC_ARG_MUSIC, 1, {"Theme", "Battle"}}}},
        {"an unknown type is read and dropped", "Nothing 2\n0\tA\n1\tB\n\nFlag 1\n0\tKept\n\n",
         {{TSC_ARG_FLAG, 0, {"Kept"}}}},
        {"a type name with a space heads no block", "NPC Type 1\n0\tA\n\n",
         {{TSC_ARG_NPC_TYPE, 0, {""}}, {TSC_ARG_NPC, -1, {}}}},
        {"long names are cut", "Event 1\n0\t" + longName + "\n\n", {{TSC_ARG_EVENT, 0, {std::string(127, 'q')}}}},
        {"names past 100 are dropped", many,
         {{TSC_ARG_ITEM, 99, {"Item0", "Item1"}}, {TSC_ARG_ARMS, 0, {"Blaster"}}}},
        // Without the empty line the skipped character is the next header's first.
        {"a block without its closing empty line", "Flag 1\n0\tF\nSound 1\n0\tS\n\n",
         {{TSC_ARG_FLAG, 0, {"F"}}, {TSC_ARG_SOUND, 0, {""}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // g_TscArgNames is shared, so each case clears it first and sees no names from the case
        // before.
        tolva::model::ClearTscArgNames();
        tolva::model::ReadTscArgNames(c.text);
        for (const Expect& e : c.expect) {
            EXPECT_EQ(g_TscArgNames[e.type].lastIndex, e.lastIndex) << g_TscArgTypeNames[e.type];
            for (size_t i = 0; i < e.names.size(); ++i)
                EXPECT_EQ(std::string(g_TscArgNames[e.type].names[i]), e.names[i]);
        }
    }
}

TEST_F(CatalogueTest, ConstructorReadsValueNamesAndParseLeavesThem)
{
    // Written to the start folder, where the constructor looks for the value names.
    ASSERT_TRUE(writeBytes(m_dir.file("TE_TSC_argNames.txt"), sample::tscArgNamesText()));
    auto info = std::make_unique<TscCommandInfo>();
    EXPECT_EQ(g_TscArgNames[TSC_ARG_FLAG].lastIndex, 4);
    EXPECT_STREQ(g_TscArgNames[TSC_ARG_FLAG].names[0], "Intro seen");
    EXPECT_EQ(g_TscArgNames[TSC_ARG_SOUND].lastIndex, 8);
    EXPECT_EQ(g_TscArgNames[TSC_ARG_MUSIC].lastIndex, 3);
    EXPECT_STREQ(g_TscArgNames[TSC_ARG_MUSIC].names[1], "Harbour");
    EXPECT_EQ(g_TscArgNames[TSC_ARG_TICKS].lastIndex, 0);
    EXPECT_EQ(g_TscArgNames[TSC_ARG_MAP].lastIndex, 0);   // no block

    // The shared names are edited directly: Parse keeps the edit, so only construction reloads the
    // value names.
    std::strcpy(g_TscArgNames[TSC_ARG_FLAG].names[0], "changed");
    info->Parse();
    EXPECT_STREQ(g_TscArgNames[TSC_ARG_FLAG].names[0], "changed");
    // Another catalogue clears and reads the file again.
    auto other = std::make_unique<TscCommandInfo>();
    EXPECT_STREQ(g_TscArgNames[TSC_ARG_FLAG].names[0], "Intro seen");
}

// A mod's command file larger than a catalogue may be is refused before it is read, with a
// line saying what it is, its size and the limit; the editor's commands stay.
TEST_F(CatalogueTest, AModCommandFileLargerThanTheLimitIsRefusedWithItsSize)
{
    const std::string mod = openMod();
    const std::string file = mod + "/TE_Commands.txt";
    // The catalogue byte limit, which the message below states as 1.0 MiB.
    const uint64_t limit = tolva::fs::sizeLimit(tolva::fs::FileKind::Catalogue).maxBytes;
    // One byte over the limit, and 3 GiB, more than a signed 32-bit size can hold.
    for (uint64_t size : {limit + 1, uint64_t{3} << 30}) {
        SCOPED_TRACE(size);
        // Rewritten on each pass, so truncate always extends a fresh 3-command file.
        ASSERT_TRUE(writeBytes(file, commandLines(3, "<M")));
        ASSERT_EQ(::truncate(file.c_str(), off_t(size)), 0);   // sparse: nothing is written
        tolva::console::Capture cap;
        const int readsBefore = TscCatalogueFileReads();
        auto info = std::make_unique<TscCommandInfo>();
        EXPECT_EQ(info->count, 154);
        EXPECT_EQ(TscCatalogueFileReads(), readsBefore);   // the built-in catalogue, and no file
        // The message names the file, then gives its size and the limit in bytes.
        EXPECT_TRUE(cap.contains("ERROR: The command catalogue \"" + file + "\" is too large: "));
        // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        EXPECT_TRUE(cap.contains("(" + std::to_string(size) + " bytes); a command catalogue may be at most 1.0 MiB ("
                                 + std::to_string(limit) + " bytes).\n"))
            << cap.text();
#pragma GCC diagnostic pop
    }
}

// Every script editor, event selector and preview makes a catalogue: the mod's command
// file is read once while it stays as it is, and again when it changes.
TEST_F(CatalogueTest, TheModsCommandFileIsReadOncePerMod)
{
    // The built-in text is written as the editor file, so both catalogue sources are files and
    // count as reads.
    ASSERT_TRUE(writeBytes(m_dir.file("TE_TSC_Info.txt"), builtInText()));
    const std::string mod = openMod();
    ASSERT_TRUE(writeBytes(mod + "/TE_Commands.txt", commandLines(3, "<M")));
    const int before = TscCatalogueFileReads();
    std::vector<std::unique_ptr<TscCommandInfo>> made;
    // Six catalogues, each with 157 commands and <M02 at index 156.
    for (int i = 0; i < 6; ++i) {
        made.push_back(std::make_unique<TscCommandInfo>());
        EXPECT_EQ(made.back()->count, 157);
        EXPECT_EQ(made.back()->FindCommand("<M02"), 156);
    }
    EXPECT_EQ(TscCatalogueFileReads() - before, 2);   // the editor's file and the mod's, once each

    // A mod loaded again reads them once for every live catalogue.
    ReparseAllTscCommandInfo();
    // Two more reads in total, not two per catalogue: the six reparses share them.
    EXPECT_EQ(TscCatalogueFileReads() - before, 4);
    for (const auto& info : made)
        EXPECT_EQ(info->count, 157);

    // A changed file is read again by the next catalogue.
    ASSERT_TRUE(tolva::fs::replaceFileAtomically(mod + "/TE_Commands.txt", commandLines(5, "<N")));
    auto changed = std::make_unique<TscCommandInfo>();
    // 159 = 154 built-in commands plus the 5 new mod commands.
    EXPECT_EQ(changed->count, 159);
    EXPECT_EQ(changed->FindCommand("<N04"), 158);
    // The change costs two reads, one for the editor file and one for the mod file.
    EXPECT_EQ(TscCatalogueFileReads() - before, 6);
    made.push_back(std::make_unique<TscCommandInfo>());
    EXPECT_EQ(made.back()->count, 159);
    // A further catalogue made after the change reads nothing.
    EXPECT_EQ(TscCatalogueFileReads() - before, 6);
}
