#pragma once
// The serialisation primitive of every packed file format: a byte buffer written and read
// bit by bit, least significant bit first, with no padding between fields.
//
// Reads never leave the buffer: bits past the stream's content read as zero and set the
// sticky overrun() flag, so a loader can tell a truncated file from a whole one.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

uint32_t NextPowerOfTwo(uint32_t v);
uint32_t HighestPowerOfTwo(uint32_t v);
int FloorLog2(uint32_t v, bool isPowerOfTwo);
// Bits needed for a value of [min, max]; 0 when min == max.
int RangeBitWidth(int32_t min, int32_t max);

class SharedBitStream {
public:
    SharedBitStream() = default;

    // Writing: each write starts at the cursor and advances it.
    void WriteBits(const void* source, uint64_t count);
    bool WriteBool(bool value);
    void WriteInt(uint32_t value, int n);
    void WriteInt64(uint64_t value, int n);
    void WriteRangedInt(int32_t value, int32_t min, int32_t max);
    void WriteRangedInt64(int64_t value, int64_t min, int64_t max);
    // Stores at most m - 1 characters, the length as a ranged [0, m].
    void WriteString(const char* text, int m);
    void WriteString(const std::string& text, int m) { WriteStringBytes(text.data(), text.size(), m); }
    void WriteWideString(const char16_t* text, int m);
    void WriteBisection(int32_t value, int32_t min, int32_t max);
    void WriteValueBits(const void* value, int n);

    // Reading.
    void ReadBits(void* destination, uint64_t count);
    bool ReadBool();
    uint32_t ReadInt(int n);
    uint64_t ReadInt64(int n);
    void ReadValueBits(void* destination, int n);
    int32_t ReadRangedInt(int32_t min, int32_t max);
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
    uint64_t readChunk(int n);                // n <= 57, after the high-water cut
    uint64_t cutToHighWater(uint64_t count) const;
    void afterWrite();

    std::vector<uint8_t> m_data;   // bytes beyond the content are always zero
    uint64_t m_bytesInUse = 0;
    uint64_t m_highWater = 0;
    uint64_t m_cursor = 0;
    bool m_overrun = false;
};
