/*
 * Tests the sound system's start and stop cycle, the building of effect slots from Synthra files,
 * and the sample audio writer. The fixture sets the dummy SDL driver, writes sample data into a
 * temporary folder on request, and tears down by shutting the system down and clearing the music
 * player hooks, so every fixture test ends with a stopped system. Hook tests count startups and
 * shutdowns through file-scope variables that each such test resets first. Device tests switch to
 * the disk driver and compare its raw file sample for sample with what the fixture's render helper
 * produces for the same buffer.
 */
#include "tests/audio/AudioFixture.h"

#include "audio/SoundSystem.h"
#include "audio/Synthra.h"
#include "audio/WaveTable.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"
#include "tools/SampleAudio.h"

#include "tests/support/ScopedEnv.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

using namespace tolva::audio;
using namespace tolva::tools;

namespace {

class SoundSystemFixture : public MixerFixture {
protected:
    // Tests get the silent real-time driver unless they ask for another one.
    ScopedEnv m_driver{"SDL_AUDIODRIVER", "dummy"};
    // Shuts down before clearing the hooks, so a running system's shutdown still reaches the hooks
    // a test installed, and no test's hooks outlive it.
    void TearDown() override
    {
        ShutdownSoundSystem();
        SetMusicPlayerHooks({});
        MixerFixture::TearDown();
    }
    std::string sampleData()
    {
        // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
        // returning void.
        std::string data = m_dir.file("data");
        EXPECT_TRUE(WriteSampleAudio(data));
        return data;
    }
    // Expected buffer length of a sample effect: the largest size among its channels marked in
    // use, so sizes 1000 (used), 5000 (unused) and 3000 (used) give 3000, and 0 if none is used.
    static uint32_t longestChannel(int slot)
    {
        int most = 0;
        for (const auto& c : MakeSampleSynthraEffect(slot))
            if (c.use)
                most = std::max(most, c.size);
        return uint32_t(most);
    }
    TempDir m_dir;
};

// The hook lambdas capture nothing, so they record through these variables; they persist between
// tests, which is why each test using them resets them.
int s_startups = 0;
int s_shutdowns = 0;
std::string s_startFolder;

} // namespace

TEST_F(SoundSystemFixture, StartBuildsEveryEffectAndStopKeepsThem)
{
    std::string data = sampleData();
    tolva::console::Capture cap;
    ASSERT_TRUE(InitSoundSystem(data)) << cap.text();
    EXPECT_TRUE(g_SoundInitialised);
    EXPECT_NE(g_AudioDevice, 0u);
    EXPECT_EQ(g_OutputRate, 48000u);
    EXPECT_EQ(g_SynthraSoundCount, 86);

    // Marks every listed slot so the second loop can check that slots with no listed effect stay
    // empty.
    std::vector<bool> listed(tolva::audio::kSoundSlotCount, false);
    uint32_t total = 0;
    for (const SynthraEffectRow& row : SynthraEffectList()) {
        listed[size_t(row.slot)] = true;
        ASSERT_TRUE(g_SoundSlots[size_t(row.slot)]) << row.slot;
        EXPECT_EQ(g_SoundSlots[size_t(row.slot)]->size, longestChannel(row.slot)) << row.slot;
        total += longestChannel(row.slot);
    }
    for (int slot = 0; slot < tolva::audio::kSoundSlotCount; ++slot) {
        if (!listed[size_t(slot)]) {
            EXPECT_FALSE(g_SoundSlots[size_t(slot)]) << slot;
        }
    }
    char line[64];
    // The console line carries the sum of all effect sizes padded to four digits: a total of 950
    // prints "Synthra size: 0950\r\n".
    std::snprintf(line, sizeof line, "Synthra size: %04u\r\n", total);
    EXPECT_EQ(cap.text(), line);

    // Effects play while the system runs.
    PlaySoundEffect(150, -1);
    EXPECT_TRUE(g_SoundSlots[150]->playing);
    PlaySoundEffect(150, 0);

    // Keeps the raw pointer to show that shutdown leaves the buffers in place, and that playing
    // one afterwards starts nothing.
    SoundBuffer* kept = g_SoundSlots[1].get();
    ShutdownSoundSystem();
    EXPECT_FALSE(g_SoundInitialised);
    EXPECT_EQ(g_AudioDevice, 0u);
    EXPECT_EQ(g_SoundSlots[1].get(), kept);
    PlaySoundEffect(1, 1);
    EXPECT_FALSE(kept->playing);
    ShutdownSoundSystem();   // a second stop does nothing
}

