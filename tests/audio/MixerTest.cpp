/*
 * Checks the software mixer against exact sample values: millibel conversion to level and pan, the
 * per-frame step from frequency and output rate, golden renders of tiny buffers, clipping,
 * end-of-buffer handling, and the tick fired between frames. Buffers join a global live list when
 * constructed and leave it when destroyed, so each test's local buffers are mixed only while they
 * exist. Larger tests compare renders made in pieces with whole ones, and a joint mix with the
 * clipped sum of each voice alone. A seeded random mix is compared with a fixed digest on both
 * plain and vector paths.
 */
#include "tests/audio/AudioFixture.h"

#include "audio/SoundBuffer.h"
#include "tests/support/Digest.h"

#include <algorithm>
#include <memory>
#include <random>

using namespace tolva::audio;

namespace {

// Fills a new buffer through Lock and Unlock, which hand out a writable pointer to its samples;
// the second Lock argument is null.
std::unique_ptr<SoundBuffer> makeBuffer(const std::vector<int8_t>& samples)
{
    auto b = std::make_unique<SoundBuffer>(static_cast<uint32_t>(samples.size()));
    int8_t* data = nullptr;
    b->Lock(&data, nullptr);
    std::copy(samples.begin(), samples.end(), data);
    b->Unlock();
    return b;
}

} // namespace

TEST(SoundLevels, MillibelToScaleFollowsTheDecibelCurve)
{
    // Zero and above give full scale 256; −600 mB halves it to 128 and −2000 mB gives 25, about a
    // tenth. At −4816 the scale is still 1, and one millibel lower gives 0. The integer extremes
    // must map to the same limits as their neighbours.
    const std::pair<int, int> cases[] = {
        {0, 256},     {-1, 255},    {-10, 253},   {-100, 228},  {-440, 154},  {-600, 128},
        {-784, 103},  {-1000, 80},  {-1240, 61},  {-1416, 50},  {-2000, 25},  {-2040, 24},
        {-2560, 13},  {-4000, 2},   {-4816, 1},   {-4817, 0},   {100, 256},   {-20000, 0},
        {-10000, 0},  {INT32_MIN, 0}, {INT32_MAX, 256}};
    for (auto [mB, scale] : cases)
        EXPECT_EQ(MillibelToScale(mB), scale) << mB << " mB";
    // The gain falls to a tenth at −2000 mB and is capped at 1 above zero.
    EXPECT_FLOAT_EQ(MillibelToGain(-2000), 0.1f);
    EXPECT_FLOAT_EQ(MillibelToGain(500), 1.0f);
}

TEST_F(MixerFixture, FrequencyStepIsHzTimes65536OverTheOutputRate)
{
    SoundBuffer b(4);
    // The step is hz × 65536 / rate, truncated: 22050 gives 30105.6, stored as 30105, and 24000
    // gives half a sample per frame, 32768.
    const std::pair<int32_t, uint32_t> at48000[] = {
        {22050, 30105}, {24000, 32768}, {96000, 131072}, {204000, 278528}, {8100, 11059}, {35456, 48409}};
    for (auto [hz, step] : at48000) {
        b.SetFrequency(hz);
        EXPECT_EQ(b.step, step) << hz << " Hz";
        EXPECT_EQ(b.frequency, hz);
    }
    g_OutputRate = 44100;
    b.SetFrequency(22050);
    EXPECT_EQ(b.step, 32768u);
    // No device was ever opened: no rate to divide by, and the buffer does not advance.
    g_OutputRate = 0;
    b.SetFrequency(22050);
    EXPECT_EQ(b.step, 0u);
}

TEST_F(MixerFixture, NewBufferIsSilentAndPanExtremesSilenceOneSide)
{
    SoundBuffer b(3);
    EXPECT_EQ(b.samples[0], -128);
    EXPECT_EQ(b.samples[3], -128);
    EXPECT_EQ(b.volumeScale, 0);
    EXPECT_EQ(b.leftPanScale, 256);
    EXPECT_EQ(b.rightPanScale, 256);
    b.SetFrequency(48000);
    b.Play(true);
    auto out = render(8);
    // Volume scale 0 silences the output whatever the samples hold.
    EXPECT_EQ(out, std::vector<int16_t>(16, 0));

    // ±10000 mB drives the far side's scale to 0 while the near side stays at 256.
    b.SetPan(10000);
    EXPECT_EQ(b.leftPanScale, 0);
    EXPECT_EQ(b.rightPanScale, 256);
    b.SetPan(-10000);
    EXPECT_EQ(b.leftPanScale, 256);
    EXPECT_EQ(b.rightPanScale, 0);
    b.SetVolume(-10000);
    EXPECT_EQ(b.volumeScale, 0);
}

