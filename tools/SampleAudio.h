#pragma once
// The sound data of the sample game folder, made by our own code: the synthesis files of the
// 86 built-in sound effects ("Synthra/NNN.qvt") and the music player's 100 single-cycle
// waveforms ("Resource/WAVE/Wave.dat"), both below the data folder.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolva::tools {

struct SampleSynthraOscillator {
    int model = 0;
    double freq = 0;
    int top = 0;
    int offset = 0;
};

struct SampleSynthraChannel {
    int use = 0;
    int size = 0;
    SampleSynthraOscillator main, pitch, volume;
    int initialY = 0, ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
};

using SampleSynthraEffect = std::array<SampleSynthraChannel, 4>;

// The slots of the built-in effects, in list order.
const std::vector<int>& SampleSynthraSlots();
// Our recipe for the effect of one slot; slots 150..155 (the music player's drums) are
// percussive.
SampleSynthraEffect MakeSampleSynthraEffect(int slot);
// The text of a .qvt file, numbers in their C form whatever the locale.
std::string FormatSynthraFile(const SampleSynthraEffect& effect);
// The 25600 bytes of Wave.dat.
std::vector<uint8_t> MakeSampleWaveTable();

// Writes every effect file and Wave.dat below dataFolder (creating the folders).
// Deterministic. False, with an ERROR line, when a file could not be written.
bool WriteSampleAudio(const std::string& dataFolder);

} // namespace tolva::tools
