#pragma once
// The sequenced song file (.brl), little-endian: a 6-byte magic ("Brl-01" or "Brl-02"), the
// milliseconds per tick, two layout bytes, the repeat and end ticks, 16 track headers of
// 6 bytes, then the notes of every track that has any, column by column (ticks, keys,
// lengths, volumes, pans).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tolva::audio {

constexpr int kBrelodyTrackCount = 16;
constexpr int kBrelodyMelodyTrackCount = 8;   // tracks 8..15 are drums
constexpr uint8_t kBrelodyNoChange = 255;     // a key, volume or pan of 255 changes nothing

struct BrelodyTrackHeader {
    uint16_t frequencyOffset = 1000;   // 1000 is neutral
    uint8_t wave_no = 0;               // 0..99
    uint8_t waveRepeat = 0;            // version 1 files: read, taken as 0
    uint16_t noteCount = 0;
};

struct BrelodyFileNote {
    int32_t tick = 0;
    uint8_t key = kBrelodyNoChange;
    uint8_t length = 0;
    uint8_t volume = kBrelodyNoChange;
    uint8_t pan = kBrelodyNoChange;
};

struct BrelodySongFile {
    int version = 0;                   // 1 or 2
    uint16_t tickMs = 0;
    std::array<uint8_t, 2> layout{};   // kept; they mean nothing to the player
    int32_t repeatTick = 0;
    int32_t endTick = 0;
    std::array<BrelodyTrackHeader, kBrelodyTrackCount> tracks{};
    std::array<std::vector<BrelodyFileNote>, kBrelodyTrackCount> notes;   // noteCount each
};

enum class BrelodyReadResult { Ok, BadVersion, Truncated };

// Reads a whole song file. Every note count is checked against the bytes that remain
// before anything is allocated; on any result but Ok, song is left as it was. The first
// six bytes are always given back in magic (zeros past the end of a shorter file).
BrelodyReadResult ReadBrelodySong(std::span<const uint8_t> bytes, BrelodySongFile& song,
                                  std::array<char, 6>& magic);

} // namespace tolva::audio
