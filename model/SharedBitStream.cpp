/*
 * Implements a byte buffer read and written bit by bit, least significant bit first, at a single
 * cursor. Writes go through writeChunk (at most 57 bits, one 8-byte load, merge and store) or
 * PutBitsAtBit for raw bit runs, then afterWrite moves the high-water mark and the byte count.
 * Reads go through readChunk or CopyBytesAtBit. For a written stream they stop at the high-water
 * mark; for a loaded stream, whose mark stays 0, they stop at the byte count and set the overrun
 * flag past it. Loads rebuild the buffer through loadBytes. Every change to the buffer's size must
 * be followed by updateReadLimit, because the inline fast paths use the cached data pointer and
 * limit.
 */
#include "model/SharedBitStream.h"

#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace tolva::model {

namespace {
// Far beyond any file of the editor; keeps a hostile length from exhausting memory.
constexpr uint64_t kMaxStreamBytes = 2ull * 1024 * 1024 * 1024;

// A shift of 1ull by 64 is undefined, so n >= 64 is answered directly; lowMask(3) is 0b111.
constexpr uint64_t lowMask(int n) { return n >= 64 ? ~0ull : ((1ull << n) - 1); }
} // namespace

// Smears the top set bit of v - 1 into every lower bit and adds one: 5 becomes 4, then 7, then 8,
// while 8 becomes 7 and then stays 8. Inputs 0 and those above 2^31 wrap to 0.
uint32_t NextPowerOfTwo(uint32_t v)
{
    v -= 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// Smears the top set bit downward and subtracts the lower half, so only the top bit remains: 5
// becomes 7, and 7 - 3 = 4.
uint32_t HighestPowerOfTwo(uint32_t v)
{
    if (v == 0)
        return 0;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v - (v >> 1);
}

// De Bruijn lookup: multiplying a power of two by the constant puts a distinct value in the top
// five bits, and the table maps it to the bit index. A non-power is first reduced to its top bit;
// v = 0 stays 0, indexes entry 0 and returns 0.
int FloorLog2(uint32_t v, bool isPowerOfTwo)
{
    static const int kPosition[32] = {0,  1,  28, 2,  29, 14, 24, 3, 30, 22, 20, 15, 25, 17, 4,  8,
                                      31, 27, 13, 23, 21, 19, 16, 7, 26, 12, 18, 6,  11, 5,  10, 9};
    if (!isPowerOfTwo)
        v = HighestPowerOfTwo(v);
    return kPosition[static_cast<uint32_t>(v * 0x077CB531u) >> 27];
}


// --- growth ----------------------------------------------------------------------------

bool SharedBitStream::ensureByte(uint64_t lastByte)
{
    // The buffer must reach index lastByte + 1 so that a zero byte always follows the last one
    // used.
    uint64_t needed = lastByte + 2;   // the byte itself and the spare zero byte after it
    if (needed <= m_data.size())
        return true;
    if (needed > kMaxStreamBytes)
        return false;
    // Geometric growth: an appended stream reallocates O(log n) times.
    uint64_t size = std::max<uint64_t>({needed, m_data.size() * 2, 64});
    size = std::min(size, kMaxStreamBytes);
    try {
        // Passing 0 explicitly zeroes the grown bytes; the allocator only skips zeroing for
        // value-less construction.
        m_data.resize(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The resize may move the data, so the cached fast-read pointer and limit must be refreshed.
    updateReadLimit();
    return true;
}

// A request for 0 bytes is treated as 1. The result reports whether n bytes beyond the content
// fit, with the spare byte after them.
bool SharedBitStream::EnsureRoom(uint64_t n)
{
    if (n == 0)
        n = 1;
    if (!ensureByte(m_bytesInUse + n - 1))
        return false;
    return m_bytesInUse + n < m_data.size();
}

bool SharedBitStream::Resize(uint64_t n)
{
    // The buffer becomes exactly n + 1 bytes and may shrink, so content past n is dropped.
    if (n + 1 > kMaxStreamBytes)
        return false;
    try {
        // Grown bytes are left uninitialised: the fill below zeroes them with the rest.
        m_data.resize(static_cast<size_t>(n + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Bytes that stay beyond the content must read as zero.
    m_bytesInUse = std::min(m_bytesInUse, n);
    std::fill(m_data.begin() + static_cast<ptrdiff_t>(m_bytesInUse), m_data.end(), 0);
    updateReadLimit();
    return true;
}

void SharedBitStream::Clear()
{
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    decltype(m_data)().swap(m_data);
    m_bytesInUse = m_highWater = m_cursor = 0;
    m_overrun = false;
    updateReadLimit();
}

void SharedBitStream::afterWrite()
{
    // The byte count rounds the cursor up, so a cursor at bit 13 counts 2 bytes.
    m_highWater = std::max(m_highWater, m_cursor);
    m_bytesInUse = std::max(m_bytesInUse, (m_cursor + 7) / 8);
    updateReadLimit();
}

// --- writing ---------------------------------------------------------------------------

void SharedBitStream::writeChunk(uint64_t value, int n)
{
    // The 8-byte load and store at the cursor's byte need bytes first to first + 7, which
    // ensureByte also follows with the spare byte. If growth fails, the chunk is dropped and the
    // cursor does not move.
    uint64_t first = m_cursor >> 3;
    int shift = static_cast<int>(m_cursor & 7);
    if (!ensureByte(first + 7))
        return;
    uint64_t word;
    std::memcpy(&word, &m_data[first], 8);
    // With n at most 57 and shift at most 7, the field fits inside the one 64-bit word.
    uint64_t mask = lowMask(n) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
    if (m_cursor == m_highWater) {
        // Appending: the last byte written holds nothing above the last bit written.
        int end = shift + n;
        // Example: shift 3 and n 4 end at bit 7, so bit 7 of that byte is cleared.
        if (end & 7)
            word &= ~(lowMask(8 - (end & 7)) << end);
    }
    std::memcpy(&m_data[first], &word, 8);
    m_cursor += static_cast<uint64_t>(n);
    afterWrite();
}

void SharedBitStream::WriteBits(const void* source, uint64_t count)
{
    if (count == 0)
        return;
    const uint64_t end = m_cursor + count;
    if (!ensureByte((end - 1) >> 3))
        return;   // growth failed: nothing is written
    // Appending leaves nothing above the last bit in its byte: a write of up to 56 bits
    // appends when it starts at the high-water mark, a longer one when its last 56-bit
    // piece starts at or past it (the pieces before it move the mark along).
    const uint64_t lastPiece = m_cursor + (count - 1) / 56 * 56;
    const bool appending = count <= 56 ? m_cursor == m_highWater : lastPiece >= m_highWater;
    PutBitsAtBit(m_data.data(), m_cursor, static_cast<const uint8_t*>(source), count);
    // Clears the bits above end in its byte, keeping the zero tail past the content.
    if (appending && (end & 7))
        m_data[static_cast<size_t>(end >> 3)] &= static_cast<uint8_t>(lowMask(static_cast<int>(end & 7)));
    m_cursor = end;
    afterWrite();
}

bool SharedBitStream::WriteBool(bool value)
{
    // Returning the value lets a caller write a flag and branch on it in one expression.
    writeChunk(value ? 1 : 0, 1);
    return value;
}

void SharedBitStream::writeIntSlow(uint32_t value, int n)
{
    if (n <= 0)
        return;
    // Widths over 32 are cut to 32; WriteInt only falls back here when the fast append path does
    // not apply.
    writeChunk(value, std::min(n, 32));
}

void SharedBitStream::WriteInt64(uint64_t value, int n)
{
    if (n <= 0)
        return;
    n = std::min(n, 64);
    if (n <= 32) {
        writeChunk(value, n);
        return;
    }
    // The low 32 bits go first and the rest follow, the order ReadInt64 reassembles.
    writeChunk(value & 0xFFFFFFFFu, 32);
    writeChunk(value >> 32, n - 32);
}


void SharedBitStream::WriteRangedInt64(int64_t value, int64_t min, int64_t max)
{
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    if (min == max)
        return;
    // The value is stored as its offset from min. Example: for [-3, 4] the span is 7, the width is
    // 3, and 2 is stored as 5.
    int width = RangeBitWidth(static_cast<int32_t>(min), static_cast<int32_t>(max));
    if (width > 0)
        writeChunk(static_cast<uint64_t>(value) - static_cast<uint64_t>(min), width);
}

void SharedBitStream::WriteStringBytes(const char* text, size_t length, int m)
{
    if (m <= 0)
        return;
    // Keeps at most m - 1 bytes. The length field is ranged [0, m]: for m = 16, RangeBitWidth
    // gives 5 bits.
    int32_t len = static_cast<int32_t>(std::min<size_t>(length, static_cast<size_t>(m - 1)));
    WriteRangedInt(len, 0, m);
    WriteBits(text, static_cast<uint64_t>(len) * 8);
}

void SharedBitStream::WriteString(const char* text, int m)
{
    WriteStringBytes(text ? text : "", text ? std::strlen(text) : 0, m);
}

void SharedBitStream::WriteWideString(const char16_t* text, int m)
{
    if (m <= 0)
        return;
    size_t length = 0;
    while (text && text[length])
        ++length;
    // Up to m code units are kept, each written as 16 bits after the length.
    int32_t len = static_cast<int32_t>(std::min<size_t>(length, static_cast<size_t>(m)));
    WriteRangedInt(len, 0, m);
    for (int32_t i = 0; i < len; ++i)
        writeChunk(static_cast<uint16_t>(text[i]), 16);
}

void SharedBitStream::WriteBisection(int32_t value, int32_t min, int32_t max)
{
    // The bounds are widened to powers of two. Each step writes one bit saying which half holds
    // the value and stops once the midpoint equals it; the cap of 1023 steps bounds the loop.
    int64_t lo = static_cast<int32_t>(HighestPowerOfTwo(static_cast<uint32_t>(min)));
    int64_t hi = static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(max)));
    for (int step = 0; step < 1023; ++step) {
        int64_t mid = (lo + hi) / 2;
        if (value < mid) {
            WriteBool(false);
            hi = mid - 1;
        } else if (value > mid) {
            WriteBool(true);
            lo = mid + 1;
        } else {
            break;
        }
    }
}

void SharedBitStream::WriteValueBits(const void* value, int n)
{
    if (n == 1) {
        // A one-bit value is the low bit of the first byte; any other bits of that byte are
        // ignored.
        WriteBool((*static_cast<const uint8_t*>(value) & 1) != 0);
        return;
    }
    WriteBits(value, static_cast<uint64_t>(std::max(n, 0)));
}

// --- reading ---------------------------------------------------------------------------

uint64_t SharedBitStream::cutToHighWater(uint64_t count) const
{
    // Only a written stream, whose mark is nonzero, is cut. Example: mark 20, cursor 16 and count
    // 8 give 4 bits; a cursor at or past the mark gives 0.
    if (m_highWater != 0 && m_cursor + count >= m_highWater)
        return m_cursor < m_highWater ? m_highWater - m_cursor : 0;
    return count;
}

uint64_t SharedBitStream::readChunk(int n)
{
    if (n <= 0)
        return 0;
    // The overrun flag is sticky, and the cursor still advances by n, so later fields stay at
    // their offsets.
    if (m_cursor + static_cast<uint64_t>(n) > m_bytesInUse * 8)
        m_overrun = true;
    uint64_t first = m_cursor >> 3;
    int shift = static_cast<int>(m_cursor & 7);
    uint64_t word = 0;
    if (first + 8 <= m_data.size()) {
        std::memcpy(&word, &m_data[first], 8);
    } else {
        // Near the end of the buffer the bytes are gathered one by one so that no load leaves it;
        // missing bytes read as zero.
        for (uint64_t i = 0; i < 8 && first + i < m_data.size(); ++i)
            word |= static_cast<uint64_t>(m_data[first + i]) << (8 * i);
    }
    m_cursor += static_cast<uint64_t>(n);
    return (word >> shift) & lowMask(n);
}

void SharedBitStream::ReadBits(void* destination, uint64_t count)
{
    count = cutToHighWater(count);
    if (count == 0)
        return;
    uint8_t* dst = static_cast<uint8_t*>(destination);
    // A null destination skips the bits but still reports an overrun.
    if (!dst) {
        if (m_cursor + count > m_bytesInUse * 8)
            m_overrun = true;
        m_cursor += count;
        return;
    }
    // Whole bytes are produced; the bits of the last one past count are whatever follows.
    uint64_t end = m_cursor + count;
    if (end > m_bytesInUse * 8)
        m_overrun = true;
    // The source size is the content's byte count, so bytes beyond it read as zero even when the
    // buffer holds more.
    CopyBytesAtBit(dst, m_data.data(), static_cast<size_t>(m_bytesInUse), m_cursor, static_cast<size_t>((count + 7) / 8));
    m_cursor = end;
}

bool SharedBitStream::ReadBool()
{
    // At the mark this returns false without moving the cursor.
    if (cutToHighWater(1) == 0)
        return false;
    return readChunk(1) != 0;
}

uint32_t SharedBitStream::readIntSlow(int n)
{
    if (n <= 0)
        return 0;
    n = std::min(n, 32);
    return static_cast<uint32_t>(readChunk(static_cast<int>(cutToHighWater(static_cast<uint64_t>(n)))));
}

uint64_t SharedBitStream::ReadInt64(int n)
{
    if (n <= 0)
        return 0;
    // The width is cut to the high-water mark first. The low 32 bits are read first, matching
    // WriteInt64.
    n = static_cast<int>(cutToHighWater(static_cast<uint64_t>(std::min(n, 64))));
    if (n <= 32)
        return readChunk(n);
    uint64_t low = readChunk(32);
    return low | (readChunk(n - 32) << 32);
}

void SharedBitStream::ReadValueBits(void* destination, int n)
{
    if (n == 1) {
        *static_cast<uint8_t*>(destination) = ReadBool() ? 1 : 0;
        return;
    }
    if (n <= 0)
        return;
    if (n <= 32) {
        uint32_t v = ReadInt(n);
        // Copies (n + 7) / 8 bytes of v; for n = 12 that is 2 bytes.
        std::memcpy(destination, &v, static_cast<size_t>((n + 7) / 8));
        return;
    }
    ReadBits(destination, static_cast<uint64_t>(n));
}


int64_t SharedBitStream::ReadRangedInt64(int64_t min, int64_t max)
{
    if (min == max)
        return min;
    int width = RangeBitWidth(static_cast<int32_t>(min), static_cast<int32_t>(max));
    uint64_t raw = ReadInt64(width);
    int64_t sum = static_cast<int64_t>(raw + static_cast<uint64_t>(min));
    // Corrupt or overrun bits can give an offset past the span, so the sum is clamped into [min,
    // max].
    if (sum < min)
        return min;
    if (sum > max)
        return max;
    return sum;
}

int SharedBitStream::ReadString(char* buffer, size_t bufferSize, int m)
{
    if (m <= 0) {
        if (buffer && bufferSize)
            buffer[0] = '\0';
        return 0;
    }
    int len = ReadRangedInt(0, m);
    // Example: with bufferSize 8 and a stored length of 20, 7 bytes are kept, but all 20 are
    // consumed.
    size_t keep = buffer && bufferSize ? std::min<size_t>(static_cast<size_t>(len), bufferSize - 1) : 0;
    for (int i = 0; i < len; ++i) {
        uint8_t c = static_cast<uint8_t>(ReadInt(8));
        if (static_cast<size_t>(i) < keep)
            buffer[i] = static_cast<char>(c);
    }
    if (buffer && bufferSize)
        buffer[keep] = '\0';
    return len;
}

int SharedBitStream::ReadString(char* buffer, int m)
{
    // The buffer is taken to hold m + 1 bytes, enough for m characters and the NUL.
    return ReadString(buffer, buffer ? static_cast<size_t>(std::max(m, 0)) + 1 : 0, m);
}

std::string SharedBitStream::ReadStdString(int m)
{
    if (m <= 0)
        return {};
    int len = ReadRangedInt(0, m);
    std::string out;
    // The read length is clamped to [0, m], so the reservation is bounded by m.
    out.reserve(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i)
        out.push_back(static_cast<char>(ReadInt(8)));
    return out;
}

std::unique_ptr<char[]> SharedBitStream::ReadStringAlloc(int m)
{
    std::string s = ReadStdString(m);
    // An empty string, including one read after an overrun, gives null.
    if (s.empty())
        return nullptr;
    auto out = std::make_unique<char[]>(s.size() + 1);
    std::memcpy(out.get(), s.data(), s.size());
    out[s.size()] = '\0';
    return out;
}

int SharedBitStream::ReadWideString(char16_t* buffer, int m)
{
    if (m <= 0) {
        if (buffer)
            buffer[0] = 0;
        return 0;
    }
    // The buffer must hold len + 1 units, so m + 1 at most.
    int len = ReadRangedInt(0, m);
    for (int i = 0; i < len; ++i) {
        char16_t c = static_cast<char16_t>(ReadInt(16));
        if (buffer)
            buffer[i] = c;
    }
    if (buffer)
        buffer[len] = 0;
    return len;
}

std::unique_ptr<char16_t[]> SharedBitStream::ReadWideStringAlloc(int m)
{
    if (m <= 0)
        return nullptr;
    int len = ReadRangedInt(0, m);
    if (len == 0)
        return nullptr;
    auto out = std::make_unique<char16_t[]>(static_cast<size_t>(len) + 1);
    for (int i = 0; i < len; ++i)
        out[i] = static_cast<char16_t>(ReadInt(16));
    out[len] = 0;
    return out;
}

int32_t SharedBitStream::ReadBisection(int32_t min, int32_t max)
{
    int64_t lo = static_cast<int32_t>(HighestPowerOfTwo(static_cast<uint32_t>(min)));
    int64_t hi = static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(max)));
    // Each bit moves lo or hi past the midpoint. The loop ends when they meet, on an overrun, or
    // after 1023 steps, and the result is their midpoint.
    for (int step = 0; step < 1023 && lo < hi && !m_overrun; ++step) {
        int64_t mid = (lo + hi) / 2;
        if (ReadBool())
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return static_cast<int32_t>((lo + hi) / 2);
}

// --- whole files -----------------------------------------------------------------------

template <typename Fill>
bool SharedBitStream::loadBytes(uint64_t n, Fill fill)
{
    // Clear runs first, so even a refused load leaves an empty stream with a zero mark, in which
    // reads are judged against the byte count.
    Clear();
    if (n + 1 > kMaxStreamBytes)
        return false;
    try {
        // Uninitialised: the bytes are overwritten at once, and what is left is zeroed.
        m_data.resize(static_cast<size_t>(n + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // For n = 0 fill is not called. A short fill is clamped, and the rest of the buffer, spare
    // byte included, is zeroed.
    size_t got = n ? fill(m_data.data()) : 0;
    got = std::min<size_t>(got, static_cast<size_t>(n));
    std::fill(m_data.begin() + static_cast<ptrdiff_t>(got), m_data.end(), 0);
    m_bytesInUse = n;
    m_cursor = 0;
    updateReadLimit();
    return true;
}

void SharedBitStream::LoadFromMemory(const void* bytes, uint64_t n)
{
    // A refused size leaves the stream empty; the result is not reported.
    loadBytes(n, [&](uint8_t* destination) {
        std::memcpy(destination, bytes, static_cast<size_t>(n));
        return static_cast<size_t>(n);
    });
}

bool SharedBitStream::LoadFromStream(std::FILE* file, bool withLength)
{
    if (!file)
        return false;
    struct stat st;
    if (::fstat(fileno(file), &st) != 0)
        return false;
    long position = std::ftell(file);
    // The bytes available are the file size less the current position.
    uint64_t remaining = static_cast<uint64_t>(st.st_size);
    if (position > 0)
        remaining = remaining > static_cast<uint64_t>(position) ? remaining - static_cast<uint64_t>(position) : 0;
    uint64_t n = remaining;
    if (withLength) {
        uint8_t header[8];
        if (remaining < 8 || std::fread(header, 1, 8, file) != 8) {
            tolva::console::write("ERROR: SharedBitStream::LoadFromStream() - File too short for its length\r\n");
            return false;
        }
        n = 0;
        // The 8-byte header holds the length least significant byte first.
        for (int i = 7; i >= 0; --i)
            n = (n << 8) | header[i];
        // The stored length must fit in what follows the header.
        if (n > remaining - 8) {
            tolva::console::printf(
                "ERROR: SharedBitStream::LoadFromStream() - Stored length %llu exceeds the file's %llu bytes\r\n",
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(remaining - 8));
            return false;
        }
    }
    // A file that shrank under us leaves zeros, which read as an overrun.
    return loadBytes(n, [&](uint8_t* destination) {
        // A short read is zero-filled by loadBytes.
        return std::fread(destination, 1, static_cast<size_t>(n), file);
    });
}

bool SharedBitStream::LoadFromFile(const std::string& path, bool withLength)
{
    tolva::fs::File f = tolva::fs::openRegular(path, "rb");
    if (!f) {
        tolva::console::printf("ERROR: SharedBitStream::LoadFromFile() - Failed to open file \"%s\"\r\n", path.c_str());
        return false;
    }
    return LoadFromStream(f.get(), withLength);
}

bool SharedBitStream::SaveToStream(std::FILE* file, bool withLength) const
{
    if (!file)
        return false;
    if (withLength) {
        uint8_t header[8];
        for (int i = 0; i < 8; ++i)
            header[i] = static_cast<uint8_t>(m_bytesInUse >> (8 * i));
        if (std::fwrite(header, 1, 8, file) != 8)
            return false;
    }
    return m_bytesInUse == 0 || std::fwrite(m_data.data(), 1, static_cast<size_t>(m_bytesInUse), file) == m_bytesInUse;
}

bool SharedBitStream::SaveToFile(const std::string& path, bool withLength, bool clearReadOnly)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(m_bytesInUse) + 8);
    if (withLength)
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<uint8_t>(m_bytesInUse >> (8 * i)));
    // The whole image, header included, is built in memory and then handed to the file replacement
    // in one call.
    bytes.insert(bytes.end(), m_data.begin(), m_data.begin() + static_cast<ptrdiff_t>(m_bytesInUse));
    if (!tolva::fs::replaceFileAtomically(path, bytes, clearReadOnly)) {
        tolva::console::printf("ERROR: SharedBitStream::SaveToFile() - Failed to open file \"%s\"\r\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace tolva::model
