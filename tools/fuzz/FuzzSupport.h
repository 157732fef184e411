#pragma once
// Shared by the fuzz targets: a scratch file for readers that take a path, a scratch folder
// for readers that take a mod folder, and each target's input length: that of the kind's
// real files, without libFuzzer's length control.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// The sanitizers' allocator hooks; absent (null) in a build without a sanitizer.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));

namespace tolva::tools::fuzz {

// Ends the run on a broken rule, naming it.
[[noreturn]] inline void fail(const char* rule)
{
    std::fprintf(stderr, "%s\n", rule);
    std::abort();
}

// Writes the input to a file of this process below $TMPDIR (or /tmp) and returns its path;
// the same file is reused for every input.
inline std::string scratchFile(const uint8_t* data, size_t size, const char* extension)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolva-fuzz-" + std::to_string(::getpid()) + extension;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// A folder of this process below $TMPDIR (or /tmp), made empty, and removed at exit.
inline std::string scratchFolder(const char* name)
{
    struct Made {
        std::vector<std::string> folders;
        ~Made()
        {
            std::error_code ec;
            for (const std::string& f : folders)
                std::filesystem::remove_all(f, ec);
        }
    };
    static Made made;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolva-fuzz-" + std::to_string(::getpid()) + "-" + name;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path, ec);
    made.folders.push_back(path);
    return path;
}

// Writes bytes to a file, replacing it.
inline void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// Cuts an input into parts: a table of `count` little-endian 32-bit lengths, then the
// parts one after another; a length past the end is cut to what remains. The seed writer
// joins files the same way (joinParts).
inline std::vector<std::string_view> splitParts(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string_view> parts(count);
    const size_t table = 4 * count;
    if (size < table)
        return parts;
    size_t at = table;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + 4 * i;
        const size_t length = size_t(p[0]) | size_t(p[1]) << 8 | size_t(p[2]) << 16 | size_t(p[3]) << 24;
        const size_t n = std::min(length, size - at);
        parts[i] = std::string_view(reinterpret_cast<const char*>(data) + at, n);
        at += n;
    }
    return parts;
}

inline std::vector<uint8_t> joinParts(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& p : parts)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(uint8_t(p.size() >> shift));
    for (const std::vector<uint8_t>& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// For LLVMFuzzerInitialize: adds -max_len=<bytes> and -len_control=0 to the arguments
// unless they are given. The length a kind's real files reach, not libFuzzer's default (the
// largest seed, at least 4096 bytes); and without length control, which keeps the inputs
// near the largest seed for hours, the mutations grow an input to that length at once, so
// that the long lists of a reader are reached within minutes.
inline void defaultLengths(int* argc, char*** argv, size_t bytes)
{
    bool maxLenGiven = false, lenControlGiven = false;
    for (int i = 1; i < *argc; ++i) {
        maxLenGiven = maxLenGiven || std::strncmp((*argv)[i], "-max_len=", 9) == 0;
        lenControlGiven = lenControlGiven || std::strncmp((*argv)[i], "-len_control=", 13) == 0;
    }
    static std::vector<char*> args;
    static std::string maxLen, lenControl = "-len_control=0";
    maxLen = "-max_len=" + std::to_string(bytes);
    args.assign(*argv, *argv + *argc);
    if (!lenControlGiven)
        args.insert(args.begin() + 1, lenControl.data());
    if (!maxLenGiven)
        args.insert(args.begin() + 1, maxLen.data());
    *argc = int(args.size());
    args.push_back(nullptr);
    *argv = args.data();
}

// What one input may cost: heap beyond what was held before it (at its highest, on every
// thread) and processor time (of every thread), each a fixed part and a part per input
// byte. A reader that takes memory or time out of proportion to its file ends the run.
struct CostLimit {
    size_t fixedBytes = 64u << 20;
    double bytesPerByte = 64;
    double fixedSeconds = 10;
    double secondsPerMiB = 10;
};

namespace detail {
inline std::atomic<int64_t> heapNow{0}, heapPeak{0};
inline void onAlloc(const volatile void*, size_t n)
{
    const int64_t now = heapNow.fetch_add(int64_t(n), std::memory_order_relaxed) + int64_t(n);
    int64_t peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
inline void onFree(const volatile void* p)
{
    if (p)
        heapNow.fetch_sub(int64_t(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}
inline bool heapCounted()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                                  __sanitizer_install_malloc_and_free_hooks(onAlloc, onFree) != 0;
    return installed;
}
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
} // namespace detail

// Checks one input's cost against its limit when it goes out of scope.
class InputCost {
public:
    InputCost(size_t inputBytes, CostLimit limit) : m_bytes(inputBytes), m_limit(limit)
    {
        m_counted = detail::heapCounted();
        m_heapBefore = detail::heapNow.load();
        detail::heapPeak.store(m_heapBefore);
        m_cpuBefore = detail::cpuSeconds();
    }
    ~InputCost()
    {
        const double seconds = detail::cpuSeconds() - m_cpuBefore;
        const double allowedSeconds = m_limit.fixedSeconds + m_limit.secondsPerMiB * double(m_bytes) / (1 << 20);
        if (seconds > allowedSeconds) {
            std::fprintf(stderr, "an input of %zu bytes took %.2f s of processor time (at most %.2f s)\n", m_bytes,
                         seconds, allowedSeconds);
            std::abort();
        }
        if (!m_counted)
            return;
        const int64_t used = detail::heapPeak.load() - m_heapBefore;
        const double allowed = double(m_limit.fixedBytes) + m_limit.bytesPerByte * double(m_bytes);
        if (double(used) > allowed) {
            std::fprintf(stderr, "an input of %zu bytes took %lld bytes of memory (at most %.0f)\n", m_bytes,
                         static_cast<long long>(used), allowed);
            std::abort();
        }
    }
    InputCost(const InputCost&) = delete;
    InputCost& operator=(const InputCost&) = delete;

private:
    size_t m_bytes;
    CostLimit m_limit;
    bool m_counted = false;
    int64_t m_heapBefore = 0;
    double m_cpuBefore = 0;
};

// Inputs of a kind's real size that are too large to commit: the target makes them, the
// replay program replays them after the committed seeds, and `replay_<name> --write-seeds
// <folder>` writes them for a fuzzing run.
using GeneratedSeeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
using SeedMaker = GeneratedSeeds (*)();
inline SeedMaker& generatedSeedMaker()
{
    static SeedMaker maker = nullptr;
    return maker;
}
struct RegisterSeeds {
    explicit RegisterSeeds(SeedMaker maker) { generatedSeedMaker() = maker; }
};

// Little-endian numbers, for seed makers.
inline void putLe(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace tolva::tools::fuzz

#define TOLVA_FUZZ_GENERATED_SEEDS(maker) static const tolva::tools::fuzz::RegisterSeeds tolvaGeneratedSeeds_{maker};

// The target's LLVMFuzzerInitialize: inputs of up to `bytes` without length control, unless
// -max_len or -len_control is given.
#define TOLVA_FUZZ_MAX_LEN(bytes)                                                                   \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                    \
    {                                                                                               \
        tolva::tools::fuzz::defaultLengths(argc, argv, (bytes));                                    \
        return 0;                                                                                   \
    }
