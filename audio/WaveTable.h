#pragma once
// Wave.dat: the music player's 100 single-cycle waveforms of 256 signed 8-bit samples each,
// waveform w at byte 256 x w, below the base game's data folder.
#include <array>
#include <cstdint>
#include <string>

namespace tolva::audio {

constexpr int kWaveCount = 100;
constexpr int kWaveLength = 256;
constexpr size_t kWaveDatSize = size_t(kWaveCount) * kWaveLength;   // 25600 bytes
using WaveTable = std::array<int8_t, kWaveDatSize>;

// "<data folder>/Resource/WAVE/Wave.dat"
std::string WaveDatPath(const std::string& dataFolder);

// Reads Wave.dat into waves. False when it is missing, and (with an ERROR line) when it does
// not hold exactly 25600 bytes; waves are then left as they were.
bool ReadWaveDat(const std::string& dataFolder, WaveTable& waves);

} // namespace tolva::audio
