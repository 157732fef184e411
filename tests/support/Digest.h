#pragma once
// A 64-bit FNV-1a digest of bytes, for tests that pin a large output (a file, a rendered
// sound, a drawn picture) to the value it had when the output was known to be right.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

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
