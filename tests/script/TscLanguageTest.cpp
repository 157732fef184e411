/*
 * Tests the script-language helpers: how four-character numbers are read, how FindScriptError
 * reports the first fault with its message, offset and length, how one event's text is copied out,
 * and how FindCommandOfKind searches an event and the events it jumps to. Each table-driven test
 * wraps every row in SCOPED_TRACE, so a failure names its input. The syntax and search tests need
 * a command catalogue from makeCatalogue, either the default one or one built from tab-separated
 * rows.
 */
#include "model/TscLanguage.h"
#include "tests/support/ScriptFixture.h"

#include <gtest/gtest.h>
#include <string>

using namespace tolva::model;

namespace {

using scripttest::makeCatalogue;

// The rows show that leading blanks, a newline or a sign are accepted, as are trailing blanks and
// fields shorter than four characters. "-000" reads as 0 but "-001" is rejected, and so are inner
// blanks and all-blank or empty fields. The NUL row is built with an explicit length of 3 so the
// byte stays inside the string.
TEST(TscNumberRule, AcceptsBlanksAndSignsButNothingElse)
{
    struct Case {
        std::string field;
        int value;   // -1: not a number
    } cases[] = {
        {"0100", 100}, {" 100", 100}, {"+100", 100}, {"100 ", 100}, {"-000", 0}, {"\n123", 123},
        {"9999", 9999}, {"10a0", -1}, {"-001", -1}, {"", -1}, {"    ", -1}, {"1 2 ", -1},
        {"+", -1}, {"12", 12}, {std::string("1\0" "2", 3), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::optional<int> v = ReadTscNumber(c.field);
        if (c.value < 0)
            EXPECT_FALSE(v.has_value());
        else
            EXPECT_EQ(v.value_or(-2), c.value);
    }
}

TEST(TscNumberRule, ParseFixedNumberReadsLikeAtoi)
{
    // Reading stops at the width or at the first non-digit, as atoi does: "12345" with width 4
    // gives 1234, a leading sign and blank are honoured, and text with no leading number gives 0.
    EXPECT_EQ(ParseFixedNumber("0012abc", 4), 12);
    EXPECT_EQ(ParseFixedNumber("12345", 4), 1234);
    EXPECT_EQ(ParseFixedNumber(" -7x", 4), -7);
    EXPECT_EQ(ParseFixedNumber("abcd", 4), 0);
    EXPECT_EQ(ParseFixedNumber("12", 4), 12);
}

// One FindScriptError row: start is the offset handed to FindScriptError; position and length are
// only checked when message is set.
struct CheckCase {
    std::string text;
    int start;
    const char* message;   // null: clean
    int position;
    int length;
};

TEST(TscSyntaxCheck, FindsTheFirstFaultWithItsPlaceAndLine)
{
    auto catalogue = makeCatalogue();
    // Position is the offset of the faulty token, with length 5 for a "#nnnn" header and 4 for a
    // command or parameter; lines count from 0. In "#0100\n<TRA0001:0002" the fault is reported at
    // 20, just past the end, where a third parameter should be. With start 12, "#0300\nA#0100B"
    // passes because its out-of-order header at 7 lies before the start.
    const CheckCase cases[] = {
        {"#0100\n<MSG<END", 0, nullptr, 0, 0},
        {"# 100", 0, nullptr, 0, 0},
        {"#+100", 0, nullptr, 0, 0},
        {"#-000", 0, nullptr, 0, 0},
        {"#\n123", 0, nullptr, 0, 0},
        {"#0100\n#0100", 0, nullptr, 0, 0},
        {"#0100\n<TRA0001;0002:0003:0004", 0, nullptr, 0, 0},
        {"#10a0", 0, "Invalid Event Number @ Line # 0", 0, 5},
        {"#-001", 0, "Invalid Event Number @ Line # 0", 0, 5},
        {"#0200\n#0100", 0, "Events should be ordered from least to greatest @ Line # 1", 6, 5},
        {"#0100\n<XYZ", 0, "Unknown Script Command @ Line # 1", 6, 4},
        {"#0100\n<msg", 0, "Unknown Script Command @ Line # 1", 6, 4},
        {"#0100\n<MS", 0, "Unknown Script Command @ Line # 1", 6, 4},
        {"#0100\n<WAI00a1", 0, "Invalid Command Parameter @ Line # 1", 10, 4},
        {"#0100\n<TRA0001:0002", 0, "Invalid Command Parameter @ Line # 1", 20, 4},
        {"#0100\nHello #12", 0, "Events should be ordered from least to greatest @ Line # 1", 12, 5},
        {"#0100\nPrice #abcd", 0, "Invalid Event Number @ Line # 1", 12, 5},
        {"<WAI#123", 0, "Invalid Command Parameter @ Line # 0", 4, 4},
        {"#0300\nA#0100B", 12, nullptr, 0, 0},
        {"#0300\nA#0100B", 0, "Events should be ordered from least to greatest @ Line # 1", 7, 5},
        {"#0300\n\n#0200", 7, "Events should be ordered from least to greatest @ Line # 2", 7, 5},
        {"#0300\n#abcd\n#0200", 12, "Events should be ordered from least to greatest @ Line # 2", 12, 5},
        {"#0100\n<XYZ<WAI0001<QQQ", 10, "Unknown Script Command @ Line # 1", 18, 4},
        {"#9999\n#-12 ", 0, "Invalid Event Number @ Line # 1", 6, 5},
        // Before the start only the format counts: "-001" reads as -1 and becomes the base.
        {"#0100\n#-001\n#0050", 0, "Invalid Event Number @ Line # 1", 6, 5},
        {"#0100\n#-001\n#0050", 11, nullptr, 0, 0},
        {"#0100\n# -01\n#0000", 11, nullptr, 0, 0},
        {"#0100\n#-0a1\n#0050", 11, "Events should be ordered from least to greatest @ Line # 2", 12, 5},
        {"#", 0, "Invalid Event Number @ Line # 0", 0, 5},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.text + " from " + std::to_string(c.start));
        std::optional<ScriptError> error = FindScriptError(c.text, c.start, *catalogue);
        if (!c.message) {
            // The streamed message is evaluated only when the expectation fails, which is exactly
            // when error holds a value.
            EXPECT_FALSE(error.has_value()) << error->message;
            continue;
        }
        // ASSERT ends this test before an empty optional could be dereferenced below.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(error->position, c.position);
        EXPECT_EQ(error->length, c.length);
    }
}

TEST(TscSyntaxCheck, TheCatalogueCountDecidesHowManyArgumentsAreRead)
{
    // <ODD lists four types but counts one; <MNY counts three with a single letter.
    auto catalogue = makeCatalogue("<ODD\t0\t0\t1\t####\tOdd\t\n<MNY\t0\t0\t3\t#\tMany\t\n");
    EXPECT_FALSE(FindScriptError("<ODD0001xxxx", 0, *catalogue));
    auto error = FindScriptError("<MNY0001:0002:zzzz", 0, *catalogue);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->position, 14);
}

