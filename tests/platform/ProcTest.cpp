/*
 * Tests proc::startProgram and proc::waitForExit by starting a small shell script. The script
 * writes its own path, each argument and its working folder to out.txt, and each test compares
 * that file with the expected text. startProgram takes the program path, the argument list and the
 * folder to run in, and returns whether the program started, its pid and an error text. The
 * program is found through the folder or the current directory, and a bare name is never looked up
 * through PATH. One test changes the process's current directory and restores it at the end.
 */
#include "platform/proc.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolva;

namespace {
// A program that writes its arguments, one a line, and its working folder to out.txt.
void writeProgram(const std::string& path)
{
    // The script empties out.txt first, then writes $0, each argument and the output of pwd, one
    // per line.
    writeBytes(path, "#!/bin/sh\n: > out.txt\nfor a in \"$0\" \"$@\"; do echo \"$a\" >> out.txt; done\npwd >> out.txt\n");
    ::chmod(path.c_str(), 0755);
}
} // namespace

TEST(StartProgram, PassesEachArgumentApartAndRunsInTheFolder)
{
    TempDir dir;
    writeProgram(dir.file("Game.exe"));
    // The space, the semicolon and $(x) must reach the script unchanged, one argument per line.
    // The expected first line, dir.path() + "/Game.exe", shows that the bare program name is
    // resolved inside the given folder.
    proc::StartResult r = proc::startProgram("Game.exe", {"Game.exe", "-mod", "My Mod", "a;b $(x)"}, dir.path());
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(proc::waitForExit(r.pid, 10000), 0);
    // The expected folder uses the canonical form of the temporary folder, because pwd may print a
    // resolved path rather than dir.path() as given.
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    EXPECT_EQ(readBytes(dir.file("out.txt")), dir.path() + "/Game.exe\n-mod\nMy Mod\na;b $(x)\n" + folder + "\n");
}

TEST(StartProgram, ReportsWhatCannotStart)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("Folder.exe"));
    writeBytes(dir.file("Plain.exe"), "not a program");
    // A bare name is never looked up through PATH.
    for (const char* name : {"Missing.exe", "Folder.exe", "Plain.exe", "sh"}) {
        SCOPED_TRACE(name);
        proc::StartResult r = proc::startProgram(name, {name}, dir.path());
        EXPECT_FALSE(r.started);
        EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
    }
    // For a pid with no such process, waitForExit returns -1.
    EXPECT_EQ(proc::waitForExit(123456789, 10), -1);
}

TEST(StartProgram, RelativeWorkingFolderStartsTheProgramItNames)
{
    // A relative start-up path in the settings makes both the game folder and the program's
    // path relative to the editor's own folder, not to the game folder.
    TempDir dir;
    std::filesystem::create_directory(dir.file("Game Folder"));
    writeProgram(dir.file("Game Folder/Game.exe"));
    const std::filesystem::path before = std::filesystem::current_path();
    // From here on, relative program and folder paths resolve against dir.
    std::filesystem::current_path(dir.path());
    struct Case {
        const char* program;
        const char* folder;
    };
    // A bare name resolves inside the folder. A path that already contains the folder is taken
    // from the current directory and not joined to the folder a second time, which would give
    // "Game Folder/Game Folder/Game.exe".
    const Case cases[] = {{"Game.exe", "Game Folder"}, {"Game Folder/Game.exe", "Game Folder"},
                          {"./Game Folder/Game.exe", "./Game Folder/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Removing the previous case's output keeps a failed start from passing on old text.
        std::filesystem::remove(dir.file("Game Folder/out.txt"));
        proc::StartResult r = proc::startProgram(c.program, {"Game.exe", "-x"}, c.folder);
        EXPECT_TRUE(r.started) << r.error;
        if (r.started) {
            EXPECT_EQ(proc::waitForExit(r.pid, 10000), 0);
        }
        const std::string folder = std::filesystem::canonical(dir.file("Game Folder")).string();
        const std::string out = readBytes(dir.file("Game Folder/out.txt"));
        // Only "-x" and the folder are checked, because $0 differs from case to case.
        EXPECT_NE(out.find("-x\n" + folder + "\n"), std::string::npos) << out;
    }
    std::filesystem::current_path(before);
}
