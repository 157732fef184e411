#pragma once
// The sample music of our own making: sequenced songs (.brl) written note by note, and
// short pieces encoded with libsndfile as .wav, .ogg and .mp3, so that every way the
// editor plays music has something real to play.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolva::tools {

struct SampleSongNote {
    int32_t tick = 0;
    uint8_t key = 255;      // 255: no change
    uint8_t length = 0;
    uint8_t volume = 255;
    uint8_t pan = 255;
};

struct SampleSongTrack {
    uint16_t frequencyOffset = 1000;
    uint8_t wave = 0;
    uint8_t repeat = 0;
    std::vector<SampleSongNote> notes;
};

struct SampleSong {
    int version = 2;        // "Brl-01" or "Brl-02"
    uint16_t tickMs = 100;
    std::array<uint8_t, 2> layout{4, 4};
    int32_t repeatTick = 0;
    int32_t endTick = 0;
    std::array<SampleSongTrack, 16> tracks;
};

// The file bytes of a song, exactly as the player reads them (notes in the order given).
std::vector<uint8_t> EncodeBrelodySong(const SampleSong& song);
// A looping piece on all 16 tracks: eight melody voices (lead, bass, three chord voices,
// arpeggio, counter-line, bells) and eight drum tracks.
SampleSong MakeDemoSong();

enum class SampleMediaFormat { Wav, Ogg, Mp3 };
const char* SampleMediaExtension(SampleMediaFormat format);
// Whether the installed libsndfile can write the format.
bool SampleMediaWritable(SampleMediaFormat format);
// A short tune (a few notes of a plucked tone) encoded in the format; empty when the format
// cannot be written. seed varies the tune; rate and channels are the file's own.
std::vector<uint8_t> EncodeSampleTune(SampleMediaFormat format, int seed, int rate, int channels,
                                      double seconds);
// A pure tone of hz, for the decoding checks.
std::vector<uint8_t> EncodeSampleTone(SampleMediaFormat format, double hz, int rate, int channels,
                                      double seconds);

// The pieces a sample mod gets beside its songs: one per form the installed libsndfile can
// write, as {name, format}.
struct SampleMediaPiece {
    const char* name;
    SampleMediaFormat format;
};
const std::vector<SampleMediaPiece>& SampleMediaPieces();

} // namespace tolva::tools
