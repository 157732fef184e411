/*
 * Hashes a byte buffer to 32 bits. The length is the seed, and each 4-byte block is mixed in as
 * two little-endian 16-bit halves. The 1 to 3 leftover bytes get their own mixing, and six final
 * shift steps spread the bits. Null data, zero length and lengths above 0x7FFFFFFF all give 0.
 */
#include "model/SuperFastHash.h"

#include "platform/ByteOrder.h"

namespace tolva::model {

uint32_t SuperFastHash(const void* data, size_t length)
{
    if (!data || length == 0 || length > 0x7FFFFFFF)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    using tolva::bytes::getLe16;
    // Tail bytes count as signed chars; done in unsigned arithmetic to stay defined.
    auto signedByte = [](uint8_t b) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b))); };
    uint32_t hash = static_cast<uint32_t>(length);
    // Example: length 7 gives one 4-byte block and rem 3, which case 3 handles.
    size_t blocks = length >> 2;
    size_t rem = length & 3;
    for (; blocks > 0; --blocks) {
        hash += getLe16(p);
        uint32_t tmp = (getLe16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        p += 4;
        hash += hash >> 11;
    }
    switch (rem) {
    case 3:
        hash += getLe16(p);
        hash ^= hash << 16;
        hash ^= signedByte(p[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += getLe16(p);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += signedByte(p[0]);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}

} // namespace tolva::model
