#pragma once
// Starting and stopping the sound system. It runs from the load of a mod to the next load
// (or the editor's close): the mod loader starts it with the base game's data folder, which
// builds the built-in sound effects again; the main window stops it.
#include <array>
#include <string>

namespace tolva::audio {

// The built-in effects: a slot and its synthesis file below the data folder.
struct SynthraEffectRow {
    int slot;
    const char* file;   // "Synthra\NNN.qvt", the slot in three digits
    bool skip;
};
constexpr int kSynthraEffectCount = 86;
const std::array<SynthraEffectRow, kSynthraEffectCount>& SynthraEffectList();

// Starts SDL and the audio device and builds the effects. False, with a console line, when
// SDL or the device does not start; the sound system then stays off (g_SoundInitialised
// false) and every sound call does nothing. A second call while running does nothing.
bool InitSoundSystem(const std::string& dataFolder);
// Stops the device and SDL when the sound system runs; otherwise does nothing. The effect
// slots keep their buffers.
void ShutdownSoundSystem();

// Loads and builds every effect of the list from the data folder into its slot; a missing or
// malformed file leaves its slot as it was. Returns the total length in samples. The effects
// are built on up to `threads` cores at once (0: as many as the machine has).
int BuildSynthraEffects(const std::string& dataFolder, unsigned threads = 0);

} // namespace tolva::audio
