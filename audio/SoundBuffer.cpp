#include "audio/SoundBuffer.h"

#include "audio/Mixer.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOLVA_MIX_AVX2 1
#endif

namespace tolva::audio {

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
    : samples(new int8_t[static_cast<size_t>(sampleCount) + 1 + kSamplePadding]), size(sampleCount)
{
    // 0x80 is -128 as a signed sample, not silence: a new buffer is silent only because its
    // volume scale is still 0.
    std::fill_n(samples.get(), static_cast<size_t>(size) + 1, static_cast<int8_t>(-128));
    std::fill_n(samples.get() + size + 1, kSamplePadding, static_cast<int8_t>(0));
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

bool SoundBuffer::readyToMix()
{
    if (!playing || size == 0)
        return false;
    // A head set beyond the end (SetPosition is not checked) counts as having reached it,
    // so the reads below always stay inside the samples.
    if (position >= size) {
        if (!looping) {
            playing = false;
            position = 0;
            subPosition = 0;
            return false;
        }
        position %= size;
    }
    return true;
}

namespace {
bool s_vectorMixing = true;

#ifdef TOLVA_MIX_AVX2
// Steps up to this size let eight frames in a row read from one 16-byte window of samples:
// the last frame's sample and the one after it lie at most 15 bytes from the first.
constexpr uint64_t kVectorMaxStep = (15 * 0x10000 - 0x10000) / 7;

// A run of frames of one voice with AVX2, eight frames at a time; the frames left over go
// back to the plain loop. Each group of eight loads the 16 samples from its first one and
// picks each frame's sample and the next from them, so a buffer keeps kSamplePadding bytes
// beyond its extra sample. The step is at most kVectorMaxStep.
__attribute__((target("avx2"))) uint32_t mixRunAvx2(const int8_t* smp, uint64_t head, uint32_t step,
                                                    uint32_t frames, int32_t lg, int32_t rg, int32_t* out)
{
    const __m256i laneSteps =
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(static_cast<int32_t>(step)));
    // Byte 2 of each 32-bit lane: the whole samples of the head taken within its group.
    const __m256i pickWhole = _mm256_setr_epi8(2, 6, 10, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               2, 6, 10, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i one = _mm_set1_epi8(1);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i full = _mm256_set1_epi32(256);
    // Each 32-bit lane pairs a 16-bit gain with a zero: multiplied and summed with a lane
    // holding the sample in its low half, it gives the sample times the gain exactly.
    const __m256i gains = _mm256_setr_epi32(lg, rg, lg, rg, lg, rg, lg, rg);
    uint32_t i = 0;
    for (; i + 8 <= frames; i += 8, head += uint64_t(step) * 8) {
        const int8_t* window = smp + (head >> 16);
        const __m256i rel = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(head & 0xFFFF)), laneSteps);
        const __m256i wholeBytes = _mm256_shuffle_epi8(rel, pickWhole);
        const __m128i whole = _mm_unpacklo_epi32(_mm256_castsi256_si128(wholeBytes),
                                                 _mm256_extracti128_si256(wholeBytes, 1));
        // Byte pairs in frame order: each frame's sample and the one after it.
        const __m128i pick = _mm_unpacklo_epi8(whole, _mm_add_epi8(whole, one));
        const __m128i ab = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window)), pick);
        // a x (256 - f) + b x f in one multiply-add of 16-bit pairs: the same value as
        // a x 256 + (b - a) x f, and it fits 16 bits (-32768..32512).
        const __m256i f = _mm256_and_si256(_mm256_srli_epi32(rel, 8), byteMask);
        const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(full, f), _mm256_slli_epi32(f, 16));
        const __m256i sample = _mm256_madd_epi16(_mm256_cvtepi8_epi16(ab), weights);
        // Each sample twice (for left and right), in frame order.
        const __m256i lo = _mm256_unpacklo_epi32(sample, sample);   // frames 0 0 1 1 | 4 4 5 5
        const __m256i hi = _mm256_unpackhi_epi32(sample, sample);   // frames 2 2 3 3 | 6 6 7 7
        const __m256i first = _mm256_srai_epi32(
            _mm256_madd_epi16(_mm256_permute2x128_si256(lo, hi, 0x20), gains), 8);   // frames 0 1 2 3
        const __m256i second = _mm256_srai_epi32(
            _mm256_madd_epi16(_mm256_permute2x128_si256(lo, hi, 0x31), gains), 8);   // frames 4 5 6 7
        int32_t* o = out + 2 * size_t(i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                            _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(o)), first));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 8),
                            _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + 8)), second));
    }
    return i;
}

bool cpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

bool useVectorMixing()
{
#ifdef TOLVA_MIX_AVX2
    return s_vectorMixing && cpuHasAvx2();
#else
    return false;
#endif
}