TEST_F(SoundSystemFixture, EachLoadRestartsTheSystemAndRebuildsTheEffects)
{
    std::string data = sampleData();
    s_startups = s_shutdowns = 0;
    SetMusicPlayerHooks({[](const std::string& folder) { ++s_startups; s_startFolder = folder; },
                         [] { ++s_shutdowns; }});
    tolva::console::Capture cap;
    for (int load = 1; load <= 3; ++load) {
        // On the first pass this stops a system that is not running, which calls no shutdown hook;
        // so after load 1, 2, 3 the shutdowns are 0, 1, 2, and the final stop makes 3.
        ShutdownSoundSystem();
        SoundBuffer* before = g_SoundSlots[7].get();
        ASSERT_TRUE(InitSoundSystem(data));
        ASSERT_TRUE(InitSoundSystem(data));   // already running: nothing more is opened
        // Each start builds new buffers rather than reusing the old ones.
        EXPECT_NE(g_SoundSlots[7].get(), before);
        EXPECT_EQ(s_startups, load);
        EXPECT_EQ(s_shutdowns, load - 1);
    }
    EXPECT_EQ(s_startFolder, data);
    ShutdownSoundSystem();
    ShutdownSoundSystem();
    EXPECT_EQ(s_shutdowns, 3);
}

TEST_F(SoundSystemFixture, MissingAndMalformedFilesLeaveTheirSlotsAsTheyWere)
{
    std::string data = sampleData();
    // The size field is not a number, so the file fails to parse and slot 2 keeps the buffer
    // placed below.
    ASSERT_TRUE(writeBytes(data + "/Synthra/002.qvt", "use  :1\nsize :abc\n"));
    ASSERT_TRUE(tolva::fs::removeFile(data + "/Synthra/003.qvt"));
    // The second channel is off: only the first sounds, although the third is in use.
    SampleSynthraEffect four = MakeSampleSynthraEffect(4);
    four[1].use = 0;
    four[2] = four[0];
    four[2].size = four[0].size * 2;
    ASSERT_TRUE(writeBytes(data + "/Synthra/004.qvt", FormatSynthraFile(four)));
    // A first channel that is off gives no sound at all.
    SampleSynthraEffect five = MakeSampleSynthraEffect(5);
    five[0].use = 0;
    ASSERT_TRUE(writeBytes(data + "/Synthra/005.qvt", FormatSynthraFile(five)));

    // Distinct sizes mark these buffers, so the checks can tell whether the start replaced or kept
    // them.
    g_SoundSlots[2] = std::make_unique<SoundBuffer>(11);
    g_SoundSlots[3] = std::make_unique<SoundBuffer>(12);
    g_SoundSlots[5] = std::make_unique<SoundBuffer>(13);
    SoundBuffer* two = g_SoundSlots[2].get();
    SoundBuffer* three = g_SoundSlots[3].get();
    SoundBuffer* fiveBuffer = g_SoundSlots[5].get();
    tolva::console::Capture cap;
    ASSERT_TRUE(InitSoundSystem(data));
    EXPECT_EQ(g_SoundSlots[2].get(), two);
    EXPECT_EQ(g_SoundSlots[3].get(), three);
    EXPECT_EQ(g_SoundSlots[5].get(), fiveBuffer);
    // Channel 2 is twice as long but follows the unused channel 1, so only channel 0's size
    // counts.
    EXPECT_EQ(g_SoundSlots[4]->size, uint32_t(four[0].size));
    EXPECT_TRUE(cap.contains("ERROR: LoadSynthraFile() - \"" + data + "/Synthra/002.qvt\" is malformed"));
    // Only file 003 was removed; the malformed 002 counts as present.
    EXPECT_TRUE(cap.contains("WARNING: InitSoundSystem() - 1 of 86 sound effect files are missing"));
}

