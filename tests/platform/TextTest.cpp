/*
 * Tests the text helpers and console capture. They cover Windows-1252 byte to QString conversion
 * both ways and path display, where folders named in UTF-8 and a mod file's name in another
 * encoding both show readably. They also cover UTF-8 validation, listing the characters
 * Windows-1252 cannot hold, number parsing that ignores the C locale, and console::Capture, which
 * collects console output while it lives, nests and caps its text.
 */
#include "platform/console.h"
#include "platform/text.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using namespace tolva;

TEST(Text, Windows1252RoundTripsEveryByte)
{
    std::string all;
    // The 256 bytes go in order, so index i of the result corresponds to byte i.
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    QString shown = text::fromBytes(all);
    EXPECT_EQ(shown.size(), 256);
    EXPECT_EQ(shown[0x80], QChar(0x20AC));   // euro sign
    EXPECT_EQ(shown[0xE9], QChar(0xE9));
    // The round trip must be exact for each of the 256 bytes.
    EXPECT_EQ(text::toBytes(shown), all);
    // A character outside the code page turns into "?" on the way back.
    EXPECT_EQ(text::toBytes(QString(QChar(0x4E2D))), "?");
}

TEST(Text, PathsShowAsTheSystemNamesThem)
{
    struct Case {
        const char* label;
        std::string path;
        QString shown;
    };
    const Case cases[] = {
        {"UTF-8 folders", "/home/u/Spiele \u00e9 \u00fc \u65e5\u672c\u8a9e/mod",
         QString::fromUtf8("/home/u/Spiele \u00e9 \u00fc \u65e5\u672c\u8a9e/mod")},
        {"a name from a mod file below them", "/g/\u00e9/Stage/Caf\xe9.qvm", QString::fromUtf8("/g/\u00e9/Stage/Caf\u00e9.qvm")},
        {"plain ASCII", "mod/Stage/a.tsc", "mod/Stage/a.tsc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(text::fromPath(c.path), c.shown);
        // toPath must invert fromPath for every case.
        EXPECT_EQ(text::fromPath(text::toPath(c.shown)), c.shown);
    }
    EXPECT_EQ(text::utf8FromWindows1252("Caf\xe9 \x80"), "Caf\u00e9 \u20ac");
    EXPECT_FALSE(text::isUtf8("Caf\xe9"));
    EXPECT_FALSE(text::isUtf8("\xc3"));          // cut short
    EXPECT_FALSE(text::isUtf8("\xc0\xaf"));      // an overlong '/'
    EXPECT_FALSE(text::isUtf8("\xed\xa0\x80"));  // a surrogate half
    EXPECT_TRUE(text::isUtf8("\U0001F600 \u65e5"));
}

TEST(Text, TheCharactersWindows1252CannotHoldAreNamedOnce)
{
    // Characters the code page holds, the euro sign and the curly quote among them, give an empty
    // result.
    EXPECT_EQ(text::notWindows1252(QString::fromUtf8("Caf\u00e9 \u20ac \u2019")), QString());
    // Each offending character appears once, in order of first appearance, so the repeated one is
    // listed once and ASCII is dropped. The character above U+FFFF counts as one character, not as
    // two halves.
    EXPECT_EQ(text::notWindows1252(QString::fromUtf8("<MSG\u65e5\u672c\u65e5 \U0001F600\u0100")),
              QString::fromUtf8("\u65e5\u672c\U0001F600\u0100"));
}

TEST(Text, NumbersIgnoreTheLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // The comma-decimal locale is set before the double checks and restored before the integer
    // ones.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");   // may be missing; the parse must not care
    EXPECT_EQ(text::parseDouble("1.5"), 1.5);
    EXPECT_FALSE(text::parseDouble("1,5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text::parseInt(" -42 "), -42);
    EXPECT_EQ(text::parseInt("+7"), 7);
    // parseInt accepts a sign and surrounding spaces but rejects trailing text and empty input.
    // leadingInt reads only the leading digits, gives 0 when there are none, and clamps overflow
    // to INT_MAX or INT_MIN.
    EXPECT_FALSE(text::parseInt("12x"));
    EXPECT_FALSE(text::parseInt(""));
    EXPECT_EQ(text::leadingInt("  12abc"), 12);
    EXPECT_EQ(text::leadingInt("abc"), 0);
    EXPECT_EQ(text::leadingInt("99999999999"), 2147483647);
    EXPECT_EQ(text::leadingInt("-99999999999"), -2147483647 - 1);
}

TEST(Console, CaptureTakesEveryLineAndNests)
{
    console::Capture outer;
    console::write("a\r\n");
    {
        // The inner capture holds only what was written while it lived.
        console::Capture inner;
        console::printf("%s %d\r\n", "b", 2);
        EXPECT_EQ(inner.text(), "b 2\r\n");
    }
    console::printf("%s", std::string(70000, 'x').c_str());
    EXPECT_EQ(outer.text().substr(0, 3), "a\r\n");
    // After a 70000-character write, the outer capture holds 3 + 65536 characters, so text past
    // that length is dropped.
    EXPECT_EQ(outer.text().size(), 3u + 64 * 1024);
}
