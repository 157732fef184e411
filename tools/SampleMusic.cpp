/*
 * Makes sample music in two ways: EncodeBrelodySong turns a SampleSong into little-endian bytes,
 * and MakeDemoSong fills one with a fixed 8-bar loop. The audio pieces are synthesised as mono
 * float samples, spread across the requested channels by encode, and written through libsndfile's
 * virtual I/O into an in-memory Sink. Ogg output then gets a fixed stream serial and freshly
 * computed page checksums, so the bytes repeat from run to run. SampleMediaPieces keeps only the
 * formats the installed libsndfile accepts and checks them once.
 */
#include "tools/SampleMusic.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolva::tools {

namespace {
// Little-endian, low byte first; only the low 16 bits of v are kept.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

constexpr double kTwoPi = 6.283185307179586;

// Semitones of the chords of the loop: C, A minor, F, G.
constexpr int kRoots[4] = {0, 9, 5, 7};
// Semitones from each root to its chord's third: 4 for the major chords C, F and G, 3 for A minor.
constexpr int kThirds[4] = {4, 3, 4, 4};
// 16 ticks a bar over 8 bars make a 128-tick song; at 70 ms a tick one loop lasts 8.96 seconds.
constexpr int kTicksPerBar = 16;
constexpr int kBars = 8;

void note(SampleSongTrack& t, int tick, int key, int length, int volume = 255, int pan = 255)
{
    // Values are narrowed to uint8_t; volume and pan default to 255.
    t.notes.push_back({tick, uint8_t(key), uint8_t(length), uint8_t(volume), uint8_t(pan)});
}

// libsndfile writing into memory.
struct Sink {
    std::vector<uint8_t> bytes;
    // The current position; a seek can leave it past the end of bytes.
    sf_count_t at = 0;
};
sf_count_t sLength(void* u) { return sf_count_t(static_cast<Sink*>(u)->bytes.size()); }
sf_count_t sSeek(sf_count_t offset, int whence, void* u)
{
    auto* s = static_cast<Sink*>(u);
    // SEEK_SET counts from the start, SEEK_CUR from the position, anything else from the end; a
    // negative result is clamped to 0.
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->at + offset : sf_count_t(s->bytes.size()) + offset;
    s->at = std::max<sf_count_t>(0, to);
    return s->at;
}
sf_count_t sRead(void* ptr, sf_count_t count, void* u)
{
    auto* s = static_cast<Sink*>(u);
    // Copies at most what lies between the position and the end; past the end n is 0, which
    // libsndfile takes as end of data.
    sf_count_t n = std::clamp<sf_count_t>(sf_count_t(s->bytes.size()) - s->at, 0, count);
    if (n > 0)
        std::memcpy(ptr, s->bytes.data() + s->at, size_t(n));
    s->at += n;
    return n;
}
sf_count_t sWrite(const void* ptr, sf_count_t count, void* u)
{
    auto* s = static_cast<Sink*>(u);
    // Writing past the end grows the vector, which value-initialises (zero-fills) any gap a seek
    // left.
    if (size_t(s->at + count) > s->bytes.size())
        s->bytes.resize(size_t(s->at + count));
    std::memcpy(s->bytes.data() + s->at, ptr, size_t(count));
    s->at += count;
    return count;
}
sf_count_t sTell(void* u) { return static_cast<Sink*>(u)->at; }

// The Ogg writer gives every stream a random serial number; a fixed one (with each page's
// checksum made again) keeps the sample folder the same bytes on every run.
uint32_t oggCrc(const uint8_t* data, size_t size)
{
    // The Ogg page checksum: CRC-32 with polynomial 04C11DB7, fed most significant bit first,
    // starting from zero with no final inversion.
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int b = 0; b < 8; ++b)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

void fixOggSerial(std::vector<uint8_t>& bytes)
{
    constexpr uint32_t kSerial = 0x546F6C76;
    size_t at = 0;
    // Walks the pages back to back; it stops at the first spot that does not start with "OggS" or
    // whose 27-byte header, segment table or body runs past the end.
    while (at + 27 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0) {
        const size_t segments = bytes[at + 26];
        if (at + 27 + segments > bytes.size())
            return;
        // The body length is the sum of the segment table's lacing values: segments 255, 255 and
        // 10 give a 520-byte body and a page of 27 + 3 + 520 = 550 bytes.
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += bytes[at + 27 + i];
        const size_t length = 27 + segments + body;
        if (at + length > bytes.size())
            return;
        // The serial goes at offsets 14..17, low byte first; the checksum field at 22..25 is
        // zeroed first because the checksum is taken over the page with that field zero.
        for (int i = 0; i < 4; ++i) {
            bytes[at + 14 + size_t(i)] = uint8_t(kSerial >> (8 * i));
            bytes[at + 22 + size_t(i)] = 0;
        }
        const uint32_t crc = oggCrc(bytes.data() + at, length);
        for (int i = 0; i < 4; ++i)
            bytes[at + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
        at += length;
    }
}

int formatCode(SampleMediaFormat format)
{
    switch (format) {
    case SampleMediaFormat::Wav: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SampleMediaFormat::Ogg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SampleMediaFormat::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    // 0 for any value outside the three formats.
    return 0;
}

std::vector<uint8_t> encode(SampleMediaFormat format, int rate, int channels, const std::vector<float>& mono,
                            float rightLevel)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = formatCode(format);
    // An unsupported combination, or a failed open below, gives an empty vector.
    if (!sf_format_check(&info))
        return {};
    Sink sink;
    SF_VIRTUAL_IO io{sLength, sSeek, sRead, sWrite, sTell};
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!sf)
        return {};
    // Small blocks: the Vorbis encoder does not take one huge write well.
    std::vector<float> block;
    // Blocks of 4096 frames are interleaved: channel 1 is scaled by rightLevel, every other
    // channel is taken at full level; 10000 samples go out as 4096, 4096 and 1808 frames.
    for (size_t at = 0; at < mono.size(); at += 4096) {
        size_t n = std::min<size_t>(4096, mono.size() - at);
        block.assign(n * size_t(channels), 0.0f);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[i * size_t(channels) + size_t(c)] = mono[at + i] * (c == 1 ? rightLevel : 1.0f);
        sf_writef_float(sf, block.data(), sf_count_t(n));
    }
    // Closing flushes the encoder, so the Sink holds the whole file only now; the Ogg fix has to
    // come after it.
    sf_close(sf);
    if (format == SampleMediaFormat::Ogg)
        fixOggSerial(sink.bytes);
    return std::move(sink.bytes);
}
} // namespace

