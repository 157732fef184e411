/*
 * Tests for the platform file layer: which names are safe, whole-file replacement through a
 * temporary beside the target, renames that never overwrite, lookup regardless of letter case,
 * size limits for each kind of file, and the guard that refuses symbolic links below a mod folder.
 * Each test builds its files in a fresh TempDir. Each then checks both the value returned and what
 * is left on disk, including that no temporary survives a save. Tests that expect refusals hold a
 * console::Capture so the warning and error lines can be matched, or kept off standard output. A
 * fs::GuardedFolder turns the link checks on only while it lives, so some checks run inside its
 * scope and some after it.
 */
#include "platform/fs.h"
#include "platform/console.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <functional>
#include <optional>
#include <vector>
#include <unistd.h>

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
    // The name with the embedded NUL is built with an explicit length of 3; a plain literal would
    // stop at the NUL and test only "a". The backslash case shows that both separators are refused
    // on this system too.
    for (const Case& c : cases)
        EXPECT_EQ(fs::isSafeName(c.name), c.safe) << c.name;
}

TEST(Fs, AtomicReplaceWritesAndLeavesNoTemporary)
{
    TempDir dir;
    std::string path = dir.file("a.bin");
    // The second call replaces a file that already exists, so the temporary-and-swap path runs
    // over a real target and not only over a new name.
    ASSERT_TRUE(fs::replaceFileAtomically(path, std::string_view("one")));
    ASSERT_TRUE(fs::replaceFileAtomically(path, std::string_view("two!")));
    EXPECT_EQ(readBytes(path), "two!");
    // One entry under "*" and none under ".*" show that the temporary was removed or took the
    // target's place, and that no hidden leftover remains.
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
        // Each length is the whole file name: for 255, that is 251 'n' characters plus ".tsc",
        // which is the usual maximum size of one path component on Linux file systems.
        const std::string path = dir.file(std::string(length - 4, 'n') + ".tsc");
        // writeBytes succeeding first proves the file system accepts this name, so a failure below
        // can only come from the temporary that replaceFileAtomically makes.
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
    // A view over the string's own bytes; body must outlive every save that uses it.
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
    // The body is 12 bytes long. Offset 4 with 4 bytes ends at 8 and patches "____" into "CRC!".
    // Offset 10 with 3 bytes ends at 13 and offset 13 starts past byte 12, so both fail, as does a
    // callback that returns no patch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old file is written again for each case so that an earlier save cannot become the
        // "old file" that a later failure is expected to keep.
        ASSERT_TRUE(writeBytes(path, "old file"));
        // The callback is asked for the late bytes only while saving, after the body is given; its
        // optional result decides whether the save goes ahead.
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
    // The file starts read-only, so the first replace must refuse and keep "keep" unchanged.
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
    // A target whose parent folder is missing fails, and no folder is created for it.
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
    // The failed rename leaves both files as they were; the successful one below leaves no source
    // behind.
    EXPECT_FALSE(fs::renameNoReplace(dir.file("a"), dir.file("b")));
    EXPECT_EQ(readBytes(dir.file("b")), "B");
    EXPECT_TRUE(fs::renameNoReplace(dir.file("a"), dir.file("c")));
    EXPECT_FALSE(fs::exists(dir.file("a")));
    EXPECT_EQ(readBytes(dir.file("c")), "A");
}

TEST(Fs, OnlyRegularFilesOpen)
{
    TempDir dir;
    // Opening needs a regular file: the temp folder itself and a missing name both give an empty
    // result.
    EXPECT_FALSE(fs::openRegular(dir.path(), "rb"));
    EXPECT_FALSE(fs::readFile(dir.path()));
    EXPECT_FALSE(fs::openRegular(dir.file("none"), "rb"));
    ASSERT_TRUE(writeBytes(dir.file("f"), "x"));
    EXPECT_TRUE(fs::openRegular(dir.file("f"), "rb"));
}

TEST(Fs, ListsByPatternWithoutRegardToCase)
{
    TempDir dir;
    // The mixed-case names, the ".tsc.bak" name that only starts like a match, and the folder
    // named like a script together check how the pattern is matched.
    for (const char* n : {"Map1.TSC", "map2.tsc", "Head.tsc", "notes.txt", "x.tsc.bak"})
        ASSERT_TRUE(writeBytes(dir.file(n), "x"));
    ASSERT_TRUE(fs::makeDirectories(dir.file("folder.tsc")));
    // The pattern must match the whole name regardless of case, and only files are listed:
    // "x.tsc.bak", "notes.txt" and the folder "folder.tsc" are left out.
    EXPECT_EQ(fs::listFiles(dir.path(), "*.tsc"), (std::vector<std::string>{"Head.tsc", "Map1.TSC", "map2.tsc"}));
    // "?" stands for exactly one character, so "Head.tsc" no longer matches.
    EXPECT_EQ(fs::listFiles(dir.path(), "map?.tsc"), (std::vector<std::string>{"Map1.TSC", "map2.tsc"}));
}

