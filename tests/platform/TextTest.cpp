#include "platform/console.h"
#include "platform/text.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using namespace tolva;

TEST(Text, Windows1252RoundTripsEveryByte)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    QString shown = text::fromBytes(all);
    EXPECT_EQ(shown.size(), 256);
    EXPECT_EQ(shown[0x80], QChar(0x20AC));   // euro sign
    EXPECT_EQ(shown[0xE9], QChar(0xE9));
    EXPECT_EQ(text::toBytes(shown), all);
    EXPECT_EQ(text::toBytes(QString(QChar(0x4E2D))), "?");
}

TEST(Text, NumbersIgnoreTheLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");   // may be missing; the parse must not care
    EXPECT_EQ(text::parseDouble("1.5"), 1.5);
    EXPECT_FALSE(text::parseDouble("1,5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text::parseInt(" -42 "), -42);
    EXPECT_EQ(text::parseInt("+7"), 7);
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
        console::Capture inner;
        console::printf("%s %d\r\n", "b", 2);
        EXPECT_EQ(inner.text(), "b 2\r\n");
    }
    console::printf("%s", std::string(70000, 'x').c_str());
    EXPECT_EQ(outer.text().substr(0, 3), "a\r\n");
    EXPECT_EQ(outer.text().size(), 3u + 64 * 1024);
}
