#include "platform/loader.h"

#include "platform/fs.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <mutex>
#include <setjmp.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tolva::loader {

// ---- Libraries ---------------------------------------------------------------------------

Library& Library::operator=(Library&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_linkMap = std::exchange(other.m_linkMap, 0);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool Library::open(const std::string& path)
{
    close();
    m_path = path;
    m_error.clear();
    // A library of the mod is read like any of its files: never through a link.
    if (const std::optional<std::string> link = fs::linkBelowGuardedFolder(path)) {
        m_error = "\"" + *link + "\" is a symbolic link";
        return false;
    }
    ::dlerror();
    m_handle = ::dlopen(fs::systemPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = ::dlerror();
        m_error = e ? e : std::string();
        return false;
    }
    link_map* map = nullptr;
    if (::dlinfo(m_handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        ::dlclose(m_handle);
        m_handle = nullptr;
        return false;
    }
    m_linkMap = reinterpret_cast<uintptr_t>(map);
    return true;
}

void* Library::symbol(const char* name) const
{
    if (!m_handle || !name)
        return nullptr;
    void* p = ::dlsym(m_handle, name);
    if (!p)
        return nullptr;
    // dlsym searches the library's dependencies too; only the library's own definitions count.
    Dl_info info{};
    void* owner = nullptr;
    if (!::dladdr1(p, &info, &owner, RTLD_DL_LINKMAP) || reinterpret_cast<uintptr_t>(owner) != m_linkMap)
        return nullptr;
    return p;
}

namespace {
const ElfW(Sym)* symbolEntry(const void* address)
{
    Dl_info info{};
    void* entry = nullptr;
    if (!address || !::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) || !entry || info.dli_saddr != address)
        return nullptr;
    return static_cast<const ElfW(Sym)*>(entry);
}
} // namespace

size_t Library::symbolSize(const char* name) const
{
    const ElfW(Sym)* sym = symbolEntry(symbol(name));
    return sym ? sym->st_size : 0;
}

int Library::symbolType(const char* name) const
{
    const ElfW(Sym)* sym = symbolEntry(symbol(name));
    return sym ? int(ELF64_ST_TYPE(sym->st_info)) : -1;
}

std::vector<ExportedFunction> Library::exportedFunctions() const
{
    std::vector<ExportedFunction> names;
    if (!m_handle)
        return names;
    const auto* map = reinterpret_cast<const link_map*>(m_linkMap);
    // The loader relocates these entries in place where the dynamic section is writable;
    // where it is not they are still offsets from the load address.
    auto address = [map](ElfW(Addr) p) { return p < map->l_addr ? p + map->l_addr : p; };
    const ElfW(Sym)* symtab = nullptr;
    const char* strtab = nullptr;
    size_t strsz = 0;
    const uint32_t* hash = nullptr;
    const uint32_t* gnuHash = nullptr;
    for (const ElfW(Dyn)* d = map->l_ld; d && d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB: symtab = reinterpret_cast<const ElfW(Sym)*>(address(d->d_un.d_ptr)); break;
        case DT_STRTAB: strtab = reinterpret_cast<const char*>(address(d->d_un.d_ptr)); break;
        case DT_STRSZ: strsz = d->d_un.d_val; break;
        case DT_HASH: hash = reinterpret_cast<const uint32_t*>(address(d->d_un.d_ptr)); break;
        case DT_GNU_HASH: gnuHash = reinterpret_cast<const uint32_t*>(address(d->d_un.d_ptr)); break;
        default: break;
        }
    }
    if (!symtab || !strtab)
        return names;

    // The symbol count is in no header: DT_HASH gives it as its chain count; with only
    // DT_GNU_HASH it is one past the last chain's end.
    size_t count = 0;
    if (hash) {
        count = hash[1];
    } else if (gnuHash) {
        const uint32_t bucketCount = gnuHash[0];
        const uint32_t symOffset = gnuHash[1];
        const uint32_t bloomSize = gnuHash[2];
        const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(gnuHash + 4);
        const auto* buckets = reinterpret_cast<const uint32_t*>(bloom + bloomSize);
        const uint32_t* chain = buckets + bucketCount;
        uint32_t last = 0;
        for (uint32_t i = 0; i < bucketCount; ++i)
            last = buckets[i] > last ? buckets[i] : last;
        if (last < symOffset) {
            count = symOffset;
        } else {
            while ((chain[last - symOffset] & 1) == 0)
                ++last;
            count = size_t(last) + 1;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const ElfW(Sym)& s = symtab[i];
        const unsigned bind = ELF64_ST_BIND(s.st_info);
        if (s.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(s.st_info) != STT_FUNC ||
            (bind != STB_GLOBAL && bind != STB_WEAK) || s.st_name >= strsz)
            continue;
        ExportedFunction f;
        f.name.assign(strtab + s.st_name, strnlen(strtab + s.st_name, strsz - s.st_name));
        f.address = reinterpret_cast<void*>(map->l_addr + s.st_value);
        f.size = s.st_size;
        names.push_back(std::move(f));
    }
    return names;
}

void Library::close()
{
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
    m_linkMap = 0;
}

bool isLoaded(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

// ---- Redirection -------------------------------------------------------------------------


namespace {
void writeJump(void* at, const void* to)
{
    unsigned char jump[kRedirectBytes] = {0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(jump + 6, &to, sizeof to);
    std::memcpy(at, jump, sizeof jump);
    __builtin___clear_cache(static_cast<char*>(at), static_cast<char*>(at) + kRedirectBytes);
}

struct Segment {
    uintptr_t start = 0;
    uintptr_t end = 0;
    int protection = 0;
    bool found = false;
};

int findSegment(dl_phdr_info* info, size_t, void* data)
{
    auto* q = static_cast<std::pair<uintptr_t, Segment>*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (q->first >= start && q->first < start + ph.p_memsz) {
            q->second.start = start;
            q->second.end = start + ph.p_memsz;
            q->second.protection = ((ph.p_flags & PF_R) ? PROT_READ : 0) | ((ph.p_flags & PF_W) ? PROT_WRITE : 0) |
                                   ((ph.p_flags & PF_X) ? PROT_EXEC : 0);
            q->second.found = true;
            return 1;
        }
    }
    return 0;
}

Segment segmentOf(const void* address)
{
    std::pair<uintptr_t, Segment> query{reinterpret_cast<uintptr_t>(address), {}};
    ::dl_iterate_phdr(findSegment, &query);
    return query.second;
}

// Makes [first, last) writable, runs the writes, and gives the pages back the protection of
// their segment.
template <typename F> bool withWritable(uintptr_t first, uintptr_t last, int protection, F&& writes)
{
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = first & ~(page - 1);
    void* region = reinterpret_cast<void*>(from);
    const size_t length = last - from;
    // Other functions on the pages stay runnable during the write where the system allows it.
    if (::mprotect(region, length, PROT_READ | PROT_WRITE | PROT_EXEC) != 0 &&
        ::mprotect(region, length, PROT_READ | PROT_WRITE) != 0)
        return false;
    writes();
    return ::mprotect(region, length, protection) == 0;
}
} // namespace

RedirectAllResult redirectAll(const std::vector<Redirection>& redirections)
{
    size_t valid = 0;
    RedirectResult stop = RedirectResult::Ok;
    for (; valid < redirections.size(); ++valid) {
        const ExportedFunction* f = redirections[valid].function;
        if (!f || !f->address) {
            stop = RedirectResult::NotAFunctionStart;
            break;
        }
        if (f->size < kRedirectBytes) {
            stop = RedirectResult::TooShort;
            break;
        }
    }
    if (valid == 0)
        return {0, stop};

    // One protection change over every page written, when they all lie in one segment.
    const Segment segment = segmentOf(redirections[0].function->address);
    uintptr_t first = UINTPTR_MAX;
    uintptr_t last = 0;
    bool oneSegment = segment.found;
    for (size_t i = 0; i < valid && oneSegment; ++i) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(redirections[i].function->address);
        oneSegment = at >= segment.start && at + kRedirectBytes <= segment.end;
        first = std::min(first, at);
        last = std::max(last, at + kRedirectBytes);
    }
    if (oneSegment) {
        const bool written = withWritable(first, last, segment.protection, [&] {
            for (size_t i = 0; i < valid; ++i)
                writeJump(redirections[i].function->address, redirections[i].to);
        });
        return written ? RedirectAllResult{valid, stop} : RedirectAllResult{0, RedirectResult::ProtectFailed};
    }
    for (size_t i = 0; i < valid; ++i) {
        RedirectResult r = redirect(redirections[i].function->address, redirections[i].to);
        if (r != RedirectResult::Ok)
            return {i, r};
    }
    return {valid, stop};
}

RedirectResult redirect(void* at, const void* to)
{
    const ElfW(Sym)* sym = symbolEntry(at);
    if (!sym || ELF64_ST_TYPE(sym->st_info) != STT_FUNC)
        return RedirectResult::NotAFunctionStart;
    // A shorter function would have the jump run over the start of the next one.
    if (sym->st_size < kRedirectBytes)
        return RedirectResult::TooShort;

    const Segment segment = segmentOf(at);
    const uintptr_t start = reinterpret_cast<uintptr_t>(at);
    if (!segment.found || start + kRedirectBytes > segment.end)
        return RedirectResult::ProtectFailed;
    if (!withWritable(start, start + kRedirectBytes, segment.protection, [&] { writeJump(at, to); }))
        return RedirectResult::ProtectFailed;
    return RedirectResult::Ok;
}

// ---- The fault guard ---------------------------------------------------------------------

namespace {
// The one table of guarded signals and the Windows exception code each is reported with.
struct GuardedSignal {
    int signal;
    uint32_t code;
};
constexpr GuardedSignal kGuardedSignals[] = {
    {SIGSEGV, 0xC0000005},  // access violation
    {SIGBUS, 0xC0000005},
    {SIGILL, 0xC000001D},   // illegal instruction
    {SIGFPE, 0xC0000094},   // integer division by zero
    {SIGABRT, 0xC0000409},  // abort, a failed assertion, std::terminate: the fail-fast code
};
} // namespace

uint32_t exceptionCodeForSignal(int signal)
{
    for (const GuardedSignal& g : kGuardedSignals)
        if (g.signal == signal)
            return g.code;
    return 0xC0000005;
}

namespace {
constexpr size_t kAltStackBytes = 64 * 1024;

struct GuardFrame {
    sigjmp_buf env;
    GuardFrame* previous;
    volatile sig_atomic_t signal;
};

thread_local GuardFrame* t_guard = nullptr;
thread_local bool t_altStackChecked = false;
struct sigaction g_previousActions[NSIG];
std::once_flag g_installed;
std::mutex g_altStacksLock;
std::vector<std::unique_ptr<char[]>> g_altStacks;  // kept: the kernel may still use them

void onFault(int signal, siginfo_t* info, void* context)
{
    GuardFrame* frame = t_guard;
    if (!frame) {
        // Not inside hosted code: the handler that was there before takes the fault.
        const struct sigaction& previous = g_previousActions[signal];
        if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
            return;
        }
        // The default action: for a fault raised by an instruction, returning runs it again
        // into that action.
        ::sigaction(signal, &previous, nullptr);
        if (info && info->si_code <= 0)
            ::raise(signal);
        return;
    }
    frame->signal = signal;
    t_guard = frame->previous;
    siglongjmp(frame->env, 1);
}

void installHandlers()
{
    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const GuardedSignal& g : kGuardedSignals)
        ::sigaction(g.signal, &action, &g_previousActions[g.signal]);
}

