// Merrowin.exe started as a program prints its command line and working folder.
#include "tests/game/HostedLibs.h"
#include "tests/support/TempDir.h"

#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Both fields start at failure values, so a run that never finishes fails the status and exit-code
// checks, not just the output check.
struct GameRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    std::string out;
    std::string err;
};

GameRun startGame(const std::string& exe, const QStringList& args, const std::string& folder)
{
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(folder));
    p.start(QString::fromStdString(exe), args);
    GameRun r;
    // If the process fails to start or does not finish within 30 seconds, the default GameRun
    // comes back with empty output.
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

} // namespace

// Used by the install test too.
std::string expectedGameOutput(const std::string& exe, const QStringList& args, const std::string& folder)
{
    // argc counts the program itself, so two arguments give "argc = 3". argv[0] is expected to be
    // the path exactly as passed to start.
    std::string text = "argc = " + std::to_string(args.size() + 1) + "\nargv[0] = " + exe + "\n";
    for (int i = 0; i < args.size(); ++i)
        text += "argv[" + std::to_string(i + 1) + "] = " + args[i].toStdString() + "\n";
    // canonical requires the folder to exist and resolves links and a trailing "/", so its result
    // matches what the program reports as its working folder.
    return text + "cwd = " + std::filesystem::canonical(folder).string() + "\n";
}

TEST(GameProgram, StartedAsProgramPrintsCommandLineAndWorkingFolder)
{
    struct Case {
        const char* name;
        QStringList args;
        const char* subFolder;
    };
    const Case cases[] = {
        {"own name only (save and test)", {}, ""},
        {"open game here", {"-ceditor", "3", "12", "7", "-mod", "My Mod"}, ""},
        {"empty argument and a folder with a space", {"", "two  spaces"}, "game folder"},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty subFolder the path ends in "/". create_directories accepts this for the
        // existing temp folder, and canonical drops the slash in the expected text.
        std::string folder = tmp.path() + "/" + c.subFolder;
        std::filesystem::create_directories(folder);
        GameRun r = startGame(gametest::gameExe(), c.args, folder);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, expectedGameOutput(gametest::gameExe(), c.args, folder));
        EXPECT_EQ(r.err, "");
    }
}

TEST(GameProgram, EveryVariantStartsAsProgram)
{
    TempDir tmp;
    // Each variant gets the single argument "-x" and the shared temp folder. Only the exit code
    // and the output are compared here.
    for (const char* variant : {"gameroot-no-te-free", "gameroot-te-init-fault", "gameroot-short-exports"}) {
        SCOPED_TRACE(variant);
        GameRun r = startGame(gametest::gameExe(variant), {"-x"}, tmp.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, expectedGameOutput(gametest::gameExe(variant), {"-x"}, tmp.path()));
    }
}