TEST(Fs, ResolvesMixedCasePaths)
{
    TempDir dir;
    ASSERT_TRUE(fs::makeDirectories(dir.file("Stage")));
    ASSERT_TRUE(writeBytes(dir.file("Stage/Prt0.PNG"), "x"));
    // The result is the spelling found on disk for every part of the path, not the spelling asked
    // for.
    EXPECT_EQ(fs::resolveCaseInsensitive(dir.file("stage/prt0.png")), dir.file("Stage/Prt0.PNG"));
    EXPECT_EQ(fs::readFile(dir.file("STAGE/prt0.png"))->size(), 1u);
    // When the last part is missing, the path comes back exactly as given; even the existing
    // "stage" folder keeps the lower-case spelling it was asked with.
    EXPECT_EQ(fs::resolveCaseInsensitive(dir.file("stage/none.png")), dir.file("stage/none.png"));
}

TEST(Fs, PathPieces)
{
    EXPECT_EQ(fs::toSlashes("a\\b\\c"), "a/b/c");
    EXPECT_EQ(fs::join("a/", "b"), "a/b");
    EXPECT_EQ(fs::join("a", "b"), "a/b");
    EXPECT_EQ(fs::fileName("x/y/z.png"), "z.png");
    EXPECT_EQ(fs::parentFolder("x/y/z.png"), "x/y");
    // A bare name has no parent, so the result is empty rather than ".".
    EXPECT_EQ(fs::parentFolder("z.png"), "");
}

namespace {
// The bytes and mode of a file, for telling whether anything changed it.
std::string fileState(const std::string& path)
{
    struct stat st;
    // lstat reports a link itself, so a link put in place of one of these files would show up as a
    // change instead of being followed.
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    // Masking with 07777 keeps the permission bits, so a read-only flag cleared through a link
    // changes the state as surely as new bytes would.
    return readBytes(path) + "/" + std::to_string(st.st_mode & 07777);
}
} // namespace