std::vector<uint8_t> EncodeBrelodySong(const SampleSong& song)
{
    std::vector<uint8_t> out;
    // Version 1 gives "Brl-01" and any other value "Brl-02"; six characters, no terminator.
    const char* magic = song.version == 1 ? "Brl-01" : "Brl-02";
    // GCC 12 takes the inlined insert into the empty vector for a write past its end; it grows first.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    out.insert(out.end(), magic, magic + 6);
#pragma GCC diagnostic pop
    // The header is 18 bytes: magic 6, tickMs 2, layout 2, repeatTick 4, endTick 4; all 16 track
    // headers of 6 bytes follow before any note.
    put16(out, song.tickMs);
    out.push_back(song.layout[0]);
    out.push_back(song.layout[1]);
    put32(out, uint32_t(song.repeatTick));
    put32(out, uint32_t(song.endTick));
    for (const SampleSongTrack& t : song.tracks) {
        put16(out, t.frequencyOffset);
        out.push_back(t.wave);
        out.push_back(t.repeat);
        // Only the low 16 bits of the note count are stored.
        put16(out, uint32_t(t.notes.size()));
    }
    // Each track's notes are stored column by column: every tick (4 bytes), then every key,
    // length, volume and pan, so n notes take 8n bytes; the demo lead's 16 notes take 128.
    for (const SampleSongTrack& t : song.tracks) {
        for (const SampleSongNote& n : t.notes)
            put32(out, uint32_t(n.tick));
        for (const SampleSongNote& n : t.notes)
            out.push_back(n.key);
        for (const SampleSongNote& n : t.notes)
            out.push_back(n.length);
        for (const SampleSongNote& n : t.notes)
            out.push_back(n.volume);
        for (const SampleSongNote& n : t.notes)
            out.push_back(n.pan);
    }
    return out;
}

