#pragma once
// The synthesizer of the game's sound effects: a Synthra file (.qvt, text) describes up to
// four channels, each a tone oscillator whose phase speed and amplitude two more
// oscillators modulate, shaped by a four-segment envelope.
#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolva::audio {

struct SynthraOscillator {
    int32_t model = 0;    // waveform 0..5; any other number names no table and reads as zeros
    double freq = 0;      // cycles over the whole sound
    int32_t top = 0;      // depth, 64 meaning one unit
    int32_t offset = 0;   // starting phase, 0..255 of a cycle
};

struct SynthraChannel {
    int32_t use = 0;
    int32_t size = 0;     // 8-bit samples to render
    SynthraOscillator main;
    SynthraOscillator pitch;
    SynthraOscillator volume;
    int32_t initialY = 0;
    int32_t ax = 0, ay = 0;
    int32_t bx = 0, by = 0;
    int32_t cx = 0, cy = 0;
};

using SynthraChannels = std::array<SynthraChannel, 4>;

// Longest channel we build: 2^20 samples, 47 seconds at 22050 Hz. A file asking for more
// (or for a negative size) is malformed.
constexpr int32_t kSynthraMaxSize = 1 << 20;

constexpr int kSynthraWaveformCount = 6;
using SynthraWaveforms = std::array<std::array<int8_t, 256>, kSynthraWaveformCount>;
using SynthraEnvelope = std::array<int8_t, 256>;

// Reads a .qvt file into channels. False when the file cannot be opened, and (with an ERROR
// line) when it is truncated or malformed or asks for a size outside 0..kSynthraMaxSize; the
// channels are then left as they were. Values the synthesizer treats specially (a model
// outside 0..5, envelope points below 0, a frequency that is not finite) are kept
// and reported with a WARNING line.
bool LoadSynthraFile(const std::string& path, SynthraChannels& channels);
// The same over text already read; error receives what was wrong.
bool ParseSynthraText(std::string_view text, SynthraChannels& channels, std::string& error);

// The six waveform tables and a channel's 256-entry envelope.
void SynthraBuildWaveforms(SynthraWaveforms& tables);
void SynthraBuildEnvelope(const SynthraChannel& channel, SynthraEnvelope& envelope);

// Renders the channel's size unsigned 8-bit samples into out (nothing for a size outside
// 0..kSynthraMaxSize).
void SynthraRenderChannel(const SynthraChannel& channel, uint8_t* out);

// Mixes the first count channels into a new buffer that replaces slot's buffer (the old one
// is destroyed), at 22050 Hz and full volume. Returns the length in samples.
uint32_t BuildSynthraSound(const SynthraChannel* channels, int count, int slot);

// One sound to build: its channels, how many of them are used, and its slot.
struct SynthraSoundJob {
    SynthraChannels channels{};
    int count = 0;
    int slot = 0;
};
// Builds each sound as BuildSynthraSound does, in job order. The sounds are independent, so
// they are rendered on the machine's cores at once (at most `threads`, 0 for as many as it
// has); each slot gets exactly the samples a one-by-one build gives it. Returns the total
// length in samples.
uint64_t BuildSynthraSounds(std::span<const SynthraSoundJob> jobs, unsigned threads = 0);

} // namespace tolva::audio