TEST(Fs, NoLinkBelowAGuardedFolderIsFollowed)
{
    // The link points at a file, at the whole outside folder, or at a name that does not exist.
    enum class Target { File, Folder, Nothing };
    struct Case {
        const char* what;
        // link is where the symbolic link is made, and path is what the calls below use; they
        // differ when the link is a folder partway along the path.
        const char* link;   // below the guarded folder
        Target target;
        const char* path;   // the path read and written, below the guarded folder
    } cases[] = {
        {"a linked file", "file.txt", Target::File, "file.txt"},
        {"a linked file at depth", "a/b/file.txt", Target::File, "a/b/file.txt"},
        {"a linked folder", "Stage", Target::Folder, "Stage/file.txt"},
        {"a linked folder at depth", "a/b/Stage", Target::Folder, "a/b/Stage/file.txt"},
        {"a linked folder on the way", "c", Target::Folder, "c/Stage/file.txt"},
        {"a dangling link", "new.txt", Target::Nothing, "new.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh TempDir for each case, so links from earlier cases cannot change what this one
        // sees.
        TempDir dir;
        const std::string outside = dir.file("outside"), mod = dir.file("mod");
        ASSERT_TRUE(fs::makeDirectories(outside + "/Stage"));
        ASSERT_TRUE(fs::makeDirectories(mod + "/a/b"));
        // The outside files are made read-only, so fileState would also catch a read-only flag
        // cleared through the link.
        for (const char* f : {"/file.txt", "/Stage/file.txt"}) {
            ASSERT_TRUE(writeBytes(outside + f, "outside"));
            ASSERT_TRUE(fs::setReadOnly(outside + f, true));
        }
        ASSERT_TRUE(writeBytes(mod + "/own.txt", "own"));
        const std::string target = c.target == Target::File     ? outside + "/file.txt"
                                   : c.target == Target::Folder ? outside
                                                                : outside + "/new.txt";
        ASSERT_EQ(::symlink(target.c_str(), (mod + "/" + c.link).c_str()), 0);
        const std::string path = mod + "/" + c.path, link = mod + "/" + c.link;
        const std::string before[] = {fileState(outside + "/file.txt"), fileState(outside + "/Stage/file.txt")};

        {
            // The guard covers only this inner block; after it closes, the last check shows the
            // link being followed again.
            const fs::GuardedFolder guard(mod);
            console::Capture lines;
            // The answer is the first link along the path, not the path itself: for
            // "c/Stage/file.txt" with c linked, it is mod/c.
            EXPECT_EQ(fs::linkBelowGuardedFolder(path), link);
            // Reads and queries act as if nothing were there and print a warning that names the
            // link; writes below print an error that names both the path and the link.
            EXPECT_FALSE(fs::readFile(path));
            EXPECT_FALSE(fs::exists(path));
            EXPECT_FALSE(fs::isRegularFile(path));
            EXPECT_FALSE(fs::isReadOnly(path));
            EXPECT_NE(lines.text().find("[ WARNING ] Skipped \"" + link + "\": it is a symbolic link\r\n"),
                      std::string::npos)
                << lines.text();
            // errno is cleared first, so the ELOOP seen afterwards must come from this refused
            // save.
            errno = 0;
            EXPECT_FALSE(fs::replaceFileAtomically(path, std::string_view("inside"), true));
            EXPECT_EQ(errno, ELOOP);
            EXPECT_FALSE(fs::setReadOnly(path, false));
            EXPECT_FALSE(fs::copyFile(mod + "/own.txt", path, false));
            EXPECT_FALSE(fs::copyFile(path, mod + "/copy.txt", false));
            EXPECT_FALSE(fs::renameNoReplace(mod + "/own.txt", path));
            EXPECT_FALSE(fs::makeDirectories(path + "/d"));
            EXPECT_FALSE(fs::removeFile(path));
            if (c.target == Target::Folder) {
                // Through a linked folder, its parent (mod/Stage, or mod/c/Stage when c is the
                // link) lists as empty rather than showing the outside entries.
                EXPECT_TRUE(fs::listFiles(fs::parentFolder(path), "*").empty());
            }
            EXPECT_NE(lines.text().find("[  ERROR  ] Refused to change \"" + path + "\": \"" + link +
                                        "\" is a symbolic link\r\n"),
                      std::string::npos)
                << lines.text();
            // The mod's own files are untouched by the guard.
            EXPECT_EQ(fs::readTextFile(mod + "/own.txt"), "own");
            // a/b is a real folder inside mod, so saves below it pass the guard.
            EXPECT_TRUE(fs::replaceFileAtomically(mod + "/a/b/own.txt", std::string_view("own")));
        }
        EXPECT_EQ(fileState(outside + "/file.txt"), before[0]);
        EXPECT_EQ(fileState(outside + "/Stage/file.txt"), before[1]);
        EXPECT_EQ(fileState(outside + "/new.txt"), "missing");
        // Only files are listed, so exactly {"file.txt"} here means no copy, rename or save
        // created anything outside.
        EXPECT_EQ(fs::listFiles(outside, "*"), std::vector<std::string>{"file.txt"});
        EXPECT_EQ(fs::listFiles(outside + "/Stage", "*"), std::vector<std::string>{"file.txt"});
        EXPECT_TRUE(fs::exists(mod + "/own.txt"));
        EXPECT_FALSE(fs::exists(mod + "/copy.txt"));
        // Once the folder is no longer guarded, a link leads where it points again.
        if (c.target != Target::Nothing) {
            // A dangling link is skipped, since there is nothing there to read.
            EXPECT_EQ(fs::readTextFile(path), "outside");
        }
    }
}

// Held as the open mod holds its folder: a global made before any folder was guarded, and
// released only when the program's globals go at exit.
fs::GuardedFolder g_folderHeldUntilExit;

TEST(Fs, AFolderGuardHeldByAGlobalIsReleasedAtExit)
{
    TempDir dir;
    // The guard is moved into the global and outlives this test and its TempDir, which is removed
    // when the test ends.
    g_folderHeldUntilExit = fs::GuardedFolder(dir.path());
    // A plain file below the guarded folder has no link on its way, so the answer is empty.
    EXPECT_FALSE(fs::linkBelowGuardedFolder(dir.file("a.bin")));
    // What is checked comes after this test: the process must end without a sanitizer report.
}

TEST(Fs, AGuardedFolderReachedThroughALinkOfTheUsersOwnIsUsed)
{
    TempDir dir;
    ASSERT_TRUE(fs::makeDirectories(dir.file("real/Stage")));
    // mod is itself a link to real; the guard is then set on that linked path.
    ASSERT_EQ(::symlink(dir.file("real").c_str(), dir.file("mod").c_str()), 0);
    const fs::GuardedFolder guard(dir.file("mod"));
    console::Capture lines;
    const std::string path = dir.file("mod/Stage/map.tsc");
    // A link at or above the guarded folder belongs to the user and is not refused; only links
    // below it count.
    EXPECT_FALSE(fs::linkBelowGuardedFolder(path));
    ASSERT_TRUE(fs::replaceFileAtomically(path, std::string_view("map")));
    EXPECT_EQ(fs::readTextFile(path), "map");
    EXPECT_TRUE(fs::setReadOnly(path, true));
    EXPECT_TRUE(fs::isReadOnly(path));
    EXPECT_TRUE(fs::isDirectory(dir.file("mod")));
    EXPECT_TRUE(fs::renameNoReplace(path, dir.file("mod/Stage/moved.tsc")));
    EXPECT_EQ(readBytes(dir.file("real/Stage/moved.tsc")), "map");
    // No warning or error was printed for any of the calls above.
    EXPECT_EQ(lines.text(), "");
    // A path relative to a current folder inside the mod starts from the resolved form of
    // the folder: a link below it is still found.
    ASSERT_TRUE(fs::makeDirectories(dir.file("outside")));
    ASSERT_TRUE(writeBytes(dir.file("outside/map.tsc"), "outside"));
    // Npc is made inside real, so through mod it is a link below the guarded folder that leads
    // outside.
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("real/Npc").c_str()), 0);
    const std::string previous = fs::currentFolder();
    ASSERT_TRUE(fs::setCurrentFolder(dir.file("mod")));
    // The relative path is resolved against the current folder, which is inside the mod, so the
    // link at Npc is found and both the read and the save are refused.
    EXPECT_FALSE(fs::readFile("Npc/map.tsc"));
    EXPECT_FALSE(fs::replaceFileAtomically("Npc/map.tsc", std::string_view("inside")));
    // The old current folder is restored before further checks, so later tests do not run from a
    // folder that TempDir removes.
    fs::setCurrentFolder(previous);
    EXPECT_EQ(readBytes(dir.file("outside/map.tsc")), "outside");
    // Beside the mod is the user's own too: a path that climbs out of the folder is not
    // checked below it.
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("data").c_str()), 0);
    // ".." climbs out of mod, and data beside it is the user's own link, so it is followed.
    EXPECT_EQ(fs::readTextFile(dir.file("mod/../data/map.tsc")), "outside");
    // "Stage/.." stays inside mod, so the link at Npc is reported, and the path returned keeps the
    // ".." spelling it was given.
    EXPECT_EQ(fs::linkBelowGuardedFolder(dir.file("mod/Stage/../Npc/map.tsc")), dir.file("mod/Stage/../Npc"));
}

