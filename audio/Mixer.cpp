/*
 * Runs the sound system's output: one SDL device whose callback mixes every playing SoundBuffer of
 * g_SoundBufferList into a 32-bit accumulator, adds an optional extra source, and clamps to 16
 * bits. Playing buffers are mixed two at a time through SoundBuffer::MixPair, with a leftover one
 * mixed alone. An optional tick callback fires every g_MixerTickPeriod milliseconds of output,
 * splitting the mix at that frame so it keeps step with the audio. Effect calls map a slot number
 * onto g_SoundSlots and scale their argument for SoundBuffer. Globals read by the callback are
 * changed under AudioDeviceLock.
 */
#include "audio/Mixer.h"

#include "platform/console.h"

#include <SDL.h>
#include <algorithm>
#include <bit>
#include <cstring>

namespace tolva::audio {

// The device is opened as AUDIO_S16LSB while samples are written as native int16.
static_assert(std::endian::native == std::endian::little,
              "the device is asked for little-endian samples and fed native ones");

// The list head is defined before the slots so that the slots' buffers, destroyed at exit,
// still find the list to unlink from.
SoundBuffer* g_SoundBufferList = nullptr;
MixerTickCallback g_MixerTickCallback = nullptr;
uint32_t g_MixerTickPeriod = 0;
uint32_t g_OutputRate = 0;
// Frames left until the next tick; carried from one callback to the next.
uint64_t g_MixerTickCountdown = 0;
int g_SynthraSoundCount = 0;
bool g_SoundInitialised = false;
uint32_t g_AudioDevice = 0;
std::array<std::unique_ptr<SoundBuffer>, tolva::audio::kSoundSlotCount> g_SoundSlots;

namespace {
constexpr uint32_t kChunkFrames = 2048;
MusicPlayerHooks s_musicHooks;
// Called after the sound buffers in each chunk; the media player installs it when it shares this
// device.
MixerExtraSource s_extraSource = nullptr;
// Set only by a successful open, so CloseAudioDevice quits the subsystem only if it was
// initialised here.
bool s_audioSubsystemHeld = false;

// Pairs playing buffers in list order: with A, B and C playing, MixPair(A, B) then Mix(C).
void mixAll(int32_t* accumulator, uint32_t frames)
{
    SoundBuffer* waiting = nullptr;
    for (SoundBuffer* b = g_SoundBufferList; b; b = b->next) {
        if (!b->playing)
            continue;
        if (!waiting) {
            waiting = b;
        } else {
            SoundBuffer::MixPair(*waiting, *b, accumulator, frames);
            waiting = nullptr;
        }
    }
    if (waiting)
        waiting->Mix(accumulator, frames);
}
} // namespace

void SetMixerTickCallback(MixerTickCallback callback)
{
    // Locked because the callback reads these globals.
    AudioDeviceLock lock;
    g_MixerTickCallback = callback;
}

void SetMixerTickPeriod(uint32_t milliseconds)
{
    AudioDeviceLock lock;
    g_MixerTickPeriod = milliseconds;
}

bool IsMixerTickActive()
{
    AudioDeviceLock lock;
    return g_MixerTickCallback && g_MixerTickPeriod;
}

// With a 10 ms period at 48000 Hz the countdown is 480: a 1024-frame call ticks at 0, 480 and 960,
// mixes 480, 480 and 64, and carries 416 frames to the next call.
void MixSoundBuffers(int32_t* accumulator, uint32_t frames)
{
    if (g_MixerTickPeriod == 0) {
        mixAll(accumulator, frames);
        return;
    }
    uint32_t offset = 0;
    while (offset < frames) {
        if (g_MixerTickCountdown == 0) {
            // 64-bit: a period of 65535 ms times the rate does not fit 32 bits. At least one
            // frame, so the loop always moves on.
            g_MixerTickCountdown =
                std::max<uint64_t>(1, uint64_t(g_MixerTickPeriod) * g_OutputRate / 1000);
            // The countdown is set before the callback, so a period it changes applies from the
            // following tick.
            if (g_MixerTickCallback)
                g_MixerTickCallback();
        }
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(g_MixerTickCountdown, frames - offset));
        mixAll(accumulator + 2 * size_t(offset), n);
        g_MixerTickCountdown -= n;
        offset += n;
    }
}