TEST_F(SoundSystemFixture, FolderWithoutEffectsStillStartsTheSystem)
{
    tolva::console::Capture cap;
    // A folder that does not exist still starts the device, with every slot left empty.
    ASSERT_TRUE(InitSoundSystem(m_dir.file("nowhere"))) << cap.text();
    EXPECT_TRUE(g_SoundInitialised);
    EXPECT_TRUE(cap.contains("86 of 86 sound effect files are missing"));
    EXPECT_TRUE(cap.contains("Synthra size: 0000\r\n"));
    for (const auto& slot : g_SoundSlots)
        EXPECT_FALSE(slot);
}

TEST_F(SoundSystemFixture, WithoutAnAudioDriverTheSystemStaysOffAndCallsDoNothing)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    // A zero rate shows that the calls below need no device rate to do nothing.
    g_OutputRate = 0;   // as in a fresh editor that never had a device
    g_SoundSlots[1] = std::make_unique<SoundBuffer>(4);
    tolva::console::Capture cap;
    EXPECT_FALSE(InitSoundSystem(sampleData()));
    EXPECT_TRUE(cap.contains("SDL INIT ERROR: ")) << cap.text();
    EXPECT_FALSE(g_SoundInitialised);
    EXPECT_EQ(g_AudioDevice, 0u);
    PlaySoundEffect(1, 1);
    PlaySoundEffect(1, -1);
    EXPECT_FALSE(g_SoundSlots[1]->playing);
    // What the music player does with its buffers needs no rate either.
    g_SoundSlots[1]->SetFrequency(22050);
    EXPECT_EQ(g_SoundSlots[1]->step, 0u);
    ShutdownSoundSystem();
}

TEST_F(SoundSystemFixture, DeviceThatDoesNotOpenIsReported)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    // The output file's folder does not exist, so the disk device fails to open.
    ScopedEnv file("SDL_DISKAUDIOFILE", m_dir.file("no-folder/out.raw"));
    s_startups = 0;
    SetMusicPlayerHooks({[](const std::string&) { ++s_startups; }, nullptr});
    tolva::console::Capture cap;
    EXPECT_FALSE(InitSoundSystem(sampleData()));
    EXPECT_TRUE(cap.contains("Failed to open audio device\nSDL Error: ")) << cap.text();
    EXPECT_TRUE(cap.contains("DIRECT SOUND ERROR: ")) << cap.text();
    EXPECT_FALSE(g_SoundInitialised);
    EXPECT_EQ(g_AudioDevice, 0u);
    // The startup hook is not called when the device does not open.
    EXPECT_EQ(s_startups, 0);
}

TEST_F(SoundSystemFixture, PlayedEffectReachesTheDevice)
{
    std::string out = m_dir.file("device.raw");
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", out);
    ASSERT_TRUE(InitSoundSystem(sampleData()));
    ASSERT_EQ(g_OutputRate, 48000u);
    const int slot = 152;   // the shortest effect, about 70 ms
    SoundBuffer& b = *g_SoundSlots[slot];
    PlaySoundEffect(slot, 1);
    // Polls under the device lock for up to three seconds until the effect finishes.
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        AudioDeviceLock lock;
        if (!b.playing)
            break;
    }
    // Gives the device more time to write what it has mixed before it is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ShutdownSoundSystem();

    std::string bytes = readBytes(out);
    std::vector<int16_t> device(bytes.size() / 2);
    std::memcpy(device.data(), bytes.data(), device.size() * 2);

    // Replays the same buffer from its start through the mixer without a device to get the
    // expected samples.
    b.SetPosition(0);
    b.Play(false);
    std::vector<int16_t> expected;
    while (b.playing) {
        auto part = render(1024);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    auto firstSound = [](const std::vector<int16_t>& v) {
        size_t i = 0;
        while (i < v.size() && v[i] == 0)
            ++i;
        // Rounds down to an even index, the start of a two-sample frame: a first nonzero sample at
        // index 5 gives 4.
        return i & ~size_t(1);
    };
    size_t d = firstSound(device);
    size_t e = firstSound(expected);
    ASSERT_LT(e, expected.size());
    ASSERT_LT(d, device.size()) << "nothing but silence reached the device";
    size_t n = expected.size() - e;
    // The device file must hold the whole effect past its first sound, or the comparison would
    // read past its end.
    ASSERT_GE(device.size() - d, n) << "the effect was cut short";
    EXPECT_TRUE(std::equal(expected.begin() + long(e), expected.end(), device.begin() + long(d)));
}

