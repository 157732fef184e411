// Putting the built game and mod libraries into a sample game folder.
#include "tests/game/HostedLibs.h"
#include "tests/support/TempDir.h"
#include "tools/GameInstall.h"

#include "platform/console.h"

#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace gametest;
using namespace tolva::tools;
namespace mabi = tolva::abi;

// Gives the standard output the game is expected to print when started as exe with args in folder.
std::string expectedGameOutput(const std::string& exe, const QStringList& args, const std::string& folder);

namespace {
// Only a regular file with the owner's execute bit set counts. A failing stat gives false.
bool executable(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}
} // namespace

TEST(GameInstall, LaysOutAGameFolderThatStartsAndLoadsItsMod)
{
    TempDir tmp;
    const std::string root = tmp.path() + "/Game Folder";
    // The folder name contains a space. The second install runs over existing files and must also
    // succeed.
    ASSERT_TRUE(InstallGameFiles(root, "BaseMod"));
    ASSERT_TRUE(InstallGameFiles(root, "BaseMod")) << "installing again replaces the files";
    const std::string exe = root + "/Merrowin.exe";
    const std::string dataLib = root + "/data/data.so";
    const std::string modLibPath = root + "/BaseMod/BaseMod.so";
    // Each installed file must be executable and byte-identical to its built source. The mod
    // folder receives the library built as TestMod.
    for (const auto& [installed, built] : {std::pair{exe, gameExe()}, std::pair{dataLib, modLib("data")},
                                           std::pair{modLibPath, modLib("TestMod")}}) {
        EXPECT_TRUE(executable(installed)) << installed;
        EXPECT_EQ(readBytes(installed), readBytes(built)) << installed;
    }

    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(root));
    p.start(QString::fromStdString(exe), {"-mod", "BaseMod"});
    // The game gets 30 seconds to exit before the test fails.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), expectedGameOutput(exe, {"-mod", "BaseMod"}, root));

    // The mod finds the game beside its folder by itself, and the game hands out its interface.
    {
        // Loading the mod alone must pull in the installed game beside it, not the one in the
        // build tree. Once both Library objects go out of scope, both are unloaded.
        Library mod(modLibPath);
        ASSERT_TRUE(mod.ok()) << mod.error();
        EXPECT_TRUE(isLoaded(exe));
        EXPECT_FALSE(isLoaded(gameExe()));
        Library game(exe);
        ASSERT_TRUE(initGame(game));
        BaseModInterface* mi = game.function<mabi::TE_GetCurrentModInterface_fn>("TE_GetCurrentModInterface")();
        ASSERT_NE(mi, nullptr);
        EXPECT_EQ(mi->OnInit(), 0);
        game.function<mabi::TE_Free_fn>("TE_Free")();
    }
    EXPECT_FALSE(isLoaded(modLibPath));
    EXPECT_FALSE(isLoaded(exe));
}

TEST(GameInstall, RejectsAModFolderNameThatIsNoSingleName)
{
    TempDir tmp;
    // An empty name, "..", and names with a slash or backslash are each refused with an error.
    // Nothing is created, not even the game folder.
    for (const char* name : {"", "..", "../Escaped", "a/b", "a\\b"}) {
        SCOPED_TRACE(name);
        tolva::console::Capture cap;
        EXPECT_FALSE(InstallGameFiles(tmp.path() + "/game", name));
        EXPECT_TRUE(cap.contains("ERROR: InstallGameFiles()"));
    }
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/game"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/Escaped"));
}
