#include "audio/SoundBuffer.h"

#include "audio/Mixer.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

int MillibelToScale(int32_t millibels)
{
    int32_t mB = std::clamp<int32_t>(millibels, -10000, 0);
    return static_cast<int>(std::pow(10.0, mB / 2000.0) * 256.0);
}

float MillibelToGain(int32_t millibels)
{
    int32_t mB = std::clamp<int32_t>(millibels, -10000, 0);
    return static_cast<float>(std::pow(10.0, mB / 2000.0));
}

AudioDeviceLock::AudioDeviceLock() : m_device(g_AudioDevice)
{
    if (m_device)
        SDL_LockAudioDevice(m_device);
}

AudioDeviceLock::~AudioDeviceLock()
{
    if (m_device)
        SDL_UnlockAudioDevice(m_device);
}

namespace {
uint32_t s_heldDevice = 0;   // the device that SoundBuffer::Lock left locked (UI thread only)
} // namespace

SoundBuffer::SoundBuffer(uint32_t sampleCount)
    : samples(new int8_t[static_cast<size_t>(sampleCount) + 1]), size(sampleCount)
{
    // 0x80 is -128 as a signed sample, not silence: a new buffer is silent only because its
    // volume scale is still 0.
    std::fill_n(samples.get(), static_cast<size_t>(size) + 1, static_cast<int8_t>(-128));
    AudioDeviceLock lock;
    next = g_SoundBufferList;
    g_SoundBufferList = this;
}

SoundBuffer::~SoundBuffer()
{
    AudioDeviceLock lock;
    for (SoundBuffer** link = &g_SoundBufferList; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

void SoundBuffer::Lock(int8_t** outSamples, uint32_t* outSize)
{
    s_heldDevice = g_AudioDevice;
    if (s_heldDevice)
        SDL_LockAudioDevice(s_heldDevice);
    if (outSamples)
        *outSamples = samples.get();
    if (outSize)
        *outSize = size;
}

void SoundBuffer::Unlock()
{
    if (s_heldDevice)
        SDL_UnlockAudioDevice(s_heldDevice);
}

void SoundBuffer::SetPosition(uint32_t samplePosition)
{
    AudioDeviceLock lock;
    position = samplePosition;
    subPosition = 0;
}

void SoundBuffer::SetFrequency(int32_t hz)
{
    AudioDeviceLock lock;
    frequency = hz;
    // Without an output rate (no device was ever opened) the buffer cannot advance; a step
    // of 0 keeps it from dividing by zero. A negative rate wraps to a huge step, as the
    // unsigned field always did: a wrong pitch, but every read stays in bounds.
    step = g_OutputRate ? static_cast<uint32_t>(static_cast<int64_t>(hz) * 65536 / g_OutputRate) : 0;
}

void SoundBuffer::SetVolume(int32_t millibels)
{
    AudioDeviceLock lock;
    volumeScale = static_cast<int16_t>(MillibelToScale(millibels));
    updateGains();
}

void SoundBuffer::SetPan(int32_t millibels)
{
    AudioDeviceLock lock;
    // -millibels of INT32_MIN cannot be formed; any level that far out clamps the same way.
    int32_t m = std::max<int32_t>(millibels, -1000000);
    leftPanScale = static_cast<int16_t>(MillibelToScale(-m));
    rightPanScale = static_cast<int16_t>(MillibelToScale(m));
    updateGains();
}

void SoundBuffer::updateGains()
{
    leftGain = static_cast<int16_t>((leftPanScale * volumeScale) >> 8);
    rightGain = static_cast<int16_t>((rightPanScale * volumeScale) >> 8);
}

void SoundBuffer::Play(bool loop)
{
    AudioDeviceLock lock;
    // An empty buffer is never played: there is nothing to sound and nothing to wrap around.
    if (size == 0)
        return;
    playing = true;
    looping = loop;
    samples[size] = loop ? samples[0] : 0;
}

void SoundBuffer::Stop()
{
    AudioDeviceLock lock;
    playing = false;
}

void SoundBuffer::Mix(int32_t* accumulator, uint32_t frames)
{
    if (!playing || size == 0)
        return;
    // A head set beyond the end (SetPosition is not checked) counts as having reached it,
    // so the reads below always stay inside the samples.
    if (position >= size) {
        if (looping) {
            position %= size;
        } else {
            playing = false;
            position = 0;
            subPosition = 0;
            return;
        }
    }
    const int8_t* smp = samples.get();
    const int32_t lg = leftGain;
    const int32_t rg = rightGain;
    uint64_t pos = position;
    uint64_t sub = subPosition;
    const uint64_t stp = step;
    int32_t* out = accumulator;
    for (uint32_t n = 0; n < frames; ++n) {
        int32_t f = static_cast<int32_t>((sub >> 8) & 0xFF);
        int16_t s = static_cast<int16_t>(smp[pos] * (256 - f) + smp[pos + 1] * f);
        out[0] += (s * lg) >> 8;
        out[1] += (s * rg) >> 8;
        out += 2;
        sub += stp;
        pos += sub >> 16;
        sub &= 0xFFFF;
        if (pos >= size) {
            if (looping) {
                pos %= size;
            } else {
                playing = false;
                position = 0;
                subPosition = 0;
                return;
            }
        }
    }
    position = static_cast<uint32_t>(pos);
    subPosition = static_cast<uint32_t>(sub);
}
