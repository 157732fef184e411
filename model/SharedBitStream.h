#pragma once
// The serialisation primitive of every packed file format: a byte buffer written and read
// bit by bit, least significant bit first, with no padding between fields.
//
// Reads never leave the buffer: bits past the stream's content read as zero and set the
// sticky overrun() flag, so a loader can tell a truncated file from a whole one.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace tolva::model {

uint32_t NextPowerOfTwo(uint32_t v);
uint32_t HighestPowerOfTwo(uint32_t v);
int FloorLog2(uint32_t v, bool isPowerOfTwo);
// Bits needed for a value of [min, max]: FloorLog2(NextPowerOfTwo(max - min + 1)) in
// unsigned 32-bit arithmetic, so 0 when min == max and also when the span wraps past 2^31.
inline int RangeBitWidth(int32_t min, int32_t max)
{
    uint32_t v = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
    if (v == 0 || v >= 0x80000000u)
        return 0;
    return 32 - __builtin_clz(v);
}

// An allocator whose value-less construction leaves bytes uninitialised, so that a buffer
// about to be filled from a file or from memory is not zeroed first. Every grown region
// that is not filled at once is zeroed explicitly by the stream.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class SharedBitStream {
public:
    SharedBitStream() = default;

    // The one unaligned bit copy behind every read of whole bytes: byte k of destination
    // takes bits bit + 8k .. bit + 8k + 7 of the srcSize bytes at source, least significant
    // first; bits at or past srcSize bytes read as zero. Eight bytes a step with 64-bit
    // shifts; nothing outside the srcSize bytes is loaded.
    static void CopyBytesAtBit(uint8_t* destination, const uint8_t* source, size_t srcSize, uint64_t bit, size_t n)
    {
        uint8_t* __restrict dst = destination;
        const uint64_t first = bit >> 3;
        const size_t available = first < srcSize ? srcSize - static_cast<size_t>(first) : 0;
        const uint8_t* __restrict src = source + (available ? first : 0);
        const unsigned shift = static_cast<unsigned>(bit & 7);
        size_t k = 0;
        if (shift == 0) {
            k = std::min(n, available);
            if (k)
                std::memcpy(dst, src, k);
        } else {
            // Eight bytes from one eight-byte load and the byte after it.
            // The step count is fixed before the loop, so that it runs as one simple loop.
            const size_t steps = std::min(n / 8, available >= 9 ? (available - 1) / 8 : 0);
            for (size_t w = 0; w < steps; ++w) {
                uint64_t lo;
                std::memcpy(&lo, src + w * 8, 8);
                const uint64_t hi = src[w * 8 + 8];
                const uint64_t v = (lo >> shift) | (hi << (64 - shift));
                std::memcpy(dst + w * 8, &v, 8);
            }
            k = steps * 8;
            if (k < n && n - k < 8 && k + 8 <= available) {
                // The last few bytes (at most seven) from one more load.
                uint64_t lo;
                std::memcpy(&lo, src + k, 8);
                const uint64_t v = lo >> shift;
                std::memcpy(dst + k, &v, n - k);
                k = n;
            }
            for (; k < n && k + 1 < available; ++k)
                dst[k] = static_cast<uint8_t>((src[k] | (src[k + 1] << 8)) >> shift);
            if (k < n && k < available) {
                // The last source byte: nothing follows it.
                dst[k] = static_cast<uint8_t>(src[k] >> shift);
                ++k;
            }
        }
        if (k < n)
            std::memset(dst + k, 0, n - k);
    }

    // The counterpart for writing: bits bit .. bit + count - 1 of destination take the
    // first count bits of source, least significant first; every other bit of destination
    // keeps its value. Only the bytes holding those bits are written and only the
    // (count + 7) / 8 bytes at source are read. Eight bytes a step with 64-bit shifts.
    static void PutBitsAtBit(uint8_t* destination, uint64_t bit, const uint8_t* source, uint64_t count)
    {
        if (count == 0)
            return;
        uint8_t* __restrict dst = destination + (bit >> 3);
        const uint8_t* __restrict src = source;
        const unsigned shift = static_cast<unsigned>(bit & 7);
        const uint64_t end = shift + count;   // from the first byte written
        const size_t last = static_cast<size_t>((end - 1) >> 3);
        const size_t srcBytes = static_cast<size_t>((count + 7) >> 3);
        const unsigned endBits = static_cast<unsigned>(end & 7);   // bits of the last byte taken; 0: all
        // The bits around the field, from the bytes as they were.
        const uint8_t below = static_cast<uint8_t>(dst[0] & ((1u << shift) - 1));
        const uint8_t above = endBits ? static_cast<uint8_t>(dst[last] & ~((1u << endBits) - 1)) : 0;
        if (shift == 0) {
            std::memcpy(dst, src, srcBytes);
        } else {
            // Eight bytes from one eight-byte load and the byte before it.
            const size_t steps = srcBytes / 8;
            for (size_t w = 0; w < steps; ++w) {
                uint64_t v;
                std::memcpy(&v, src + w * 8, 8);
                v <<= shift;
                if (w)
                    v |= static_cast<uint64_t>(src[w * 8 - 1]) >> (8 - shift);
                std::memcpy(dst + w * 8, &v, 8);
            }
            for (size_t k = steps * 8; k <= last; ++k) {
                const unsigned here = k < srcBytes ? static_cast<unsigned>(src[k]) << shift : 0u;
                const unsigned before = k ? static_cast<unsigned>(src[k - 1]) >> (8 - shift) : 0u;
                dst[k] = static_cast<uint8_t>(here | before);
            }
        }
        dst[0] = static_cast<uint8_t>(dst[0] | below);
        if (endBits)
            dst[last] = static_cast<uint8_t>((dst[last] & ((1u << endBits) - 1)) | above);
    }

    // Writing: each write starts at the cursor and advances it.
    void WriteBits(const void* source, uint64_t count);
    bool WriteBool(bool value);
    void WriteInt(uint32_t value, int n)
    {
        if (n > 0 && n <= 32 && canWriteFast())
            writeFast(value, n);
        else
            writeIntSlow(value, n);
    }
    void WriteInt64(uint64_t value, int n);
    void WriteRangedInt(int32_t value, int32_t min, int32_t max)
    {
        if (value < min)
            value = min;
        if (value > max)
            value = max;
        if (min == max)
            return;
        int width = RangeBitWidth(min, max);
        if (width > 0)
            WriteInt(static_cast<uint32_t>(value) - static_cast<uint32_t>(min), width);
    }
    void WriteRangedInt64(int64_t value, int64_t min, int64_t max);
    // Stores at most m - 1 characters, the length as a ranged [0, m].
    void WriteString(const char* text, int m);
    void WriteString(const std::string& text, int m) { WriteStringBytes(text.data(), text.size(), m); }
    void WriteWideString(const char16_t* text, int m);
    void WriteBisection(int32_t value, int32_t min, int32_t max);
    void WriteValueBits(const void* value, int n);

    // Reading.
    void ReadBits(void* destination, uint64_t count);
    // n whole bytes into the destination (ReadBits of n * 8 bits).
    void ReadBytes(void* destination, size_t n)
    {
        const uint64_t count = static_cast<uint64_t>(n) * 8;
        if (m_cursor + count <= m_fastReadLimit) {
            CopyBytesAtBit(static_cast<uint8_t*>(destination), m_fastData, static_cast<size_t>(m_bytesInUse), m_cursor, n);
            m_cursor += count;
            return;
        }
        ReadBits(destination, count);
    }
    bool ReadBool();
    uint32_t ReadInt(int n)
    {
        if (static_cast<unsigned>(n - 1) < 32u && m_cursor + static_cast<uint64_t>(n) <= m_fastReadLimit) {
            uint64_t word;
            std::memcpy(&word, m_fastData + (m_cursor >> 3), 8);
            word >>= (m_cursor & 7);
            m_cursor += static_cast<uint64_t>(n);
            return static_cast<uint32_t>(word & ((1ull << n) - 1));
        }
        return readIntSlow(n);
    }
    uint64_t ReadInt64(int n);
    void ReadValueBits(void* destination, int n);
    int32_t ReadRangedInt(int32_t min, int32_t max)
    {
        if (min == max)
            return min;
        int64_t sum = static_cast<int64_t>(ReadInt(RangeBitWidth(min, max))) + min;
        if (sum < min)
            return min;
        if (sum > max)
            return max;
        return static_cast<int32_t>(sum);
    }
    int64_t ReadRangedInt64(int64_t min, int64_t max);
    // The buffer holds m + 1 bytes; a null buffer skips the characters. Returns the length.
    int ReadString(char* buffer, int m);
    // The bounded form every loader uses: consumes the whole stored string (keeping later
    // fields aligned) but stores at most bufferSize - 1 bytes and a NUL.
    int ReadString(char* buffer, size_t bufferSize, int m);
    std::string ReadStdString(int m);
    // A new buffer of L + 1 bytes; null for an empty string.
    std::unique_ptr<char[]> ReadStringAlloc(int m);
    int ReadWideString(char16_t* buffer, int m);
    std::unique_ptr<char16_t[]> ReadWideStringAlloc(int m);
    int32_t ReadBisection(int32_t min, int32_t max);

    // Position, memory and whole files.
    void SetCursor(uint64_t position) { m_cursor = position; }
    uint64_t GetCursor() const { return m_cursor; }
    void Clear();
    bool EnsureRoom(uint64_t n);
    bool Resize(uint64_t n);
    void LoadFromMemory(const void* bytes, uint64_t n);
    bool LoadFromFile(const std::string& path, bool withLength);
    // Replaces the file atomically; true only when it was written.
    bool SaveToFile(const std::string& path, bool withLength, bool clearReadOnly = false);
    bool LoadFromStream(std::FILE* file, bool withLength);
    bool SaveToStream(std::FILE* file, bool withLength) const;

    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    std::span<const uint8_t> GetBytes() const { return {m_data.data(), static_cast<size_t>(m_bytesInUse)}; }
    uint64_t GetBytesInUse() const { return m_bytesInUse; }
    uint64_t GetHighWater() const { return m_highWater; }
    uint64_t GetAllocated() const { return m_data.size(); }

    // Set once any read went past the stream's content; cleared by Clear and the loads.
    bool overrun() const { return m_overrun; }
    // Bits left between the cursor and the end of the content.
    uint64_t bitsRemaining() const
    {
        uint64_t end = m_bytesInUse * 8;
        return m_cursor < end ? end - m_cursor : 0;
    }