// A stack overflow inside hosted code leaves no stack for the handler: it runs on its own.
void ensureAltStack()
{
    if (t_altStackChecked)
        return;
    t_altStackChecked = true;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackBytes)
        return;
    auto memory = std::make_unique<char[]>(kAltStackBytes);
    stack_t stack{};
    stack.ss_sp = memory.get();
    stack.ss_size = kAltStackBytes;
    if (::sigaltstack(&stack, nullptr) == 0) {
        std::lock_guard lock(g_altStacksLock);
        g_altStacks.push_back(std::move(memory));
    }
}

// Kept apart so that the try block has a frame of its own, which a jump may leave.
__attribute__((noinline)) bool callCatching(void (*fn)(void*), void* context)
{
    try {
        fn(context);
        return true;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return false;
    }
}
} // namespace

__attribute__((noinline)) bool runGuarded(void (*fn)(void*), void* context, HostedFault* fault)
{
    std::call_once(g_installed, installHandlers);
    ensureAltStack();
    GuardFrame frame;
    frame.previous = t_guard;
    frame.signal = 0;
    if (sigsetjmp(frame.env, 1) == 0) {
        t_guard = &frame;
        const bool returned = callCatching(fn, context);
        t_guard = frame.previous;
        if (returned)
            return true;
        if (fault)
            *fault = HostedFault{0, kCppExceptionCode};
        return false;
    }
    // The handler jumped here and has already put the previous guard back.
    if (fault)
        *fault = HostedFault{int(frame.signal), exceptionCodeForSignal(frame.signal)};
    return false;
}

} // namespace tolva::loader
