#pragma once
// The software mixer on the one SDL audio output device: the live buffer list, the 256
// sound-effect slots, the periodic tick that the music player advances its song with, and
// the sound-effect calls of the script tools and the hosted mod code.
//
// Threads: SDL's audio thread runs AudioCallback and everything it mixes under the device
// lock; everything else runs on the UI thread and takes the same (recursive) lock.
#include "audio/SoundBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tolva::audio {

using MixerTickCallback = void (*)();

// The mixer's sound-effect slots.
inline constexpr int kSoundSlotCount = 256;

extern SoundBuffer* g_SoundBufferList;        // head of the live list
extern MixerTickCallback g_MixerTickCallback;
extern uint32_t g_MixerTickPeriod;            // milliseconds; 0 means no tick
extern uint32_t g_OutputRate;                 // the device's granted rate; 0 before any open
extern uint64_t g_MixerTickCountdown;         // output frames until the next tick
extern int g_SynthraSoundCount;               // sound numbers below it are effects, from it music
extern bool g_SoundInitialised;
extern std::array<std::unique_ptr<SoundBuffer>, tolva::audio::kSoundSlotCount> g_SoundSlots;
extern uint32_t g_AudioDevice;                // SDL device id, 0 while closed

void SetMixerTickCallback(MixerTickCallback callback);
void SetMixerTickPeriod(uint32_t milliseconds);
bool IsMixerTickActive();

// Mixes every live buffer into an interleaved stereo accumulator, cutting the frames at tick
// boundaries and calling the tick before the frames it governs. Caller holds the lock.
void MixSoundBuffers(int32_t* accumulator, uint32_t frames);
// The device callback's work: frames of interleaved stereo 16-bit output, mixed in chunks of
// at most 2048 frames and clamped to -32767..32767. Caller holds the lock (SDL does).
void MixerRender(int16_t* out, uint32_t frames);
void AudioCallback(void* userData, uint8_t* stream, int bytes);

// Sound mixed on this device beside the buffers (music files, when they cannot have a
// device of their own): called once per chunk after the buffers, lock held.
using MixerExtraSource = void (*)(int32_t* accumulator, uint32_t frames);
void SetMixerExtraSource(MixerExtraSource source);

// The music player plugs in here: the device starts it with the data folder once it runs,
// and shuts it down when it closes.
struct MusicPlayerHooks {
    void (*startup)(const std::string& dataFolder) = nullptr;
    void (*shutdown)() = nullptr;
};
void SetMusicPlayerHooks(const MusicPlayerHooks& hooks);

// Opens the default output device: 48000 Hz asked (any granted rate taken), signed 16-bit,
// stereo, 1024 frames per callback. False, with a console line, when no device opens.
bool OpenAudioDevice(const std::string& dataFolder);
void CloseAudioDevice();

// Slot 0..255, mode -1 loop, 0 stop, 1 play once from the start; anything else, an empty
// slot or a sound system that is not running does nothing.
void PlaySoundEffect(int slot, int mode);
// The same operation under the game's own name, for the hosted mod code.
void PlaySoundObject(int slot, int mode);

// Setters nothing calls yet: frequency v x 10 + 100 Hz, volume v x 8 - 2400 mB,
// pan v x 10 - 2560 mB.
void SetSoundFrequency(int slot, int v);
void SetSoundVolume(int slot, int v);
void SetSoundPan(int slot, int v);

} // namespace tolva::audio