TEST(Fs, EveryReadRefusalHasItsReason)
{
    TempDir dir;
    const fs::GuardedFolder guard(dir.path());
    ASSERT_TRUE(writeBytes(dir.file("plain.txt"), "plain"));
    // With a limit of 5 bytes, "plain" (5 bytes) is exactly at the limit and reads, while "123456"
    // (6 bytes) is one byte over it.
    ASSERT_TRUE(writeBytes(dir.file("big.txt"), "123456"));
    ASSERT_TRUE(fs::makeDirectories(dir.file("folder")));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(dir.file("plain.txt").c_str(), dir.file("link.txt").c_str()), 0);
    const struct {
        const char* name;
        fs::FileProblem problem;
    } cases[] = {{"plain.txt", fs::FileProblem::None},         {"PLAIN.TXT", fs::FileProblem::None},
                 {"missing.txt", fs::FileProblem::Missing},    {"big.txt", fs::FileProblem::TooLarge},
                 {"folder", fs::FileProblem::Folder},          {"fifo", fs::FileProblem::NotRegular},
                 {"link.txt", fs::FileProblem::Link},          {"missing/x.txt", fs::FileProblem::Missing}};
    console::Capture quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // readProblem gives the reason without reading; readFile below must give the same reason
        // through its out parameter.
        EXPECT_EQ(fs::readProblem(dir.file(c.name), 5), c.problem);
        // The out parameter starts as Unwritable, which no read case expects, so a call that left
        // it unset would fail the check.
        fs::FileProblem why = fs::FileProblem::Unwritable;
        const bool read = fs::readFile(dir.file(c.name), 5, &why).has_value();
        EXPECT_EQ(read, c.problem == fs::FileProblem::None);
        EXPECT_EQ(why, c.problem);
    }
    // A missing name, new.txt, is free to write; the link and the fifo stand in the way as they do
    // for reads.
    EXPECT_EQ(fs::writeProblem(dir.file("link.txt")), fs::FileProblem::Link);
    EXPECT_EQ(fs::writeProblem(dir.file("fifo")), fs::FileProblem::NotRegular);
    EXPECT_EQ(fs::writeProblem(dir.file("new.txt")), fs::FileProblem::None);
    ASSERT_TRUE(fs::setReadOnly(dir.file("plain.txt"), true));
    EXPECT_EQ(fs::writeProblem(dir.file("plain.txt")), fs::FileProblem::ReadOnly);
    // Passing true, which clears the read-only flag, removes ReadOnly as a problem.
    EXPECT_EQ(fs::writeProblem(dir.file("plain.txt"), true), fs::FileProblem::None);
    // 64ull << 20 is 67108864 bytes, shown as "64 MiB".
    EXPECT_EQ(fs::problemText(fs::FileProblem::TooLarge, 64ull << 20),
              "is larger than 64 MiB, the most the editor reads for this kind of file");
    // One byte is written in the singular with no decimal place.
    EXPECT_EQ(fs::shortSizeText(1), "1 byte");
    // 1536 is 1.5 × 1024 and shows one decimal place; 6ull << 30 is a whole number of GiB and
    // shows none.
    EXPECT_EQ(fs::shortSizeText(1536), "1.5 KiB");
    EXPECT_EQ(fs::shortSizeText(6ull << 30), "6 GiB");
}

