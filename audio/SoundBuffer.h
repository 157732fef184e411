#pragma once
// One playable buffer of 8-bit mono samples with its own frequency, volume, pan and play
// head. Every buffer lives in the mixer's live list from construction to destruction, and
// every operation holds the audio-device lock, so the audio thread never sees a buffer
// half-changed.
#include <cstdint>
#include <memory>

namespace tolva::audio {

// Volume factor x 256 of a level in millibels (clamped to -10000..0): 0 mB gives 256,
// -10000 mB gives 0.
int MillibelToScale(int32_t millibels);
// The same level as a plain factor.
float MillibelToGain(int32_t millibels);

class SoundBuffer {
public:
    explicit SoundBuffer(uint32_t size);
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Takes the device lock and leaves it held until Unlock, so the caller can fill the
    // samples while the mixer is held off. Either out pointer may be null.
    void Lock(int8_t** outSamples, uint32_t* outSize);
    void Unlock();

    void SetPosition(uint32_t samplePosition);
    void SetFrequency(int32_t hz);
    void SetVolume(int32_t millibels);
    void SetPan(int32_t millibels);
    void Play(bool loop);
    void Stop();

    // Adds the buffer into an interleaved stereo accumulator. The caller holds the device
    // lock (the audio thread does, inside the callback).
    void Mix(int32_t* accumulator, uint32_t frames);
    // The same for two buffers at once, with the same result.
    static void MixPair(SoundBuffer& first, SoundBuffer& second, int32_t* accumulator,
                        uint32_t frames);

    // Bytes kept beyond the extra sample, so that the vector mixer may load sixteen bytes
    // from any sample it plays.
    static constexpr size_t kSamplePadding = 15;

    SoundBuffer* next = nullptr;
    std::unique_ptr<int8_t[]> samples;   // size + 1: the extra sample serves the interpolation
    uint32_t size = 0;
    uint32_t subPosition = 0;            // 1/65536 sample, kept below 65536
    bool playing = false;
    bool looping = false;
    int32_t frequency = 0;
    uint32_t step = 0;                   // 1/65536 sample per output frame
    int16_t volumeScale = 0;
    int16_t leftGain = 0;
    int16_t rightGain = 0;
    int16_t leftPanScale = 256;
    int16_t rightPanScale = 256;
    uint32_t position = 0;

private:
    void updateGains();
    bool readyToMix();
};

// The mixer uses the machine's vector units where it has them, with the same sums as its
// plain loop; switching them off makes it take the plain loop (to compare the two).
bool VectorMixingAvailable();
void SetVectorMixing(bool enabled);

// Holds the audio-device lock for a scope. While no device is open it does nothing.
class AudioDeviceLock {
public:
    AudioDeviceLock();
    ~AudioDeviceLock();
    AudioDeviceLock(const AudioDeviceLock&) = delete;
    AudioDeviceLock& operator=(const AudioDeviceLock&) = delete;

private:
    uint32_t m_device;
};

} // namespace tolva::audio
