/*
 * Copies three files, whose source paths come from build macros, into a game folder: the game
 * program, a data library and a mod library named after its folder. InstallGameFiles checks the
 * mod folder name and then calls installFile once per file. Each call creates the target folder,
 * reads the whole source into memory, replaces the target atomically and sets its mode to 0755.
 */
#include "tools/GameInstall.h"

#include "platform/console.h"
#include "platform/fs.h"

#include <sys/stat.h>

namespace tolva::tools {

namespace {

#if defined(TOLVA_GAME_EXE_PATH) && defined(TOLVA_GAME_DATA_LIB_PATH) && \
    defined(TOLVA_GAME_SAMPLE_MOD_LIB_PATH)
constexpr const char* kBuiltGame = TOLVA_GAME_EXE_PATH;
constexpr const char* kBuiltDataLib = TOLVA_GAME_DATA_LIB_PATH;
constexpr const char* kBuiltModLib = TOLVA_GAME_SAMPLE_MOD_LIB_PATH;
#else
// Unless all three macros are defined, every source path is empty, so each install fails with a
// read error without reading anything.
constexpr const char* kBuiltGame = "";
constexpr const char* kBuiltDataLib = "";
constexpr const char* kBuiltModLib = "";
#endif

// The game must stay startable as a program, so every copy keeps the execute bits.
bool installFile(const std::string& from, const std::string& folder, const std::string& name)
{
    using namespace tolva;
    if (!fs::makeDirectories(folder)) {
        console::printf("ERROR: InstallGameFiles() - Cannot create \"%s\"\r\n", folder.c_str());
        return false;
    }
    std::string to = fs::join(folder, name);
    auto bytes = from.empty() ? std::nullopt : fs::readFile(from);
    if (!bytes) {
        console::printf("ERROR: InstallGameFiles() - Cannot read \"%s\"\r\n", from.c_str());
        return false;
    }
    if (!fs::replaceFileAtomically(to, std::span<const uint8_t>(*bytes), true) ||
        ::chmod(to.c_str(), 0755) != 0) {
        console::printf("ERROR: InstallGameFiles() - Cannot write \"%s\"\r\n", to.c_str());
        return false;
    }
    return true;
}

} // namespace

bool InstallGameFiles(const std::string& gameFolder, const std::string& modFolderName)
{
    using namespace tolva;
    if (!fs::isSafeName(modFolderName)) {
        console::printf("ERROR: InstallGameFiles() - \"%s\" is no mod folder name\r\n",
                        modFolderName.c_str());
        return false;
    }
    // The && chain stops at the first failed file, so later files are not attempted.
    return installFile(kBuiltGame, gameFolder, "Merrowin.exe") &&
           installFile(kBuiltDataLib, fs::join(gameFolder, "data"), "data.so") &&
           installFile(kBuiltModLib, fs::join(gameFolder, modFolderName), modFolderName + ".so");
}

} // namespace tolva::tools
