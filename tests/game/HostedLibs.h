#pragma once
// Loading the stand-in game and the sample mod libraries directly, without the editor's host.
#include "game/StandIns.h"
#include "modhost/abi/ModAbi.h"

#include "platform/loader.h"

#include <elf.h>
#include <string>

namespace gametest {

// The built game roots: gameroot, gameroot-no-te-free, ...
std::string gameRoot(const std::string& variant = "gameroot");
std::string gameExe(const std::string& variant = "gameroot");
std::string modLib(const std::string& folder, const std::string& variant = "gameroot");

using tolva::loader::isLoaded;

// The platform's library, opened on construction.
class Library : public tolva::loader::Library {
public:
    explicit Library(const std::string& path) { open(path); }
    bool ok() const { return isOpen(); }
};

// Writes an absolute jump to 'to' over the entry of 'at', as the editor's host does.
inline bool redirect(void* at, const void* to)
{
    return tolva::loader::redirect(at, to) == tolva::loader::RedirectResult::Ok;
}

// The heap functions the host passes to TE_Init.
bool initGame(const Library& game);

// Runs the statement in a death-test child: a fault there ends the child with
// kFaultExit after printing "hosted fault".
inline constexpr int kFaultExit = 3;
inline constexpr int kSetupFailedExit = 10;
void exitOnFault();

} // namespace gametest