private:
    void WriteStringBytes(const char* text, size_t length, int m);
    // Makes the buffer hold byte index lastByte plus the spare zero byte after it.
    bool ensureByte(uint64_t lastByte);
    void writeChunk(uint64_t value, int n);   // n <= 57
    void writeIntSlow(uint32_t value, int n);
    uint32_t readIntSlow(int n);
    // Appending inside the buffer, where the chunk write needs no growth.
    bool canWriteFast() const { return m_cursor == m_highWater && (m_cursor >> 3) + 9 <= m_data.size(); }
    void writeFast(uint32_t value, int n)
    {
        uint64_t first = m_cursor >> 3;
        int shift = static_cast<int>(m_cursor & 7);
        int end = shift + n;                 // at most 39
        int bytesTouched = (end + 7) / 8;    // at most 5
        // Appending: the first byte keeps its bits below the cursor, and the last byte
        // written holds nothing above the last bit written; later bytes are untouched.
        uint64_t region = ((1ull << (bytesTouched * 8)) - 1) & ~((1ull << shift) - 1);
        uint64_t bits = static_cast<uint64_t>(n == 32 ? value : (value & ((1u << n) - 1))) << shift;
        uint64_t word;
        std::memcpy(&word, &m_data[first], 8);
        word = (word & ~region) | bits;
        std::memcpy(&m_data[first], &word, 8);
        m_cursor += static_cast<uint64_t>(n);
        m_highWater = m_cursor;
        m_fastReadLimit = 0;
        uint64_t used = (m_cursor + 7) >> 3;
        if (used > m_bytesInUse)
            m_bytesInUse = used;
    }
    uint64_t readChunk(int n);                // n <= 57, after the high-water cut
    uint64_t cutToHighWater(uint64_t count) const;
    void afterWrite();

    // Reads of a loaded stream that end at or before this bit need no further checks: they
    // are inside the content and an 8-byte load at their byte stays inside the buffer.
    // 0 for a written stream, whose reads stop at the high-water mark.
    void updateReadLimit()
    {
        m_fastData = m_data.data();
        uint64_t loadable = m_data.size() >= 8 ? (m_data.size() - 8) * 8 : 0;
        m_fastReadLimit = m_highWater == 0 ? std::min(m_bytesInUse * 8, loadable) : 0;
    }

    // Loads the buffer with n bytes from fill(destination), which returns how many it
    // stored; the bytes it left and the spare byte are zeroed. False when n is refused.
    template <typename Fill>
    bool loadBytes(uint64_t n, Fill fill);

    std::vector<uint8_t, DefaultInitAllocator<uint8_t>> m_data;   // bytes beyond the content are always zero
    const uint8_t* m_fastData = nullptr;
    uint64_t m_fastReadLimit = 0;
    uint64_t m_bytesInUse = 0;
    uint64_t m_highWater = 0;
    uint64_t m_cursor = 0;
    bool m_overrun = false;
};

} // namespace tolva::model