// One golden render: the buffer's settings, the exact left and right samples expected, and whether
// the buffer is still playing afterwards.
struct GoldenMix {
    const char* name;
    std::vector<int8_t> samples;
    bool loop;
    int32_t hz;
    int32_t volume;
    int32_t pan;
    std::vector<int16_t> left;
    std::vector<int16_t> right;   // empty: the same as left
    bool playingAfter;
};

TEST_F(MixerFixture, GoldenMixesOfSmallBuffers)
{
    // At full level and centre pan, each output is the sample × 256, so 10 gives 2560. At half
    // speed the mixer interpolates halfway between samples (10, 15, 20, …). After the last sample
    // 40, a one-shot blends toward 0 (20, giving 5120), while a loop blends toward its first
    // sample (25, giving 6400).
    const GoldenMix cases[] = {
        {"loop at 2 samples per frame never stops", {10, 20, 30, 40}, true, 96000, 0, 0,
         {2560, 7680, 2560, 7680, 2560, 7680, 2560, 7680}, {}, true},
        {"one-shot at half speed blends its last sample toward 0 and stops", {10, 20, 30, 40},
         false, 24000, 0, 0, {2560, 3840, 5120, 6400, 7680, 8960, 10240, 5120, 0, 0, 0}, {}, false},
        {"loop at half speed blends its last sample toward the first", {10, 20, 30, 40}, true,
         24000, 0, 0, {2560, 3840, 5120, 6400, 7680, 8960, 10240, 6400, 2560, 3840}, {}, true},
        {"22050 Hz at 48000 steps 30105/65536 per frame", {0, 100}, false, 22050, 0, 0,
         {0, 11700, 23500, 16000, 4200, 0, 0}, {}, false},
        {"-600 mB halves the level", {100}, true, 48000, -600, 0, {12800, 12800, 12800}, {}, true},
        {"pan -2560 mB, full scale clips to -32767", {127, -128}, true, 48000, 0, -2560,
         {32512, -32767, 32512, -32767}, {1651, -1664, 1651, -1664}, true},
        {"pan +10000 mB is right only", {100}, true, 48000, 0, 10000, {0, 0}, {25600, 25600}, true},
        {"negative products shift toward minus infinity", {-1, 0}, true, 24000, -1, 0,
         {-255, -128, 0, -128, -255}, {}, true},
    };
    for (const GoldenMix& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBuffer(c.samples);
        b->SetFrequency(c.hz);
        b->SetVolume(c.volume);
        b->SetPan(c.pan);
        b->Play(c.loop);
        auto out = render(static_cast<uint32_t>(c.left.size()));
        // Pan −2560 mB keeps left at 256 and puts right at 13: 127 × 13 = 1651 and −128 × 13 =
        // −1664. On the left, −128 × 256 = −32768 is clipped to −32767.
        EXPECT_EQ(channel(out, 0), c.left);
        // Volume −1 mB gives scale 255; the midpoint −0.5 × 255 = −127.5 rounds down to −128.
        EXPECT_EQ(channel(out, 1), c.right.empty() ? c.left : c.right);
        EXPECT_EQ(b->playing, c.playingAfter);
        // A buffer that has played out is rewound, so both its position and its fraction are 0.
        if (!c.playingAfter) {
            EXPECT_EQ(b->position, 0u);
            EXPECT_EQ(b->subPosition, 0u);
        }
    }
}

TEST_F(MixerFixture, SumsOfSeveralVoicesClipToPlusOrMinus32767)
{
    std::vector<std::unique_ptr<SoundBuffer>> voices;
    for (int i = 0; i < 2; ++i) {
        voices.push_back(makeBuffer({127, -128}));
        voices.back()->SetFrequency(48000);
        voices.back()->SetVolume(0);
        voices.back()->Play(true);
    }
    auto out = render(2);
    // Each voice gives 127 × 256 = 32512 or −32768; the sums 65024 and −65536 are clipped to
    // ±32767.
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32767, -32767}));
}

TEST_F(MixerFixture, OneShotRestartsFromTheBeginningAfterItEnded)
{
    auto b = makeBuffer({10, 20});
    b->SetFrequency(48000);
    b->SetVolume(0);
    b->Play(false);
    // At one sample per frame the two samples give 2560 and 5120 and the one-shot then ends; a
    // second Play starts again at the first sample.
    EXPECT_EQ(channel(render(3), 0), (std::vector<int16_t>{2560, 5120, 0}));
    b->Play(false);
    EXPECT_EQ(channel(render(1), 0), (std::vector<int16_t>{2560}));
}