TEST(SampleAudio, WritesTheEffectFilesAndWaveDatDeterministically)
{
    // Two folders written independently must match byte for byte.
    TempDir a, b;
    ASSERT_TRUE(WriteSampleAudio(a.path()));
    ASSERT_TRUE(WriteSampleAudio(b.path()));
    for (const SynthraEffectRow& row : SynthraEffectList()) {
        std::string rel = tolva::fs::toSlashes(row.file);
        std::string text = readBytes(a.path() + "/" + rel);
        ASSERT_FALSE(text.empty()) << rel;
        EXPECT_EQ(text, readBytes(b.path() + "/" + rel));
        SynthraChannels channels{};
        EXPECT_TRUE(LoadSynthraFile(a.path() + "/" + rel, channels));
        EXPECT_NE(channels[0].use, 0) << rel;
        // Each effect's first channel is in use and between 1000 and 22050 samples long.
        EXPECT_GE(channels[0].size, 1000) << rel;
        EXPECT_LE(channels[0].size, 22050) << rel;
    }
    EXPECT_EQ(tolva::fs::listFiles(a.path() + "/Synthra", "*").size(), 86u);
    std::string wave = readBytes(WaveDatPath(a.path()));
    ASSERT_EQ(wave.size(), kWaveDatSize);
    EXPECT_EQ(wave, readBytes(WaveDatPath(b.path())));

    WaveTable table{};
    ASSERT_TRUE(ReadWaveDat(a.path(), table));
    EXPECT_EQ(std::memcmp(table.data(), wave.data(), kWaveDatSize), 0);
    // Every waveform sounds, with headroom left for several tracks.
    for (int w = 0; w < kWaveCount; ++w) {
        // Each waveform spans kWaveLength entries, one after another in the table.
        auto first = table.begin() + w * kWaveLength;
        auto [lo, hi] = std::minmax_element(first, first + kWaveLength);
        EXPECT_LT(*lo, -20) << w;
        EXPECT_GT(*hi, 20) << w;
        // Peaks stay within 100 either way, so several tracks summed keep headroom.
        EXPECT_LE(std::max(-int(*lo), int(*hi)), 100) << w;
    }
}

TEST(SampleAudio, WaveDatOfTheWrongSizeIsRefused)
{
    TempDir dir;
    ASSERT_TRUE(WriteSampleAudio(dir.path()));
    WaveTable table{};
    table.fill(7);
    // Sizes one below and one above the required 25600 bytes, plus an empty file.
    for (size_t size : {size_t(0), size_t(25599), size_t(25601)}) {
        ASSERT_TRUE(writeBytes(WaveDatPath(dir.path()), std::string(size, '\x01')));
        tolva::console::Capture cap;
        EXPECT_FALSE(ReadWaveDat(dir.path(), table)) << size;
        EXPECT_TRUE(cap.contains("ERROR: ReadWaveDat() - ")) << cap.text();
        EXPECT_TRUE(cap.contains("not 25600")) << cap.text();
    }
    tolva::console::Capture cap;
    // A folder with no wave file fails without printing anything.
    EXPECT_FALSE(ReadWaveDat(dir.file("elsewhere"), table));
    EXPECT_EQ(cap.text(), "");
    WaveTable untouched{};
    untouched.fill(7);
    // The table was filled with 7 before the failures, and none of them wrote to it.
    EXPECT_EQ(table, untouched);
}
