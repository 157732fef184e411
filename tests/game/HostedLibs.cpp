/*
 * Builds paths to the game roots, executables and mod libraries under the build's game output
 * folder. It starts a loaded game through TE_Init with the C heap functions. It also installs a
 * handler that turns SIGSEGV or SIGBUS into a fixed stderr message and exit code.
 */
#include "tests/game/HostedLibs.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace gametest {

std::string gameRoot(const std::string& variant) { return std::string(TOLVA_GAME_OUTPUT_DIR) + "/" + variant; }

std::string gameExe(const std::string& variant) { return gameRoot(variant) + "/Merrowin.exe"; }

std::string modLib(const std::string& folder, const std::string& variant)
{
    return gameRoot(variant) + "/" + folder + "/" + folder + ".so";
}

bool initGame(const Library& game)
{
    auto* teInit = game.function<tolva::abi::TE_Init_fn>("TE_Init");
    // Returns false when TE_Init is not exported, otherwise TE_Init's own result.
    return teInit && teInit(&std::calloc, &std::malloc, &std::realloc, &std::free);
}

namespace {
void faultExit(int)
{
    static const char text[] = "hosted fault\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text, sizeof text - 1);
    ::_exit(kFaultExit);
}
} // namespace

void exitOnFault()
{
    struct sigaction action {};
    action.sa_handler = faultExit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, nullptr);
    ::sigaction(SIGBUS, &action, nullptr);
}

} // namespace gametest