TEST_F(MixerFixture, HeadBeyondTheEndCountsAsTheEnd)
{
    auto b = makeBuffer({10, 20, 30, 40});
    b->SetFrequency(48000);
    b->SetVolume(0);
    // A head past the 4-sample end ends a one-shot at once, producing silence and a rewind.
    b->SetPosition(10);
    b->Play(false);
    EXPECT_EQ(render(2), std::vector<int16_t>(4, 0));
    EXPECT_FALSE(b->playing);
    EXPECT_EQ(b->position, 0u);

    b->SetPosition(10);
    b->Play(true);
    // For a loop, the same head yields samples 30 and 40 and then wraps to 10.
    EXPECT_EQ(channel(render(3), 0), (std::vector<int16_t>{7680, 10240, 2560}));
}

TEST_F(MixerFixture, ZeroLengthBufferIsNeverPlayed)
{
    SoundBuffer b(0);
    b.SetFrequency(22050);
    b.SetVolume(0);
    b.Play(true);
    EXPECT_FALSE(b.playing);
    b.playing = true;   // even forced on, mixing it adds nothing and reads nothing
    EXPECT_EQ(render(4), std::vector<int16_t>(8, 0));
}

TEST_F(MixerFixture, LongRendersMatchTheSameFramesRenderedInCallbackSizedPieces)
{
    // Builds fresh buffers on every call, so both runs start from the same state, and the buffers
    // leave the live list when the lambda returns.
    auto run = [](const std::vector<uint32_t>& pieces) {
        auto a = makeBuffer({1, 50, -70, 90, -3, 127, -128});
        auto b = makeBuffer({100, -100, 20});
        a->SetFrequency(31000);
        a->SetVolume(-300);
        a->SetPan(-700);
        b->SetFrequency(53000);
        b->SetVolume(-100);
        b->SetPan(1200);
        a->Play(true);
        b->Play(true);
        std::vector<int16_t> all;
        for (uint32_t n : pieces) {
            auto part = render(n);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    // The whole render and the pieced one must match, so the fractional position carries over
    // exactly between calls.
    EXPECT_EQ(run({5000}), run({1024, 1024, 2952}));
}

TEST_F(MixerFixture, VoicesMixedTogetherSumExactlyWhatEachMixesAlone)
{
    // Odd voices: one-shots ending inside a callback, a head beyond the end, a one-sample
    // loop, a standing head, large steps, and a zero-length buffer among them.
    struct Spec {
        std::vector<int8_t> samples;
        bool loop;
        int32_t hz, volume, pan;
        uint32_t start;
    };
    const Spec specs[] = {
        {{10, -20, 30, -40, 50}, false, 30000, -300, -500, 0},
        {{90, 80, -70}, true, 71000, -100, 900, 1},
        {{1}, true, 12345, 0, 0, 0},
        {{-5, 5, -5, 5, 9, 9, 9}, false, 48000, -50, 2000, 3},
        {{100, -100}, true, 0, -700, -2000, 0},
        {{7, 7, 7, 7}, false, 11025, 0, 0, 9},
        {{}, true, 22050, 0, 0, 0},
        {{60, -60, 60}, true, 190000, -200, 300, 2},
        {{33, 44, 55, 66, 77, 88}, false, 5000, -20, -100, 0},
    };
    const uint32_t frames = 3000;
    std::vector<std::unique_ptr<SoundBuffer>> voices;
    auto start = [&](size_t i) {
        const Spec& sp = specs[i];
        auto& b = voices[i];
        b->SetFrequency(sp.hz);
        b->SetVolume(sp.volume);
        b->SetPan(sp.pan);
        b->SetPosition(sp.start);
        b->Play(sp.loop);
    };
    for (const Spec& sp : specs)
        voices.push_back(makeBuffer(sp.samples));
    // Summed in 32 bits, so the reference can go beyond 16 bits before the final clamp.
    std::vector<int32_t> separate(2 * frames, 0);
    for (size_t i = 0; i < voices.size(); ++i) {
        // Each voice is rendered alone and then stopped, so it stays silent during the next
        // voice's render.
        start(i);
        auto out = render(frames);
        for (size_t k = 0; k < out.size(); ++k)
            separate[k] += out[k];
        voices[i]->Stop();
    }
    // start sets the head again, so every voice begins the joint render in the same state as its
    // solo render.
    for (size_t i = 0; i < voices.size(); ++i)
        start(i);
    auto together = render(frames);
    for (size_t k = 0; k < together.size(); ++k)
        ASSERT_EQ(together[k], std::clamp(separate[k], -32767, 32767)) << "sample " << k;
}

namespace {
// Globals because tick callbacks take no arguments; each test resets the count itself.
int s_ticks = 0;
SoundBuffer* s_toggled = nullptr;
void countTick() { ++s_ticks; }
void toggleTick()
{
    ++s_ticks;
    // Odd ticks set full level and even ticks silence the buffer.
    s_toggled->SetVolume(s_ticks % 2 ? 0 : -10000);
}
} // namespace

TEST_F(MixerFixture, TickComesEvery2400FramesAt50msAcrossCallbacks)
{
    s_ticks = 0;
    SetMixerTickCallback(countTick);
    // A callback alone does not make the tick active; a period is also needed.
    EXPECT_FALSE(IsMixerTickActive());
    SetMixerTickPeriod(50);
    EXPECT_TRUE(IsMixerTickActive());
    // Ticks fall at frames 0, 2400, 4800, 7200 and 9600; after each 1024-frame call, the count is
    // the number of those frames already rendered.
    const int expected[] = {1, 1, 2, 2, 3, 3, 3, 4, 4, 5};
    for (int call = 0; call < 10; ++call) {
        render(1024);
        EXPECT_EQ(s_ticks, expected[call]) << "after call " << call + 1;
    }
}

TEST_F(MixerFixture, TickGovernsTheFramesThatFollowIt)
{
    auto b = makeBuffer({100});
    b->SetFrequency(48000);
    b->Play(true);
    s_ticks = 0;
    s_toggled = b.get();
    SetMixerTickCallback(toggleTick);
    SetMixerTickPeriod(50);
    auto left = channel(render(3 * 2400), 0);
    for (size_t i = 0; i < left.size(); ++i) {
        // Tick 1 fires before frame 0 and sets full level, so frames 0 to 2399 are 100 × 256 =
        // 25600; tick 2 at frame 2400 silences the next 2400 frames, and tick 3 restores full
        // level.
        int16_t want = (i / 2400) % 2 == 0 ? 25600 : 0;
        ASSERT_EQ(left[i], want) << "frame " << i;
    }
}

TEST_F(MixerFixture, LongTickPeriodDoesNotOverflow)
{
    s_ticks = 0;
    SetMixerTickCallback(countTick);
    SetMixerTickPeriod(65535);   // 3145680 frames at 48000 Hz
    // One frame past a full period: the ticks at frame 0 and frame 3145680 give exactly 2.
    uint32_t left = 3145681;
    std::vector<int16_t> scratch(2 * 4096);
    while (left) {
        uint32_t n = std::min<uint32_t>(left, 4096);
        MixerRender(scratch.data(), n);
        left -= n;
    }
    EXPECT_EQ(s_ticks, 2);
}

struct EffectMode {
    int mode;
    bool playing;
    bool looping;
    uint32_t position;
};

TEST_F(MixerFixture, PlaySoundEffectModes)
{
    // Effect calls act only while the sound system is marked initialised.
    g_SoundInitialised = true;
    g_SoundSlots[5] = makeBuffer({1, 2, 3, 4});
    SoundBuffer& b = *g_SoundSlots[5];
    const EffectMode cases[] = {
        {-1, true, true, 2},   // loops, from where it stands
        {0, false, true, 2},   // stops
        {1, true, false, 0},   // once, from the start
        {5, true, true, 2},    // anything else: nothing
        {2, true, true, 2},
    };
    for (const EffectMode& c : cases) {
        SCOPED_TRACE(c.mode);
        b.Play(true);
        b.SetPosition(2);
        PlaySoundEffect(5, c.mode);
        EXPECT_EQ(b.playing, c.playing);
        EXPECT_EQ(b.looping, c.looping);
        EXPECT_EQ(b.position, c.position);
    }
    b.Stop();
    // Out-of-range slots and the empty slot 7 are ignored by every call, so slot 5 stays stopped.
    for (int slot : {-1, 256, 7, INT32_MIN, INT32_MAX}) {
        PlaySoundEffect(slot, 1);
        PlaySoundObject(slot, -1);
        SetSoundFrequency(slot, 10);
    }
    EXPECT_FALSE(b.playing);
    PlaySoundObject(5, 1);
    EXPECT_TRUE(b.playing);

    SetSoundFrequency(5, 2195);
    EXPECT_EQ(b.frequency, 22050);
    SetSoundVolume(5, 300);
    // Volumes above the top of the range clamp to full scale 256.
    EXPECT_EQ(b.volumeScale, 256);
    SetSoundVolume(5, 50);   // -2000 mB
    EXPECT_EQ(b.volumeScale, 25);
    SetSoundPan(5, 256);
    EXPECT_EQ(b.leftPanScale, 256);
    EXPECT_EQ(b.rightPanScale, 256);
    SetSoundPan(5, 0);       // -2560 mB
    EXPECT_EQ(b.rightPanScale, 13);
}

TEST_F(MixerFixture, EffectCallsDoNothingWhileTheSoundSystemIsOff)
{
    g_SoundInitialised = false;
    g_SoundSlots[1] = makeBuffer({1, 2});
    PlaySoundEffect(1, 1);
    PlaySoundObject(1, -1);
    SetSoundFrequency(1, 100);
    EXPECT_FALSE(g_SoundSlots[1]->playing);
    EXPECT_EQ(g_SoundSlots[1]->frequency, 0);
}

TEST_F(MixerFixture, ZeroLengthEffectIsNotPlayed)
{
    g_SoundInitialised = true;
    // A zero-length slot is refused in both one-shot and looping modes.
    g_SoundSlots[9] = std::make_unique<SoundBuffer>(0);
    PlaySoundEffect(9, 1);
    EXPECT_FALSE(g_SoundSlots[9]->playing);
    PlaySoundEffect(9, -1);
    EXPECT_FALSE(g_SoundSlots[9]->playing);
}

TEST_F(MixerFixture, DestroyedBuffersLeaveTheLiveList)
{
    auto a = std::make_unique<SoundBuffer>(1);
    auto b = std::make_unique<SoundBuffer>(1);
    auto c = std::make_unique<SoundBuffer>(1);
    // Each new buffer becomes the list head and links to the previous one: c, then b, then a.
    EXPECT_EQ(g_SoundBufferList, c.get());
    b.reset();
    // Removing the middle buffer links c straight to a; removing the head makes the next buffer
    // the head.
    EXPECT_EQ(c->next, a.get());
    c.reset();
    EXPECT_EQ(g_SoundBufferList, a.get());
    a.reset();
    EXPECT_EQ(g_SoundBufferList, nullptr);
}

// A second of many voices of every size, pitch, level and pan, one-shots among them that end
// mid-callback, rendered in callback-sized pieces.
std::vector<int16_t> renderManyVoices()
{
    // Fixed seed: the voices, and so the digest, depend on the exact order of the rng calls below.
    std::mt19937 rng(7);
    std::vector<std::unique_ptr<SoundBuffer>> voices;
    for (int i = 0; i < 67; ++i) {
        std::vector<int8_t> samples(size_t(1u + rng() % 9000));
        for (int8_t& s : samples)
            s = static_cast<int8_t>(int(rng() % 256) - 128);
        auto b = makeBuffer(samples);
        b->SetFrequency(int32_t(rng() % 200000));
        b->SetVolume(-int32_t(rng() % 3000));
        b->SetPan(int32_t(rng() % 4001) - 2000);
        // Half the voices start at 0 and the rest at a head of up to 9999, which may lie past
        // their end.
        b->SetPosition(rng() % 2 ? 0 : uint32_t(rng() % 10000));
        // About one voice in four is a one-shot.
        b->Play(rng() % 4 != 0);
        voices.push_back(std::move(b));
    }
    std::vector<int16_t> all;
    // 46 calls of 1024 frames, then one of 896, for 48000 frames in all.
    for (uint32_t done = 0; done < 48000; done += 1024) {
        const uint32_t n = std::min<uint32_t>(1024, 48000 - done);
        std::vector<int16_t> out(2 * size_t(n));
        MixerRender(out.data(), n);
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

// Pinned to the digest of a mixer known to be right: however the voices are mixed (paired,
// vectorised), the output stays this, on the vector path and on the plain one.
TEST_F(MixerFixture, ManyVoicesKeepTheirMixOnEveryPath)
{
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector path" : "plain path");
        // The vector pass is skipped where that path is not available.
        if (vector && !VectorMixingAvailable())
            continue;
        // Vector mixing is switched back on after each render, whichever path was tested.
        SetVectorMixing(vector);
        const std::vector<int16_t> out = renderManyVoices();
        SetVectorMixing(true);
        EXPECT_EQ(digestHex(digestOf(std::span<const int16_t>(out))), "616c026b2c634124");
    }
}