// One buffer's play head while it is mixed, as one fixed-point number (samples << 16 |
// fraction): adding the step to it is the same as adding the step to the fraction and
// carrying into the position. Frames are mixed in runs that cannot pass the end, so the
// inner loops have no end test.
struct Voice {
    const int8_t* smp;
    int32_t lg, rg;
    uint64_t step, end, head;

    explicit Voice(const SoundBuffer& b)
        : smp(b.samples.get()), lg(b.leftGain), rg(b.rightGain), step(b.step),
          end(uint64_t(b.size) << 16), head((uint64_t(b.position) << 16) | b.subPosition)
    {
    }
    // Frames until the head reaches the end, the frame that reaches it included.
    uint64_t run(uint32_t frames) const { return step ? (end - head + step - 1) / step : frames; }
    // The sample at the head, blended toward the next by bits 8-15 of the fraction:
    // a x (256 - f) + b x f, which always lies in -32768..32512, the 16-bit value the
    // blend has always produced.
    int32_t sample() const
    {
        const uint64_t at = head >> 16;
        const int32_t f = static_cast<int32_t>((head >> 8) & 0xFF);
        const int32_t a = smp[at];
        return a * 256 + (smp[at + 1] - a) * f;
    }
    // After a run: false when a one-shot buffer has ended; a looping one wraps.
    bool wrap(SoundBuffer& b)
    {
        if (head < end)
            return true;
        if (!b.looping) {
            b.playing = false;
            b.position = 0;
            b.subPosition = 0;
            return false;
        }
        head = (((head >> 16) % b.size) << 16) | (head & 0xFFFF);
        return true;
    }
    void store(SoundBuffer& b) const
    {
        b.position = static_cast<uint32_t>(head >> 16);
        b.subPosition = static_cast<uint32_t>(head & 0xFFFF);
    }
};
} // namespace

void SoundBuffer::Mix(int32_t* accumulator, uint32_t frames)
{
    if (!readyToMix())
        return;
    Voice v(*this);
    int32_t* out = accumulator;
    const bool vector = useVectorMixing();
    while (frames > 0) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(v.run(frames), frames));
        uint32_t i = 0;
#ifdef TOLVA_MIX_AVX2
        if (vector && n >= 8 && v.step <= kVectorMaxStep) {
            i = mixRunAvx2(v.smp, v.head, static_cast<uint32_t>(v.step), n, v.lg, v.rg, out);
            out += 2 * size_t(i);
            v.head += uint64_t(i) * v.step;
        }
#else
        (void)vector;
#endif
        for (; i < n; ++i) {
            const int32_t s = v.sample();
            out[0] += (s * v.lg) >> 8;
            out[1] += (s * v.rg) >> 8;
            out += 2;
            v.head += v.step;
        }
        frames -= n;
        if (!v.wrap(*this))
            return;
    }
    v.store(*this);
}

void SoundBuffer::MixPair(SoundBuffer& first, SoundBuffer& second, int32_t* accumulator,
                          uint32_t frames)
{
    // Two buffers in one pass read and write the accumulator once for both; the sums are
    // the same as mixing them one after the other, which is what the vector path does.
    if (useVectorMixing()) {
        first.Mix(accumulator, frames);
        second.Mix(accumulator, frames);
        return;
    }
    if (!first.readyToMix()) {
        second.Mix(accumulator, frames);
        return;
    }
    if (!second.readyToMix()) {
        first.Mix(accumulator, frames);
        return;
    }
    Voice a(first);
    Voice b(second);
    using Pair = int32_t __attribute__((vector_size(8)));
    const Pair gainsA = {a.lg, a.rg};
    const Pair gainsB = {b.lg, b.rg};
    int32_t* out = accumulator;
    while (frames > 0) {
        uint64_t run = std::min(a.run(frames), b.run(frames));
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(run, frames));
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t sa = a.sample();
            const int32_t sb = b.sample();
            // Left and right as one vector pair: the same products, shifts and sums, with
            // the four gains held outside the general registers.
            Pair acc;
            std::memcpy(&acc, out, sizeof acc);
            acc += ((Pair{sa, sa} * gainsA) >> 8) + ((Pair{sb, sb} * gainsB) >> 8);
            std::memcpy(out, &acc, sizeof acc);
            out += 2;
            a.head += a.step;
            b.head += b.step;
        }
        frames -= n;
        bool aGoes = a.wrap(first);
        bool bGoes = b.wrap(second);
        if (!aGoes || !bGoes) {
            // One (or both) ended: the other finishes the frames alone.
            if (aGoes) {
                a.store(first);
                first.Mix(out, frames);
            } else if (bGoes) {
                b.store(second);
                second.Mix(out, frames);
            }
            return;
        }
    }
    a.store(first);
    b.store(second);
}

bool VectorMixingAvailable()
{
#ifdef TOLVA_MIX_AVX2
    return cpuHasAvx2();
#else
    return false;
#endif
}

void SetVectorMixing(bool enabled)
{
    AudioDeviceLock lock;
    s_vectorMixing = enabled;
}

} // namespace tolva::audio
