/*
 * Checks the Tsc encoding three ways: fixed pairs of plain and stored text in both directions,
 * random bytes saved to a file and read back, and a failed load of a missing file.
 */
#include "model/TscFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <random>

using namespace tolva::model;

TEST(TscFile, EncodesTheTableOfKnownTexts)
{
    struct Case {
        std::string text, stored;
    } cases[] = {
        {"", ""},
        {"x", "x"},                           // one byte: the key itself, nothing shifted
        {"ab", "\xC3\x62"},
        {"abc", "\xC3\x62\xC5"},
        {std::string("\0\xFF\x01", 3), std::string("\xFF\xFF\x00", 3)},   // wraps modulo 256
    };
    // Each pair must hold both ways, so encoding and decoding stay exact inverses on these inputs.
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeTsc(c.text), c.stored);
        EXPECT_EQ(DecodeTsc(c.stored), c.text);
    }
}

TEST(TscFile, RoundTripsAnyBytesThroughAFile)
{
    TempDir dir;
    // The fixed seed makes every run draw the same bytes, so a failure repeats exactly.
    std::mt19937 rng(7);
    for (size_t size : {1u, 2u, 3u, 1000u, 4097u}) {
        std::string text(size, '\0');
        for (char& c : text)
            c = static_cast<char>(rng());
        std::string path = dir.file("x.tsc");
        ASSERT_TRUE(SaveTscFile(path, text, false));
        // The file on disk must hold the encoded form, not the plain text.
        EXPECT_EQ(readBytes(path), EncodeTsc(text));
        std::string back;
        ASSERT_TRUE(LoadTscFile(path, back));
        EXPECT_EQ(back, text);
    }
}

TEST(TscFile, MissingFileFailsToLoad)
{
    TempDir dir;
    std::string text = "kept";
    EXPECT_FALSE(LoadTscFile(dir.file("none.tsc"), text));
    // A failed load must leave the output string as it was.
    EXPECT_EQ(text, "kept");
}