SampleSong MakeDemoSong()
{
    SampleSong s;
    s.tickMs = 70;
    s.endTick = kTicksPerBar * kBars;
    s.repeatTick = 0;
    // Wave numbers for the eight melody tracks 0..7; the drum tracks 8..15 keep wave 0.
    const uint8_t waves[8] = {12, 0, 10, 10, 11, 6, 1, 45};
    for (int t = 0; t < 8; ++t)
        s.tracks[size_t(t)].wave = waves[t];
    s.tracks[1].repeat = 1;   // the bass rings longer after its release
    // 16 steps, two per bar across the 8 bars.
    static const int kMelody[16] = {7, 9, 12, 9, 7, 4, 2, 4, 7, 12, 14, 12, 9, 7, 4, 0};
    for (int bar = 0; bar < kBars; ++bar) {
        const int chord = bar % 4;
        const int root = kRoots[chord];
        const int at = bar * kTicksPerBar;
        // Lead (octave 4): two notes a bar, the second half of the loop an octave higher.
        for (int h = 0; h < 2; ++h) {
            // Key 48 plus the step: bar 0 plays 55 then 57, and bar 4 (steps 7 and 12) plays 67
            // and 72 after the octave.
            int k = 48 + kMelody[(bar * 2 + h) % 16] + (bar >= 4 ? 12 : 0);
            // Only the track's first note gives a volume (110) and pan (7); every later note gives
            // 255 for both.
            note(s.tracks[0], at + h * 8, k, 6, h == 0 && bar == 0 ? 110 : 255, bar == 0 && h == 0 ? 7 : 255);
        }
        // Bass (octave 2): root on the beat, fifth on the off-beat.
        for (int q = 0; q < 4; ++q)
            note(s.tracks[1], at + q * 4, 24 + root + (q % 2 ? 7 : 0), 2, q == 0 && bar == 0 ? 120 : 255,
                 bar == 0 && q == 0 ? 6 : 255);
        // Chord voices (octave 3), one note held through the bar each.
        const int chordKeys[3] = {36 + root, 36 + root + kThirds[chord], 36 + root + 7};
        // Keys are root, third and fifth in octave 3: bar 1 (A minor, root 9, third 3) gives 45,
        // 48 and 52; each voice holds 14 of the bar's 16 ticks, and bar 0 sets volume 70 with pans
        // 3, 6 and 9.
        for (int v = 0; v < 3; ++v)
            note(s.tracks[size_t(2 + v)], at, chordKeys[v], 14, bar == 0 ? 70 : 255, bar == 0 ? 3 + 3 * v : 255);
        // Arpeggio (octave 5), every other tick.
        for (int i = 0; i < 8; ++i)
            note(s.tracks[5], at + 2 * i, 60 + chordKeys[i % 3] - 36, 1, bar == 0 && i == 0 ? 60 : 255,
                 bar == 0 && i == 0 ? 9 : 255);
        // Counter-line (octave 3) on the off-beats of the second half.
        if (bar >= 4)
            for (int i = 0; i < 4; ++i)
                note(s.tracks[6], at + 2 + 4 * i, 36 + root + (i % 2 ? 4 : 7), 2, bar == 4 && i == 0 ? 80 : 255,
                     bar == 4 && i == 0 ? 4 : 255);
        // Bells (octave 6) once a bar.
        note(s.tracks[7], at + 12, 72 + root, 3, bar == 0 ? 50 : 255, bar == 0 ? 10 : 255);
        // Drums: kick, snare, hats, tom fill, clap and a rim, on slots 150..155; the last
        // two tracks use slots that hold no sound.
        for (int q = 0; q < 4; ++q) {
            // Kick on every beat of track 8 with key 10; drum notes have length 0.
            note(s.tracks[8], at + q * 4, 10, 0, bar == 0 && q == 0 ? 127 : 255, bar == 0 && q == 0 ? 6 : 255);
            // Snare on the second and fourth beats (q 1 and 3).
            if (q % 2)
                note(s.tracks[9], at + q * 4, 26, 0, bar == 0 && q == 1 ? 110 : 255, bar == 0 && q == 1 ? 6 : 255);
        }
        // Hats every other tick, alternating keys 40 and 46.
        for (int i = 0; i < 8; ++i)
            note(s.tracks[10], at + 2 * i, 40 + (i % 2) * 6, 0, bar == 0 && i == 0 ? 70 : 255,
                 bar == 0 && i == 0 ? 8 : 255);
        // Bars 3 and 7 end with a three-note fill at ticks 10, 12 and 14 on keys 14, 11 and 8.
        if (bar % 4 == 3)
            for (int i = 0; i < 3; ++i)
                note(s.tracks[11], at + 10 + 2 * i, 14 - 3 * i, 0, i == 0 && bar == 3 ? 100 : 255, 255);
        // A clap at tick 12 of each odd bar.
        if (bar % 2)
            note(s.tracks[12], at + 12, 22, 0, bar == 1 ? 90 : 255, bar == 1 ? 5 : 255);
        // Tracks 13..15 strike once a bar, at ticks 6, 8 and 14.
        note(s.tracks[13], at + 6, 30, 0, bar == 0 ? 60 : 255, bar == 0 ? 7 : 255);
        note(s.tracks[14], at + 8, 20, 0, bar == 0 ? 60 : 255, 255);
        note(s.tracks[15], at + 14, 20, 0, bar == 0 ? 60 : 255, 255);
    }
    return s;
}

