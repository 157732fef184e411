/*
 * Stores script files with every byte except the middle one raised by the middle byte's value,
 * modulo 256. Decoding subtracts that same value. Because the middle byte is never changed, the
 * key can be read back from the stored text. Loading reads through the filesystem layer and
 * decodes in place; saving encodes a copy and replaces the file atomically.
 */
#include "model/TscFile.h"

#include "platform/fs.h"

#include <cstdint>
#include <cstring>

namespace tolva::model {

namespace {
// Adds delta to every byte, 16 bytes at a time (a byte-wise add never carries into its
// neighbour in a vector add).
void addToBytes(uint8_t* p, size_t n, uint8_t delta)
{
    typedef uint8_t Block __attribute__((vector_size(16)));
    Block d;
    for (int i = 0; i < 16; ++i)
        d[i] = delta;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Block b;
        std::memcpy(&b, p + i, 16);
        b += d;
        std::memcpy(p + i, &b, 16);
    }
    for (; i < n; ++i)
        p[i] = static_cast<uint8_t>(p[i] + delta);
}

void shiftAllButMiddle(std::string& bytes, uint8_t key, bool add)
{
    size_t middle = bytes.size() / 2;
    // 256 - key subtracts key modulo 256; for key 0 the cast turns 256 into 0, so no byte changes.
    uint8_t delta = add ? key : static_cast<uint8_t>(256 - key);
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    addToBytes(p, middle, delta);
    // middle + 1 skips the key byte. For a 5-byte text, middle is 2 and bytes 0, 1, 3 and 4 shift;
    // for a 1-byte text both lengths are 0.
    addToBytes(p + middle + 1, bytes.size() - middle - 1, delta);
}
} // namespace

void EncodeTscInPlace(std::string& text)
{
    if (text.empty())
        return;
    shiftAllButMiddle(text, static_cast<uint8_t>(text[text.size() / 2]), true);
}

void DecodeTscInPlace(std::string& stored)
{
    if (stored.empty())
        return;
    shiftAllButMiddle(stored, static_cast<uint8_t>(stored[stored.size() / 2]), false);
}

std::string EncodeTsc(std::string_view text)
{
    std::string out(text);
    EncodeTscInPlace(out);
    return out;
}

std::string DecodeTsc(std::string_view stored)
{
    std::string out(stored);
    DecodeTscInPlace(out);
    return out;
}

bool LoadTscFile(const std::string& path, std::string& text)
{
    auto bytes = tolva::fs::readTextFile(path, tolva::fs::FileKind::Script);
    if (!bytes)
        return false;
    DecodeTscInPlace(*bytes);
    text = std::move(*bytes);
    return true;
}

bool SaveTscFile(const std::string& path, std::string_view text, bool clearReadOnly)
{
    return tolva::fs::replaceFileAtomically(path, EncodeTsc(text), clearReadOnly);
}

} // namespace tolva::model
