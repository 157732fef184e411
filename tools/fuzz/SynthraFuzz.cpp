// libFuzzer target: any text as a Synthra synthesis file, rendered as the editor renders
// every sound of a mod when it opens. A file that reads renders each channel to the same
// samples every time; the mixed sound is as long as its longest channel and holds the
// saturated sum of the channels; the parallel build of several sounds gives each slot
// exactly the samples of a one-by-one build. A file that does not read leaves the channels
// as they were.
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
#include <string>
#include <string_view>
#include <vector>

using namespace tolva::audio;

// An instrument file may be up to 64 KiB.
TOLVA_FUZZ_MAX_LEN(64u << 10)

namespace {
void fail(const char* what, int channel = -1)
{
    std::fprintf(stderr, "%s (channel %d)\n", what, channel);
    std::abort();
}

std::vector<int8_t> slotSamples(int slot)
{
    const auto& held = g_SoundSlots[size_t(slot)];
    if (!held)
        return {};
    return std::vector<int8_t>(held->samples.get(), held->samples.get() + held->size);
}

bool sameOscillator(const SynthraOscillator& a, const SynthraOscillator& b)
{
    return a.model == b.model && std::memcmp(&a.freq, &b.freq, sizeof a.freq) == 0 && a.top == b.top &&
           a.offset == b.offset;
}

bool sameChannels(const SynthraChannels& x, const SynthraChannels& y)
{
    for (size_t i = 0; i < x.size(); ++i) {
        const SynthraChannel &a = x[i], &b = y[i];
        if (a.use != b.use || a.size != b.size || !sameOscillator(a.main, b.main) ||
            !sameOscillator(a.pitch, b.pitch) || !sameOscillator(a.volume, b.volume) || a.initialY != b.initialY ||
            a.ax != b.ax || a.ay != b.ay || a.bx != b.bx || a.by != b.by || a.cx != b.cx || a.cy != b.cy)
            return false;
    }
    return true;
}

// Longer channels are rendered in full only now and then: each costs milliseconds.
constexpr int32_t kQuickSize = 1 << 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    SynthraChannels channels{};
    for (SynthraChannel& c : channels)
        c.size = 12345;
    const SynthraChannels before = channels;
    std::string error;
    if (!ParseSynthraText(std::string_view(reinterpret_cast<const char*>(data), size), channels, error)) {
        if (!sameChannels(channels, before))
            fail("a file that does not read changed the channels");
        return 0;
    }
    SynthraEnvelope envelope;
    int32_t longest = 0;
    for (const SynthraChannel& channel : channels) {
        SynthraBuildEnvelope(channel, envelope);
        if (channel.size < 0 || channel.size > kSynthraMaxSize)
            fail("a channel size outside 0..kSynthraMaxSize read");
        longest = std::max(longest, channel.size);
    }
    if (longest > kQuickSize && (size % 16) != 0)
        return 0;

    // The channels one by one, and their saturated sum.
    std::vector<uint8_t> mix(size_t(longest), 128);
    std::vector<uint8_t> once, twice;
    for (int c = 0; c < 4; ++c) {
        const SynthraChannel& channel = channels[size_t(c)];
        once.assign(size_t(channel.size) + 1, 0xEE);
        twice.assign(size_t(channel.size) + 1, 0x11);
        SynthraRenderChannel(channel, once.data());
        SynthraRenderChannel(channel, twice.data());
        if (once.back() != 0xEE)
            fail("rendering wrote past the channel's size", c);
        once.pop_back();
        twice.pop_back();
        if (once != twice)
            fail("a channel renders to other samples the second time", c);
        for (size_t i = 0; i < once.size(); ++i)
            mix[i] = uint8_t(std::clamp(int(mix[i]) + int(once[i]) - 128, 0, 255));
    }
    std::vector<int8_t> expected(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        expected[i] = int8_t(mix[i] - 128);

    if (BuildSynthraSound(channels.data(), 4, 1) != uint32_t(longest))
        fail("the sound is not as long as its longest channel");
    if (slotSamples(1) != expected)
        fail("the sound is not the saturated sum of its channels");

    // Three sounds at once: all channels, the first two, and the first alone.
    std::vector<SynthraSoundJob> jobs(3);
    for (int j = 0; j < 3; ++j) {
        jobs[size_t(j)].channels = channels;
        jobs[size_t(j)].count = 4 >> j;
        jobs[size_t(j)].slot = 2 + j;
    }
    BuildSynthraSounds(jobs, 3);
    if (slotSamples(2) != expected)
        fail("the parallel build gives another sound than the one-by-one build");
    for (int j = 1; j < 3; ++j) {
        BuildSynthraSound(channels.data(), jobs[size_t(j)].count, 5);
        if (slotSamples(2 + j) != slotSamples(5))
            fail("the parallel build gives another sound than the one-by-one build", jobs[size_t(j)].count);
    }
    for (int s = 1; s <= 5; ++s)
        g_SoundSlots[size_t(s)].reset();
    return 0;
}