// A copy goes in pieces through a temporary beside the target: a failed copy leaves the
// target as it was and says which of the two files stood in the way, and why.
TEST(Fs, CopyFileReplacesTheTargetWholeOrNotAndSaysWhyItFailed)
{
    TempDir dir;
    console::Capture quiet;
    const std::string source = dir.file("source.bin"), target = dir.file("target.bin");
    // 700 × 1024 + 3 = 716803 bytes. That is more than one 4096-byte piece, so the copy goes in
    // several pieces. A limit one byte lower, 716802, still shows as "700.0 KiB", which is why
    // both sizes in the expected text read alike.
    std::string content(700 * 1024 + 3, '\0');
    // The value changes with both the position and the 4096-byte block, so a misplaced or repeated
    // piece would show up in the comparison.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 4096);
    ASSERT_TRUE(fs::replaceFileAtomically(source, std::string_view(content)));
    ASSERT_TRUE(fs::replaceFileAtomically(target, std::string_view("old")));
    // A fifo in either place must be refused without being opened, or the copy would block on it.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_TRUE(fs::makeDirectories(dir.file("folder")));
    // GCC 12 falsely reports this table's concatenations as overlapping and its strings as maybe uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    struct Case {
        const char* what;
        std::string from, to;
        uint64_t maxBytes;
        // An empty failure marks the one case that must succeed; path and size are then expected
        // to be empty and zero.
        fs::CopyFailure failure;   // problem None: the copy works
        std::string text;
    } cases[] = {
        {"over the limit", source, target, content.size() - 1, {fs::FileProblem::TooLarge, source, content.size()},
         "\"" + source + "\" is 700.0 KiB (716803 bytes), larger than 700.0 KiB, the most the editor reads for this kind of file"},
        {"a pipe to read", dir.file("fifo"), target, UINT64_MAX, {fs::FileProblem::NotRegular, dir.file("fifo"), 0}, ""},
        {"a missing source", dir.file("none"), target, UINT64_MAX, {fs::FileProblem::Missing, dir.file("none"), 0},
         "\"" + dir.file("none") + "\" is missing"},
        {"a pipe in the target's place", source, dir.file("fifo"), UINT64_MAX,
         {fs::FileProblem::NotRegular, dir.file("fifo"), 0}, ""},
        {"a folder in the target's place", source, dir.file("folder"), UINT64_MAX,
         {fs::FileProblem::Folder, dir.file("folder"), 0}, "\"" + dir.file("folder") + "\" is a folder, not a file"},
        {"at the limit", source, target, content.size(), {}, ""},
    };
    // The "at the limit" case is last, so every earlier case finds the target still holding "old".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every field starts as a stale value, so a copy that left any of them unset would not
        // match.
        fs::CopyFailure why{fs::FileProblem::Unreadable, "stale", 1};
        const bool copied = fs::copyFile(c.from, c.to, false, c.maxBytes, &why);
        EXPECT_EQ(copied, c.failure.problem == fs::FileProblem::None);
        EXPECT_EQ(why.problem, c.failure.problem);
        EXPECT_EQ(why.path, c.failure.path);
        // Size is checked only for TooLarge, the one case whose size is set here.
        if (c.failure.problem == fs::FileProblem::TooLarge) {
            EXPECT_EQ(why.size, c.failure.size);
        }
        if (!c.text.empty()) {
            EXPECT_EQ(fs::copyFailureText(why, c.maxBytes), c.text);
        }
        const std::optional<std::string> now = fs::readTextFile(target);
        // After a failure the target still holds "old"; after the success it holds the full
        // content.
        EXPECT_EQ(now, copied ? content : std::string("old"));
    }
    // Nothing is left beside the target.
    EXPECT_EQ(fs::listFiles(dir.path(), ".tolva-*"), std::vector<std::string>{});
}
#pragma GCC diagnostic pop

