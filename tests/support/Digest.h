#pragma once
// A 64-bit FNV-1a digest of bytes, for tests that pin a large output (a file, a rendered
// sound, a drawn picture) to the value it had when the output was known to be right.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

inline uint64_t digestBytes(const void* data, size_t size, uint64_t h = 0xCBF29CE484222325ull)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

template <class T>
uint64_t digestOf(std::span<const T> items, uint64_t h = 0xCBF29CE484222325ull)
{
    return digestBytes(items.data(), items.size_bytes(), h);
}

inline std::string digestHex(uint64_t h)
{
    char b[20];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
}

// The names and bytes of every file below a folder, as a count and one digest: equal before
// and after a command when it touched nothing there.
inline std::string folderDigest(const std::string& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    uint64_t h = digestBytes("", 0);
    for (const auto& f : files) {
        const std::string name = f.string();
        h = digestBytes(name.data(), name.size(), h);
        std::ifstream in(f, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        h = digestBytes(bytes.data(), bytes.size(), h);
    }
    return std::to_string(files.size()) + " files " + digestHex(h);
}
