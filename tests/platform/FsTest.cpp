#include "platform/fs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolva;

TEST(Fs, SafeNamesAreSinglePathComponents)
{
    struct Case {
        std::string name;
        bool safe;
    } cases[] = {{"map01", true},   {"Prt0.png", true}, {"..x", true},  {"", false},       {".", false},
                 {"..", false},     {"a/b", false},     {"a\\b", false}, {std::string("a\0b", 3), false},
                 {"/abs", false}};
    for (const Case& c : cases)
        EXPECT_EQ(fs::isSafeName(c.name), c.safe) << c.name;
}

TEST(Fs, AtomicReplaceWritesAndLeavesNoTemporary)
{
    TempDir dir;
    std::string path = dir.file("a.bin");
    ASSERT_TRUE(fs::replaceFileAtomically(path, std::string_view("one")));
    ASSERT_TRUE(fs::replaceFileAtomically(path, std::string_view("two!")));
    EXPECT_EQ(readBytes(path), "two!");
    EXPECT_EQ(fs::listFiles(dir.path(), "*").size(), 1u);
    EXPECT_TRUE(fs::listFiles(dir.path(), ".*").empty());
}

TEST(Fs, AtomicReplaceSavesNamesUpToTheFileSystemLimit)
{
    // The temporary beside the target must not grow with the target's name: a name the
    // file system allows must save, whatever its length.
    TempDir dir;
    for (size_t length : {200u, 243u, 244u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string path = dir.file(std::string(length - 4, 'n') + ".tsc");
        ASSERT_TRUE(writeBytes(path, "old"));
        ASSERT_TRUE(fs::replaceFileAtomically(path, std::string_view("new")));
        EXPECT_EQ(readBytes(path), "new");
    }
    EXPECT_TRUE(fs::listFiles(dir.path(), ".*").empty());
}

TEST(Fs, LateBytesGoInBeforeTheFileTakesItsPlaceOrTheOldFileStays)
{
    TempDir dir;
    const std::string path = dir.file("late.bin");
    ASSERT_TRUE(writeBytes(path, "old file"));
    const std::string body = "head____tail";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    struct Case {
        const char* what;
        std::optional<fs::LateBytes> late;
        const char* expected;   // null: the save fails
    } cases[] = {
        {"late bytes in the middle", fs::LateBytes{4, {'C', 'R', 'C', '!'}}, "headCRC!tail"},
        {"none given", std::nullopt, nullptr},
        {"reaching past the end", fs::LateBytes{10, {'x', 'y', 'z'}}, nullptr},
        {"an offset past the end", fs::LateBytes{13, {}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(path, "old file"));
        const bool ok = fs::replaceFileAtomically(path, bytes, false, [&] { return c.late; });
        EXPECT_EQ(ok, c.expected != nullptr);
        EXPECT_EQ(readBytes(path), c.expected ? c.expected : "old file");
        EXPECT_TRUE(fs::listFiles(dir.path(), ".*").empty());
    }
}

TEST(Fs, ReadOnlyTargetFailsUnlessCleared)
{
    TempDir dir;
    std::string path = dir.file("ro.bin");
    ASSERT_TRUE(writeBytes(path, "keep"));
    ASSERT_TRUE(fs::setReadOnly(path, true));
    EXPECT_TRUE(fs::isReadOnly(path));
    EXPECT_FALSE(fs::replaceFileAtomically(path, std::string_view("new"), false));
    EXPECT_EQ(readBytes(path), "keep");
    EXPECT_TRUE(fs::replaceFileAtomically(path, std::string_view("new"), true));
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_FALSE(fs::isReadOnly(path));
}

TEST(Fs, FailedReplaceLeavesTheOldFile)
{
    TempDir dir;
    EXPECT_FALSE(fs::replaceFileAtomically(dir.file("missing/x.bin"), std::string_view("x")));
    // A folder in the target's place is never replaced.
    ASSERT_TRUE(fs::makeDirectories(dir.file("sub")));
    EXPECT_FALSE(fs::replaceFileAtomically(dir.file("sub"), std::string_view("x")));
    EXPECT_TRUE(fs::isDirectory(dir.file("sub")));
}

TEST(Fs, RenameNeverReplaces)
{
    TempDir dir;
    ASSERT_TRUE(writeBytes(dir.file("a"), "A"));
    ASSERT_TRUE(writeBytes(dir.file("b"), "B"));
    EXPECT_FALSE(fs::renameNoReplace(dir.file("a"), dir.file("b")));
    EXPECT_EQ(readBytes(dir.file("b")), "B");
    EXPECT_TRUE(fs::renameNoReplace(dir.file("a"), dir.file("c")));
    EXPECT_FALSE(fs::exists(dir.file("a")));
    EXPECT_EQ(readBytes(dir.file("c")), "A");
}

TEST(Fs, OnlyRegularFilesOpen)
{
    TempDir dir;
    EXPECT_FALSE(fs::openRegular(dir.path(), "rb"));
    EXPECT_FALSE(fs::readFile(dir.path()));
    EXPECT_FALSE(fs::openRegular(dir.file("none"), "rb"));
    ASSERT_TRUE(writeBytes(dir.file("f"), "x"));
    EXPECT_TRUE(fs::openRegular(dir.file("f"), "rb"));
}

TEST(Fs, ListsByPatternWithoutRegardToCase)
{
    TempDir dir;
    for (const char* n : {"Map1.TSC", "map2.tsc", "Head.tsc", "notes.txt", "x.tsc.bak"})
        ASSERT_TRUE(writeBytes(dir.file(n), "x"));
    ASSERT_TRUE(fs::makeDirectories(dir.file("folder.tsc")));
    EXPECT_EQ(fs::listFiles(dir.path(), "*.tsc"), (std::vector<std::string>{"Head.tsc", "Map1.TSC", "map2.tsc"}));
    EXPECT_EQ(fs::listFiles(dir.path(), "map?.tsc"), (std::vector<std::string>{"Map1.TSC", "map2.tsc"}));
}

TEST(Fs, ResolvesMixedCasePaths)
{
    TempDir dir;
    ASSERT_TRUE(fs::makeDirectories(dir.file("Stage")));
    ASSERT_TRUE(writeBytes(dir.file("Stage/Prt0.PNG"), "x"));
    EXPECT_EQ(fs::resolveCaseInsensitive(dir.file("stage/prt0.png")), dir.file("Stage/Prt0.PNG"));
    EXPECT_EQ(fs::readFile(dir.file("STAGE/prt0.png"))->size(), 1u);
    EXPECT_EQ(fs::resolveCaseInsensitive(dir.file("stage/none.png")), dir.file("stage/none.png"));
}

TEST(Fs, PathPieces)
{
    EXPECT_EQ(fs::toSlashes("a\\b\\c"), "a/b/c");
    EXPECT_EQ(fs::join("a/", "b"), "a/b");
    EXPECT_EQ(fs::join("a", "b"), "a/b");
    EXPECT_EQ(fs::fileName("x/y/z.png"), "z.png");
    EXPECT_EQ(fs::parentFolder("x/y/z.png"), "x/y");
    EXPECT_EQ(fs::parentFolder("z.png"), "");
}