TEST(TscEventText, CopiesFromTheHeaderToTheNextHash)
{
    std::string out;
    // The copy runs from the matching header up to the next '#', or to the end. A header written
    // "# 100" is not found by number 100, and an empty script yields false.
    EXPECT_TRUE(GetEventText("#0001\nA\n#0002\nB<END", 2, out));
    EXPECT_EQ(out, "#0002\nB<END");
    EXPECT_TRUE(GetEventText("#0001\nA\n#0002\nB", 1, out));
    EXPECT_EQ(out, "#0001\nA\n");
    EXPECT_FALSE(GetEventText("# 100\n", 100, out));
    EXPECT_FALSE(GetEventText("", 0, out));
}

// The search checks an event's own commands before the jumps it makes (<EVE, <FLJ), follows jumps
// depth first, and visits each event once, so self and mutual jumps end. A jump to event 0 is not
// followed, and the result stops at the line end, leaving out "\r\n".
TEST(TscEventSearch, FollowsJumpsOnceEachDepthFirst)
{
    auto catalogue = makeCatalogue();
    struct Case {
        const char* name;
        std::string script;
        int event;
        bool found;
        std::string command;
    } cases[] = {
        {"self jump ends", "#0001\n<EVE0001", 1, false, ""},
        {"mutual jump ends", "#0001\n<EVE0002\n#0002\n<EVE0001", 1, false, ""},
        {"target 0 is not followed", "#0000\n<TRA0005:0000:0001:0002\n#0001\n<EVE0000", 1, false, ""},
        {"transfer in a called event", "#0001\n<EVE0002\n#0002\n<TRA0007:0000:0001:0002\r\n", 1, true,
         "<TRA0007:0000:0001:0002"},
        {"own transfer before any jump", "#0001\n<EVE0002<TRA0003:0000:0000:0000\n#0002\n<TRA0004:0:0:0", 1, true,
         "<TRA0003:0000:0000:0000"},
        {"header with a blank is not found", "# 100\n<TRA0001:0000:0000:0000", 100, false, ""},
        {"depth first: D before C",
         "#0001\n<EVE0002<FLJ0001:0003\n#0002\n<EVE0004\n#0003\n<TRA0003:0:0:0\n#0004\n<TRA0004:0000:0000:0000\n", 1,
         true, "<TRA0004:0000:0000:0000"},
        {"absent event", "#0001\n<END", 5, false, ""},
        {"unknown codes are passed over", "#0001\n<ZZZ0002<EVE0002\n#0002\n<TRA0002:0000:0000:0000", 1, true,
         "<TRA0002:0000:0000:0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string result;
        EXPECT_EQ(TscCommandInfo::FindCommandOfKind(*catalogue, c.script, c.event, TSC_KIND_TRANSFER, result), c.found);
        if (c.found) {
            EXPECT_EQ(result, c.command);
        }
    }
}

TEST(TscEventSearch, ALongChainOfCallsEndsWithoutExhaustingTheStack)
{
    auto catalogue = makeCatalogue();
    std::string script;
    char line[64];
    // This builds a chain of 9998 nested jumps, from event 1 through to 9999, where the only
    // transfer sits.
    for (int e = 1; e < 9999; ++e) {
        // Each line is 15 characters plus the terminator, well within the 64-byte buffer.
        std::snprintf(line, sizeof line, "#%04d\n<EVE%04d\n", e, e + 1);
        script += line;
    }
    script += "#9999\n<TRA0042:0000:0000:0000\n";
    std::string result;
    ASSERT_TRUE(TscCommandInfo::FindCommandOfKind(*catalogue, script, 1, TSC_KIND_TRANSFER, result));
    // Only the code and first argument are compared, not the rest of the line.
    EXPECT_EQ(result.substr(0, 8), "<TRA0042");
}

} // namespace
