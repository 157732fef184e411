#pragma once
// Loading the stand-in game and the sample mod libraries directly, without the editor's host.
#include "game/StandIns.h"
#include "modhost/abi/ModAbi.h"

#include <dlfcn.h>
#include <link.h>
#include <string>

namespace gametest {

// The built game roots: gameroot, gameroot-no-te-free, ...
std::string gameRoot(const std::string& variant = "gameroot");
std::string gameExe(const std::string& variant = "gameroot");
std::string modLib(const std::string& folder, const std::string& variant = "gameroot");

// True while the object at path is mapped in this process.
bool isLoaded(const std::string& path);

// A dlopen handle. Symbols are accepted only when they lie inside this library.
class Library {
public:
    explicit Library(const std::string& path);
    ~Library() { close(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool ok() const { return m_handle != nullptr; }
    const std::string& error() const { return m_error; }
    void* symbol(const char* name) const;
    template <typename F> F* function(const char* name) const
    {
        return reinterpret_cast<F*>(symbol(name));
    }
    // The symbol's size and type from the dynamic symbol table (0 when unknown).
    size_t symbolSize(const char* name) const;
    int symbolType(const char* name) const;
    void close();

private:
    void* m_handle = nullptr;
    uintptr_t m_base = 0;
    std::string m_error;
};

// Writes an absolute jump to 'to' over the entry of 'at', as the editor's host does.
bool redirect(void* at, const void* to);

// The heap functions the host passes to TE_Init.
bool initGame(const Library& game);

// Runs the statement in a death-test child: a fault there ends the child with
// kFaultExit after printing "hosted fault".
inline constexpr int kFaultExit = 3;
inline constexpr int kSetupFailedExit = 10;
void exitOnFault();

} // namespace gametest