// Every kind of mod file has one row in the table of limits, and a file over its kind's
// limit is refused unread with a line and a reason naming what it is, its size and the
// limit; the next read that works clears the reason.
TEST(FsSizeLimits, EveryKindHasItsLimitAndALargerFileIsRefusedWithWhy)
{
    const fs::FileKind kinds[] = {
        fs::FileKind::Script, fs::FileKind::Catalogue, fs::FileKind::Table, fs::FileKind::Picture,
        fs::FileKind::TileTypes, fs::FileKind::MapLayout, fs::FileKind::MapEntities, fs::FileKind::MapZones,
        fs::FileKind::MapProperties, fs::FileKind::CompiledMap, fs::FileKind::ModFile, fs::FileKind::Character,
        fs::FileKind::Song, fs::FileKind::Instrument, fs::FileKind::Music, fs::FileKind::PackerSettings,
        fs::FileKind::Settings,
    };
    // The table has one row for each listed kind, and the loop below finds no kind in two rows.
    ASSERT_EQ(std::size(fs::kSizeLimits), std::size(kinds));
    for (fs::FileKind kind : kinds) {
        int rows = 0;
        for (const fs::SizeLimit& limit : fs::kSizeLimits)
            rows += limit.kind == kind;
        EXPECT_EQ(rows, 1) << int(kind);
        EXPECT_EQ(fs::sizeLimit(kind).kind, kind);
    }
    // A script past the control's 500,000 characters loads whole; a full table of 500 rows
    // and a 999 x 999 map's layout fit.
    EXPECT_GT(fs::sizeLimit(fs::FileKind::Script).maxBytes, 500000u);
    EXPECT_GT(fs::sizeLimit(fs::FileKind::Table).maxBytes, 500u * 288u);
    EXPECT_GT(fs::sizeLimit(fs::FileKind::MapLayout).maxBytes, 999u * 999u * 2u * 4u);

    TempDir dir;
    const std::string path = dir.file("Big.tsc");
    const uint64_t limit = fs::sizeLimit(fs::FileKind::Script).maxBytes;
    // One byte over the limit and 6 GiB; by the message below, the script limit is 1048576 bytes.
    for (uint64_t size : {limit + 1, uint64_t{6} << 30}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(writeBytes(path, "#0100"));
        // truncate grows the file without writing data, so a 6 GiB file takes almost no disk
        // space.
        ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);   // sparse
        console::Capture cap;
        EXPECT_FALSE(fs::readFile(path, fs::FileKind::Script));
        EXPECT_EQ(fs::lastReadFailure(), fs::FileProblem::TooLarge);
        // 6 << 30 is 6442450944 bytes, which is 6144.0 MiB, while 1048577 bytes is shown as 1.0
        // MiB.
        const std::string why = "The script \"" + path + "\" is too large: " +
                                (size > limit + 1 ? "6144.0 MiB (6442450944 bytes)" : "1.0 MiB (1048577 bytes)") +
                                "; a script may be at most 1.0 MiB (1048576 bytes).";
        EXPECT_EQ(fs::lastRefusalMessage(), why);
        EXPECT_EQ(cap.text(), "ERROR: " + why + "\r\n");
        // Text reads go through the same limit and refuse the file as well.
        EXPECT_FALSE(fs::readTextFile(path, fs::FileKind::Script));
    }
    // At the limit it reads; a missing file is no refusal.
    ASSERT_EQ(::truncate(path.c_str(), off_t(limit)), 0);
    EXPECT_EQ(fs::readFile(path, fs::FileKind::Script)->size(), limit);
    EXPECT_EQ(fs::lastReadFailure(), fs::FileProblem::None);
    EXPECT_TRUE(fs::lastRefusalMessage().empty());
    // A missing file fails to read but is no refusal: the last failure stays None.
    EXPECT_FALSE(fs::readFile(dir.file("none.tsc"), fs::FileKind::Script));
    EXPECT_EQ(fs::lastReadFailure(), fs::FileProblem::None);
}

