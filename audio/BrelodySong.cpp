/*
 * Parses a .brl image into a BrelodySongFile through a bounds-checked little-endian cursor.
 * ReadBrelodySong matches the magic to set the version, readHeader fills the fixed header and 16
 * track headers, and readNotes reads each track's column block. Everything goes into a local song
 * that replaces the caller's only when every read succeeds.
 */
#include "audio/BrelodySong.h"

#include <algorithm>
#include <cstring>

namespace tolva::audio {

namespace {
// A forward-only cursor: each read takes its bytes only when enough remain, so a failed read
// leaves the cursor where it was.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    size_t remaining() const { return m_bytes.size() - m_at; }
    bool take(size_t n, const uint8_t*& out)
    {
        if (n > remaining())
            return false;
        out = m_bytes.data() + m_at;
        m_at += n;
        return true;
    }
    bool u8(uint8_t& v)
    {
        const uint8_t* p;
        if (!take(1, p))
            return false;
        v = p[0];
        return true;
    }
    bool u16(uint16_t& v)
    {
        const uint8_t* p;
        if (!take(2, p))
            return false;
        // Little-endian: the bytes 0x34, 0x12 give 0x1234.
        v = static_cast<uint16_t>(p[0] | p[1] << 8);
        return true;
    }
    bool i32(int32_t& v)
    {
        const uint8_t* p;
        if (!take(4, p))
            return false;
        v = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                 uint32_t(p[3]) << 24);
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

bool readHeader(Reader& r, BrelodySongFile& song)
{
    // After the magic come 2 bytes of tickMs, 2 layout bytes and two 4-byte ticks (12 bytes), then
    // 16 track headers of 6 bytes, 108 bytes in all.
    if (!r.u16(song.tickMs) || !r.u8(song.layout[0]) || !r.u8(song.layout[1]) ||
        !r.i32(song.repeatTick) || !r.i32(song.endTick))
        return false;
    for (BrelodyTrackHeader& t : song.tracks) {
        if (!r.u16(t.frequencyOffset) || !r.u8(t.wave_no) || !r.u8(t.waveRepeat) || !r.u16(t.noteCount))
            return false;
        // The caller sets version before this runs; a version 1 file's repeat byte is read and
        // then discarded.
        if (song.version == 1)
            t.waveRepeat = 0;
    }
    return true;
}

// One track's columns: n ticks of 4 bytes, then n keys, lengths, volumes and pans.
bool readNotes(Reader& r, size_t n, std::vector<BrelodyFileNote>& notes)
{
    const uint8_t* p;
    // n comes from a 16-bit count, so n * 8 cannot overflow, and the size check comes before
    // resize, so a count larger than the file allocates nothing. Three notes take 24 bytes: ticks
    // at 0..11, keys at 12..14, lengths at 15..17, volumes at 18..20, pans at 21..23.
    if (n * 8 > r.remaining() || !r.take(n * 8, p))
        return false;
    notes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* t = p + 4 * i;
        notes[i].tick = static_cast<int32_t>(uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 |
                                             uint32_t(t[3]) << 24);
    }
    const uint8_t* columns = p + 4 * n;
    for (size_t i = 0; i < n; ++i) {
        notes[i].key = columns[i];
        notes[i].length = columns[n + i];
        notes[i].volume = columns[2 * n + i];
        notes[i].pan = columns[3 * n + i];
    }
    return true;
}
} // namespace

BrelodyReadResult ReadBrelodySong(std::span<const uint8_t> bytes, BrelodySongFile& song,
                                  std::array<char, 6>& magic)
{
    // In a file shorter than six bytes, the bytes past its end stay zero.
    magic.fill(0);
    // An empty file has no bytes to copy (and may have no buffer at all).
    if (bytes.size() < magic.size()) {
        std::copy(bytes.begin(), bytes.end(), magic.begin());
        return BrelodyReadResult::BadVersion;
    }
    std::memcpy(magic.data(), bytes.data(), magic.size());
    BrelodySongFile read;
    if (std::memcmp(magic.data(), "Brl-01", 6) == 0)
        read.version = 1;
    else if (std::memcmp(magic.data(), "Brl-02", 6) == 0)
        read.version = 2;
    else
        return BrelodyReadResult::BadVersion;
    // The header starts right after the six magic bytes.
    Reader r(bytes.subspan(magic.size()));
    if (!readHeader(r, read))
        return BrelodyReadResult::Truncated;
    for (int t = 0; t < kBrelodyTrackCount; ++t)
        if (!readNotes(r, read.tracks[size_t(t)].noteCount, read.notes[size_t(t)]))
            return BrelodyReadResult::Truncated;
    // song is replaced only here, so BadVersion and Truncated leave it untouched.
    song = std::move(read);
    return BrelodyReadResult::Ok;
}

} // namespace tolva::audio
