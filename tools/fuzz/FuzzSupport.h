#pragma once
// Shared by the fuzz targets: a scratch file for readers that take a path, a scratch folder
// for readers that take a mod folder, and each target's input length: that of the kind's
// real files, without libFuzzer's length control.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzz {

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

} // namespace fuzz

// The target's LLVMFuzzerInitialize: inputs of up to `bytes` without length control, unless
// -max_len or -len_control is given.
#define TOLVA_FUZZ_MAX_LEN(bytes)                                                                   \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                    \
    {                                                                                               \
        fuzz::defaultLengths(argc, argv, (bytes));                                                  \
        return 0;                                                                                   \
    }
