#include "tests/game/HostedLibs.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace gametest {

std::string gameRoot(const std::string& variant) { return std::string(TOLVA_GAME_OUTPUT_DIR) + "/" + variant; }

std::string gameExe(const std::string& variant) { return gameRoot(variant) + "/Merrowin.exe"; }

std::string modLib(const std::string& folder, const std::string& variant)
{
    return gameRoot(variant) + "/" + folder + "/" + folder + ".so";
}

bool isLoaded(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

Library::Library(const std::string& path)
{
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = ::dlerror();
        m_error = e ? e : "dlopen failed";
        return;
    }
    link_map* map = nullptr;
    if (::dlinfo(m_handle, RTLD_DI_LINKMAP, &map) == 0 && map)
        m_base = map->l_addr;
}

void* Library::symbol(const char* name) const
{
    if (!m_handle)
        return nullptr;
    void* p = ::dlsym(m_handle, name);
    Dl_info info{};
    if (!p || !::dladdr(p, &info) || reinterpret_cast<uintptr_t>(info.dli_fbase) != m_base)
        return nullptr;
    return p;
}

namespace {
const ElfW(Sym)* symbolEntry(const Library& lib, const char* name)
{
    void* p = lib.symbol(name);
    Dl_info info{};
    void* sym = nullptr;
    if (!p || !::dladdr1(p, &info, &sym, RTLD_DL_SYMENT))
        return nullptr;
    return static_cast<const ElfW(Sym)*>(sym);
}
} // namespace

size_t Library::symbolSize(const char* name) const
{
    const ElfW(Sym)* sym = symbolEntry(*this, name);
    return sym ? sym->st_size : 0;
}

int Library::symbolType(const char* name) const
{
    const ElfW(Sym)* sym = symbolEntry(*this, name);
    return sym ? ELF64_ST_TYPE(sym->st_info) : -1;
}

void Library::close()
{
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

bool redirect(void* at, const void* to)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    uintptr_t start = reinterpret_cast<uintptr_t>(at) & ~uintptr_t(page - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(at) + tolva::abi::kRedirectBytes;
    size_t length = end - start;
    if (::mprotect(reinterpret_cast<void*>(start), length, PROT_READ | PROT_WRITE | PROT_EXEC) != 0)
        return false;
    unsigned char jump[tolva::abi::kRedirectBytes] = {0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(jump + 6, &to, sizeof to);
    std::memcpy(at, jump, sizeof jump);
    return ::mprotect(reinterpret_cast<void*>(start), length, PROT_READ | PROT_EXEC) == 0;
}

bool initGame(const Library& game)
{
    auto* teInit = game.function<tolva::abi::TE_Init_fn>("TE_Init");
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