void MixerRender(int16_t* out, uint32_t frames)
{
    int32_t accumulator[2 * kChunkFrames];
    while (frames > 0) {
        uint32_t n = std::min(frames, kChunkFrames);
        std::memset(accumulator, 0, sizeof(int32_t) * 2 * n);
        MixSoundBuffers(accumulator, n);
        if (s_extraSource)
            s_extraSource(accumulator, n);
        for (uint32_t i = 0; i < 2 * n; ++i)
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(accumulator[i], -32767, 32767));
        out += 2 * n;
        frames -= n;
    }
}

void AudioCallback(void*, uint8_t* stream, int bytes)
{
    if (bytes <= 0)
        return;
    MixerRender(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
}

void SetMixerExtraSource(MixerExtraSource source)
{
    AudioDeviceLock lock;
    s_extraSource = source;
}

void SetMusicPlayerHooks(const MusicPlayerHooks& hooks)
{
    s_musicHooks = hooks;
}

bool OpenAudioDevice(const std::string& dataFolder)
{
    if (g_AudioDevice)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        tolva::console::printf("Failed to open audio device\nSDL Error: %s\r\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = 48000;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    want.userdata = nullptr;
    SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0 || have.freq <= 0) {
        // Saved before close and quit, which could replace SDL's error text.
        std::string error = SDL_GetError();
        if (id)
            SDL_CloseAudioDevice(id);
        tolva::console::printf("Failed to open audio device\nSDL Error: %s\r\n", error.c_str());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // The caller reports the same text.
        SDL_SetError("%s", error.c_str());
        return false;
    }
    s_audioSubsystemHeld = true;
    g_OutputRate = static_cast<uint32_t>(have.freq);
    g_AudioDevice = id;
    SDL_PauseAudioDevice(id, 0);
    // The startup hook runs only after the device is running and its rate is known.
    if (s_musicHooks.startup)
        s_musicHooks.startup(dataFolder);
    return true;
}

void CloseAudioDevice()
{
    if (g_AudioDevice) {
        // Closing waits for a running callback; from then on the lock calls do nothing.
        SDL_AudioDeviceID id = g_AudioDevice;
        // Zeroed before closing, so AudioDeviceLock finds no device from then on.
        g_AudioDevice = 0;
        SDL_CloseAudioDevice(id);
    }
    if (s_audioSubsystemHeld) {
        s_audioSubsystemHeld = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // The shutdown hook runs even when no device was open.
    if (s_musicHooks.shutdown)
        s_musicHooks.shutdown();
}

namespace {
SoundBuffer* effectSlot(int slot)
{
    // With no running sound system every effect call does nothing.
    if (!g_SoundInitialised || slot < 0 || slot >= tolva::audio::kSoundSlotCount)
        return nullptr;
    return g_SoundSlots[static_cast<size_t>(slot)].get();
}
} // namespace

void PlaySoundEffect(int slot, int mode)
{
    SoundBuffer* b = effectSlot(slot);
    if (!b)
        return;
    AudioDeviceLock lock;
    // -1 calls Play(true); 0 stops; 1 stops, moves to position 0 and calls Play(false); any other
    // mode is ignored.
    switch (mode) {
    case -1:
        b->Play(true);
        break;
    case 0:
        b->Stop();
        break;
    case 1:
        b->Stop();
        b->SetPosition(0);
        b->Play(false);
        break;
    default:
        break;
    }
}

void PlaySoundObject(int slot, int mode)
{
    PlaySoundEffect(slot, mode);
}

void SetSoundFrequency(int slot, int v)
{
    if (SoundBuffer* b = effectSlot(slot))
        b->SetFrequency(static_cast<int32_t>(int64_t(v) * 10 + 100));
}

void SetSoundVolume(int slot, int v)
{
    if (SoundBuffer* b = effectSlot(slot))
        b->SetVolume(static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) * 8 - 2400, INT32_MIN, INT32_MAX)));
}

void SetSoundPan(int slot, int v)
{
    if (SoundBuffer* b = effectSlot(slot))
        b->SetPan(static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) * 10 - 2560, INT32_MIN, INT32_MAX)));
}

} // namespace tolva::audio
