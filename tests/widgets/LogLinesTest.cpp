#include "widgets/LogLines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tolva::widgets;

namespace {
std::vector<std::string> allLines(const LogLines& log)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < log.lineCount(); ++i)
        lines.push_back(log.line(i));
    return lines;
}

// The line of number i of the long logs below: a few phrases, as an import writes them.
std::string importLine(size_t i)
{
    switch (i % 4) {
    case 0:
        return "Importing stage @ 0x" + std::to_string(i * 229) + "\r\n";
    case 1:
        return "  > Skipping tileset \"\" (already registered)\r\n";
    case 2:
        return "  > Registering stage \"M" + std::to_string(i) + "\" (M" + std::to_string(i) + ")\r\n";
    default:
        return "\r\n";
    }
}
} // namespace

TEST(LogLines, BreaksLinesAsATextViewDoesEvenAcrossWrites)
{
    struct Case {
        std::vector<std::string> writes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, {""}},
        {{"one"}, {"one"}},
        {{"one\r\n"}, {"one", ""}},
        {{"one\r\ntwo\r\n\r\nfour"}, {"one", "two", "", "four"}},
        {{"a\nb\rc\r\n"}, {"a", "b", "c", ""}},
        // A "\r" that ends a write waits: "\r\n" split over two writes is one break.
        {{"a\r", "\nb"}, {"a", "b"}},
        {{"a\r", "b"}, {"a", "b"}},
        {{"a\r"}, {"a"}},
        {{"par", "tial line", "\r\n"}, {"partial line", ""}},
        {{"\r\n\r\n"}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        LogLines log;
        std::string written;
        for (const std::string& w : c.writes) {
            log.append(w);
            written += w;
        }
        EXPECT_EQ(allLines(log), c.lines) << written;
        EXPECT_EQ(log.text(), written);
        EXPECT_EQ(log.byteCount(), written.size());
    }
}

TEST(LogLines, ALongLogKeepsEveryLineAndByteThroughItsBlocks)
{
    LogLines log;
    std::string written, batch;
    constexpr size_t kLines = 40000;
    for (size_t i = 0; i < kLines; ++i) {
        batch += importLine(i);
        // Writes of many sizes, from one line to a large batch, as the importers flush them.
        if (batch.size() > (i % 7) * 9000) {
            log.append(batch);
            written += batch;
            batch.clear();
        }
    }
    log.append(batch);
    written += batch;
    ASSERT_EQ(log.lineCount(), kLines + 1);
    EXPECT_EQ(log.text(), written);
    // Any line, read in any order, is the one written.
    for (size_t i : {size_t(0), size_t(1), kLines - 1, size_t(12345), size_t(3), kLines / 2, size_t(77), kLines - 2}) {
        std::string expected = importLine(i);
        expected.resize(expected.size() - 2);
        EXPECT_EQ(log.line(i), expected) << i;
    }
    EXPECT_EQ(log.line(kLines), "");
    EXPECT_EQ(log.lines(4, 6), "Importing stage @ 0x916\n  > Skipping tileset \"\" (already registered)\n"
                               "  > Registering stage \"M6\" (M6)");
}

TEST(LogLines, ManyLinesOfFewPhrasesAreHeldInAFractionOfTheirBytes)
{
    LogLines log;
    std::string batch;
    for (size_t i = 0; i < 200000; ++i) {
        batch += importLine(i);
        if (batch.size() > 60000) {
            log.append(batch);
            batch.clear();
        }
    }
    log.append(batch);
    ASSERT_GT(log.byteCount(), 5'000'000u);
    // Nothing is kept per line: the finished lines are packed, only the newest as written.
    EXPECT_LT(log.heldBytes(), log.byteCount() / 4);
    // Reading back into the middle keeps one block unpacked, not the log.
    EXPECT_EQ(log.line(100000), "Importing stage @ 0x22900000");
    EXPECT_LT(log.heldBytes(), log.byteCount() / 4);
}

TEST(LogLines, AVeryLongLineIsKeptWholeAndMeasured)
{
    LogLines log;
    const std::string longLine(300000, 'p');
    log.append("first\r\n");
    log.append(longLine);
    log.append("\r\nlast\r\n");
    ASSERT_EQ(log.lineCount(), 4u);
    EXPECT_EQ(log.line(1), longLine);
    EXPECT_EQ(log.line(2), "last");
    EXPECT_EQ(log.longestLine(), longLine.size());
    EXPECT_EQ(log.longestLineNumber(), 1u);
}

TEST(LogLines, ClearForgetsEverything)
{
    LogLines log;
    for (int i = 0; i < 5000; ++i)
        log.append(importLine(size_t(i)));
    log.clear();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(log.lineCount(), 1u);
    EXPECT_EQ(log.line(0), "");
    EXPECT_EQ(log.text(), "");
    log.append("again\r\n");
    EXPECT_EQ(allLines(log), (std::vector<std::string>{"again", ""}));
}
