/*
 * Finds the built game roots under TOLVA_BUILD_DIR, or under the current folder when it is unset.
 * It copies one root's executable, its data library and, if asked, one mod library into a test's
 * folder.
 */
#include "tests/support/GameRoots.h"

#include "platform/fs.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace gameroots {

std::string root(const std::string& variant)
{
    const char* build = std::getenv("TOLVA_BUILD_DIR");
    return std::string(build ? build : ".") + "/game/roots/" + variant;
}

std::string modFolder(const std::string& folder, const std::string& variant) { return root(variant) + "/" + folder; }

namespace {
bool copyExecutable(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), error);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    // The error_code calls clear ec on success, so the result is copy_file's outcome; a missing
    // folder shows up as a failed copy.
    return !error;
}
} // namespace

bool layOut(const std::string& folder, const std::string& modName, const std::string& libraryOf,
            const std::string& variant)
{
    const std::string built = root(variant);
    // The && chain stops at the first failed step, so later files are not copied.
    bool ok = copyExecutable(built + "/Merrowin.exe", folder + "/Merrowin.exe") &&
              copyExecutable(built + "/data/data.so", folder + "/data/data.so") &&
              tolva::fs::makeDirectories(folder + "/" + modName);
    if (ok && !libraryOf.empty())
        ok = copyExecutable(root() + "/" + libraryOf + "/" + libraryOf + ".so",
                            folder + "/" + modName + "/" + modName + ".so");
    return ok;
}

} // namespace gameroots