// Many paths asked about through one listing of each folder get the answers (and the
// console lines) that opening each path for reading gives: names in any letter case, a
// name spelled by two entries, a folder spelled otherwise on the disk, folders that are
// missing or are files, links below the guarded folder, and every path asked twice.
TEST(Fs, ReadableFilesAnswerAsOpeningEachPathDoes)
{
    TempDir dir;
    const std::string mod = dir.file("mod"), outside = dir.file("outside");
    // Dir.png and BOTH.png are folders; BOTH.png sits beside the file both.png, giving one name
    // spelled by two entries.
    for (const std::string& d : {mod + "/Stage/Dir.png", mod + "/Stage/BOTH.png", mod + "/npc", outside})
        ASSERT_TRUE(fs::makeDirectories(d));
    for (const std::string& f : {mod + "/Stage/Prt0.png", mod + "/Stage/PRTMIX.png", mod + "/Stage/both.png",
                                 mod + "/npc/NpcBat.png", mod + "/file.txt", outside + "/x.png"})
        ASSERT_TRUE(writeBytes(f, "x"));
    // A link to a file outside, a dangling link, and a linked folder give the guard something to
    // refuse.
    ASSERT_EQ(::symlink((outside + "/x.png").c_str(), (mod + "/Stage/Link.png").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/none.png").c_str(), (mod + "/Stage/Dangling.png").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (mod + "/Linked").c_str()), 0);
    // Each name differs from a real entry in letter case or in kind; "Npc" also differs from the
    // folder "npc".
    const std::vector<std::string> names = {
        "Stage/Prt0.png",   "Stage/prt0.PNG",    "Stage/PrtMix.png", "Stage/prtmix.png", "Stage/PRTMIX.png",
        "Stage/Prt1.png",   "Stage/both.png",    "Stage/BOTH.png",   "Stage/Both.png",   "Stage/Dir.png",
        "Stage/dir.png",    "Stage/Link.png",    "Stage/link.png",   "Stage/Dangling.png", "Stage/.",
        "stage/Prt0.png",   "STAGE/prt1.png",    "Npc/NpcBat.png",   "Npc/npcbat.png",   "Npc/NpcCrab.png",
        "npc/NpcBat.png",   "Gone/x.png",        "Gone/Deeper/x.png", "file.txt/x.png",  "Linked/x.png",
        "Linked/X.png",     "Stage/",            "Stage",
    };
    std::vector<std::string> paths;
    // Every name is asked twice, so a second answer from a cached listing must match the first.
    for (int round = 0; round < 2; ++round)
        for (const std::string& n : names)
            paths.push_back(mod + "/" + n);
    paths.push_back(outside + "/x.png");
    paths.push_back(outside + "/X.PNG");
    paths.push_back(outside + "/y.png");

    // Runs one way of opening over every path under a fresh guard and returns each answer,
    // followed by the console lines printed meanwhile.
    const auto answers = [&](const std::function<bool(const std::string&)>& opens) {
        const fs::GuardedFolder guard(mod);
        console::Capture lines;
        std::string out;
        for (const std::string& p : paths)
            out += p.substr(dir.path().size()) + (opens(p) ? ": opens\n" : ": does not open\n");
        return out + lines.text();
    };
    // Opening each path for reading is the reference; ReadableFiles must match it line for line,
    // warnings included.
    const std::string expected =
        answers([](const std::string& p) { return fs::openRegular(p, "rb") != nullptr; });
    fs::ReadableFiles files;
    EXPECT_EQ(answers([&](const std::string& p) { return files.opens(p); }), expected);
    // The cases are what they are meant to be.
    EXPECT_NE(expected.find("/mod/Npc/npcbat.png: opens\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("/mod/Stage/BOTH.png: does not open\n"), std::string::npos);
    EXPECT_NE(expected.find("/mod/Stage/both.png: opens\n"), std::string::npos);
    EXPECT_NE(expected.find("/mod/Stage/prtmix.png: opens\n"), std::string::npos);
    EXPECT_NE(expected.find("[ WARNING ] Skipped \"" + mod + "/Linked\": it is a symbolic link\r\n"),
              std::string::npos);
}

TEST(Fs, ANameFromAModFileIsAUtf8FileNameFoundInEitherSpelling)
{
    // "Caf\xe9" as a mod file holds it (Windows-1252); "Café" in UTF-8 as this system names it.
    const std::string raw = "Caf\xe9", utf8 = "Caf\u00e9";
    // The top folder's non-ASCII name shows that the paths above the mod are passed through
    // unchanged.
    TempDir dir;
    const std::string top = dir.file("Spiele \u00e9 \u00fc \u65e5\u672c\u8a9e");
    // The folder is asked for with single-byte characters, and the listing below shows it on disk
    // under the UTF-8 spelling.
    ASSERT_TRUE(fs::makeDirectories(top + "/new/Ausgab\xe9 \xfc"));
    EXPECT_EQ(folderEntries(top + "/new"), std::vector<std::string>{"Ausgab\u00e9 \u00fc"});

    // A new file takes the UTF-8 spelling, and every function finds it by the mod's bytes.
    ASSERT_TRUE(fs::replaceFileAtomically(top + "/new/" + raw + ".qvm", std::string_view("new")));
    // The new file is stored under the UTF-8 spelling, yet the calls below find it by the mod's
    // bytes, in any letter case.
    EXPECT_EQ(folderEntries(top + "/new"), (std::vector<std::string>{"Ausgab\u00e9 \u00fc", utf8 + ".qvm"}));
    EXPECT_TRUE(fs::isRegularFile(top + "/new/" + raw + ".qvm"));
    EXPECT_EQ(readBytes(top + "/new/" + utf8 + ".qvm"), "new");
    EXPECT_EQ(fs::readTextFile(top + "/new/" + raw + ".QVM").value_or(""), "new");   // letter case as well
    fs::ReadableFiles readable;
    EXPECT_TRUE(readable.opens(top + "/new/" + raw + ".qvm"));

    // A file an older build wrote in the mod's bytes is still found, and replaced where it is.
    ASSERT_TRUE(fs::makeDirectories(top + "/old"));
    // writeBytes stores the raw bytes as given, so this file has the non-UTF-8 name.
    ASSERT_TRUE(writeBytes(top + "/old/" + raw + ".qvm", "old"));
    EXPECT_EQ(fs::readTextFile(top + "/old/" + raw + ".qvm").value_or(""), "old");
    EXPECT_EQ(fs::readTextFile(top + "/old/" + utf8 + ".qvm").value_or(""), "old");
    ASSERT_TRUE(fs::replaceFileAtomically(top + "/old/" + raw + ".qvm", std::string_view("kept")));
    // Replacing keeps the existing raw-named entry rather than adding a UTF-8 twin beside it.
    EXPECT_EQ(folderEntries(top + "/old"), std::vector<std::string>{raw + ".qvm"});
    EXPECT_EQ(readBytes(top + "/old/" + raw + ".qvm"), "kept");

    // Where both spellings exist, the UTF-8 one is the file.
    ASSERT_TRUE(writeBytes(top + "/old/" + utf8 + ".qvm", "utf8"));
    // Both spellings now exist, and the raw name reads the UTF-8 file's contents.
    EXPECT_EQ(fs::readTextFile(top + "/old/" + raw + ".qvm").value_or(""), "utf8");

    // Renames and removals go by the same names.
    ASSERT_TRUE(fs::renameNoReplace(top + "/new/" + raw + ".qvm", top + "/new/" + raw + "2.qvm"));
    // Renaming by the raw name creates the new name in UTF-8, and the source is gone.
    EXPECT_EQ(folderEntries(top + "/new"), (std::vector<std::string>{"Ausgab\u00e9 \u00fc", utf8 + "2.qvm"}));
    EXPECT_TRUE(fs::removeFile(top + "/new/" + raw + "2.qvm"));
    EXPECT_EQ(folderEntries(top + "/new"), std::vector<std::string>{"Ausgab\u00e9 \u00fc"});
}