const char* SampleMediaExtension(SampleMediaFormat format)
{
    switch (format) {
    case SampleMediaFormat::Wav: return ".wav";
    case SampleMediaFormat::Ogg: return ".ogg";
    case SampleMediaFormat::Mp3: return ".mp3";
    }
    // Empty for a value outside the three formats.
    return "";
}

bool SampleMediaWritable(SampleMediaFormat format)
{
    // Probes with 44100 Hz stereo only; other rates and channel counts are not checked here.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = formatCode(format);
    return sf_format_check(&info) != 0;
}

std::vector<uint8_t> EncodeSampleTune(SampleMediaFormat format, int seed, int rate, int channels, double seconds)
{
    static const int kSteps[8] = {0, 4, 7, 12, 7, 4, 9, 5};
    // The frame count is seconds × rate truncated; each note lasts a quarter of a second.
    const size_t total = size_t(seconds * rate);
    const size_t noteLength = size_t(rate / 4);
    std::vector<float> mono(total);
    for (size_t i = 0; i < total; ++i) {
        size_t n = i / noteLength;
        double t = double(i % noteLength) / rate;
        // The 8-step pattern is shifted by seed, and seed % 3 raises it 0, 2 or 4 semitones: seed
        // 1's first note is 4 + 2 = 6 semitones, 261.63 × 2^(6/12) ≈ 370 Hz.
        int semitone = kSteps[(n + size_t(seed)) % 8] + (seed % 3) * 2;
        double hz = 261.63 * std::pow(2.0, semitone / 12.0);
        // The level ramps up linearly over the first 5 ms (t × 200 reaches 1), then decays as
        // exp(-6t); t restarts at each note.
        double env = std::exp(-t * 6.0) * std::min(1.0, t * 200.0);
        // The fundamental plus the second and third harmonics at 0.35 and 0.15; the sum peaks at
        // 1.5 at most, so after 0.45 the sample stays within ±0.675.
        double v = std::sin(kTwoPi * hz * t) + 0.35 * std::sin(kTwoPi * 2 * hz * t) + 0.15 * std::sin(kTwoPi * 3 * hz * t);
        mono[i] = float(0.45 * env * v);
    }
    return encode(format, rate, channels, mono, 0.8f);
}

std::vector<uint8_t> EncodeSampleTone(SampleMediaFormat format, double hz, int rate, int channels, double seconds)
{
    // Amplitude 0.5 with no envelope; phase runs straight through from the first sample.
    std::vector<float> mono(size_t(seconds * rate));
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = float(0.5 * std::sin(kTwoPi * hz * double(i) / rate));
    return encode(format, rate, channels, mono, 1.0f);
}

const std::vector<SampleMediaPiece>& SampleMediaPieces()
{
    // A function-local static, so initialisation happens once on first call (thread-safe since
    // C++11) and libsndfile is probed once per process; Wav, Ogg, Mp3 order survives the erase.
    static const std::vector<SampleMediaPiece> pieces = [] {
        std::vector<SampleMediaPiece> all = {{"SampleWave", SampleMediaFormat::Wav},
                                             {"SampleOgg", SampleMediaFormat::Ogg},
                                             {"SampleMp3", SampleMediaFormat::Mp3}};
        std::erase_if(all, [](const SampleMediaPiece& p) { return !SampleMediaWritable(p.format); });
        return all;
    }();
    return pieces;
}

} // namespace tolva::tools
