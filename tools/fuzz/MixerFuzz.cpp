// libFuzzer target: sounds rendered and mixed as the sound preview and the music player mix
// them. The input is three parts (see fuzz::splitParts): a Synthra file, whose sound is
// built into a slot as the editor builds a mod's sounds; raw 8-bit samples, a buffer of
// their own; and the settings (output rate, each buffer's frequency, volume, pan, start and
// looping, the frames to mix, the mixer's tick period). The vector mixer gives the plain
// loop's sums to the sample and leaves the play heads where the plain loop leaves them;
// two buffers mixed as a pair give the sums of mixing them one after the other; the output
// stays within 16 bits; the tick comes once per period, starting with the first frame.
#include "audio/Mixer.h"
#include "audio/SoundBuffer.h"
#include "audio/Synthra.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tolva::audio;
using namespace tolva::tools;

TOLVA_FUZZ_MAX_LEN(64u << 10)

namespace {
void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

struct Settings {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    uint32_t next(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i, ++at)
            v |= uint32_t(at < n ? p[at] : 0) << (8 * i);
        return v;
    }
};

constexpr int kSynthraSlot = 7;

struct Voices {
    std::unique_ptr<SoundBuffer> raw;
    SoundBuffer* synth = nullptr;
};

// Builds both buffers from the start, set as the settings say, so that every run mixes
// from the same state.
Voices makeVoices(const SynthraChannels* channels, std::string_view samples, Settings s)
{
    Voices v;
    g_SoundSlots[kSynthraSlot].reset();
    if (channels) {
        BuildSynthraSound(channels->data(), 4, kSynthraSlot);
        v.synth = g_SoundSlots[kSynthraSlot].get();
    }
    v.raw = std::make_unique<SoundBuffer>(uint32_t(samples.size()));
    int8_t* to = nullptr;
    v.raw->Lock(&to, nullptr);
    if (!samples.empty())
        std::memcpy(to, samples.data(), samples.size());
    v.raw->Unlock();
    for (SoundBuffer* b : {v.raw.get(), v.synth}) {
        if (!b)
            continue;
        b->SetFrequency(int32_t(s.next(4)));
        b->SetVolume(int32_t(s.next(4)));
        b->SetPan(int32_t(s.next(4)));
        b->SetPosition(s.next(4) % (b->size + 8));
        if (s.next(1) & 1)
            b->Play(s.next(1) & 1);
    }
    return v;
}

struct Head {
    uint32_t position, subPosition;
    bool playing;
    bool operator==(const Head&) const = default;
};
Head headOf(const SoundBuffer* b)
{
    return b ? Head{b->position, b->subPosition, b->playing} : Head{0, 0, false};
}

int g_ticks = 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    const std::vector<std::string_view> parts = fuzz::splitParts(data, size, 3);
    Settings settings{reinterpret_cast<const uint8_t*>(parts[2].data()), parts[2].size()};
    static constexpr uint32_t kRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000};
    g_OutputRate = kRates[settings.next(1) % 7];
    const uint32_t frames = settings.next(2) % 6000 + 1;
    const uint32_t tickPeriod = settings.next(1);

    SynthraChannels channels{};
    std::string error;
    const bool synthOk = ParseSynthraText(parts[0], channels, error);
    for (const SynthraChannel& c : channels)
        if (synthOk && c.size > (1 << 16))
            return 0;   // long sounds make every run slow; the synthra target renders them
    const SynthraChannels* synth = synthOk ? &channels : nullptr;
    const Settings voiceSettings = settings;

    // The plain loop and the vector units over the same voices.
    std::vector<int32_t> plain(2 * size_t(frames)), vector(2 * size_t(frames));
    SetVectorMixing(false);
    Voices a = makeVoices(synth, parts[1], voiceSettings);
    MixSoundBuffers(plain.data(), frames);
    const Head plainRaw = headOf(a.raw.get()), plainSynth = headOf(a.synth);
    a.raw.reset();   // the mixer mixes every live buffer: only one set at a time
    SetVectorMixing(true);
    Voices b = makeVoices(synth, parts[1], voiceSettings);
    MixSoundBuffers(vector.data(), frames);
    if (vector != plain)
        fail("the vector mixer's sums differ from the plain loop's");
    if (headOf(b.raw.get()) != plainRaw || headOf(b.synth) != plainSynth)
        fail("the vector mixer leaves a play head elsewhere than the plain loop");
    const bool pairs = b.synth != nullptr;
    b.raw.reset();

    // A pair against one after the other, in both ways of mixing.
    if (pairs) {
        for (bool vectorOn : {false, true}) {
            SetVectorMixing(vectorOn);
            std::vector<int32_t> pair(2 * size_t(frames)), oneByOne(2 * size_t(frames));
            Voices c = makeVoices(synth, parts[1], voiceSettings);
            SoundBuffer::MixPair(*c.raw, *c.synth, pair.data(), frames);
            const Head pairRaw = headOf(c.raw.get()), pairSynth = headOf(c.synth);
            c.raw.reset();
            Voices d = makeVoices(synth, parts[1], voiceSettings);
            d.raw->Mix(oneByOne.data(), frames);
            d.synth->Mix(oneByOne.data(), frames);
            if (pair != oneByOne)
                fail("a pair mixed together differs from the two mixed one after the other");
            if (pairRaw != headOf(d.raw.get()) || pairSynth != headOf(d.synth))
                fail("a pair mixed together leaves its play heads elsewhere");
        }
    }

    // The device's output, with the tick.
    Voices e = makeVoices(synth, parts[1], voiceSettings);
    g_ticks = 0;
    SetMixerTickCallback([] { ++g_ticks; });
    SetMixerTickPeriod(tickPeriod);
    g_MixerTickCountdown = 0;
    std::vector<int16_t> out(2 * size_t(frames));
    MixerRender(out.data(), frames);
    for (int16_t v : out)
        if (v < -32767)
            fail("the output leaves -32767..32767");
    if (tickPeriod != 0) {
        const uint64_t every = std::max<uint64_t>(1, uint64_t(tickPeriod) * g_OutputRate / 1000);
        if (uint64_t(g_ticks) != (frames + every - 1) / every)
            fail("the tick does not come once per period");
    }
    SetMixerTickPeriod(0);
    SetMixerTickCallback(nullptr);
    g_SoundSlots[kSynthraSlot].reset();
    return 0;
}
