/*
 * Tests a channel synthesizer from its tables to its files. Waveform tables and the three-segment
 * envelope are checked entry by entry, and single channels rendered to unsigned 8-bit samples are
 * checked against expected bytes or digests. BuildSynthraSound is checked for mixing, clamping and
 * length as it stores into g_SoundSlots. The text reader is checked for exact round trips, loose
 * spacing, independence from the locale, refusals and warnings. Helpers build flat channels and
 * turn sample effects from the tools library into the audio types. MixerFixture tests share
 * g_SoundSlots, so each case reads back only the slot it has just built.
 */
#include "tests/audio/AudioFixture.h"

#include "audio/SoundSystem.h"
#include "audio/Synthra.h"
#include "platform/console.h"
#include "tests/support/Digest.h"
#include "tests/support/TempDir.h"
#include "tools/SampleAudio.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <numeric>

using namespace tolva::audio;
using namespace tolva::tools;

namespace {

// Builds a used channel with a flat envelope: initialY and all three point heights equal
// `envelope`, and all three points sit at x 256, which puts the whole 256-entry table in the first
// segment, so nothing slopes. The main oscillator has no offset, and pitch and volume keep their
// default values.
SynthraChannel flatChannel(int size, int model, double freq, int top, int envelope)
{
    SynthraChannel c;
    c.use = 1;
    c.size = size;
    c.main = {model, freq, top, 0};
    c.initialY = envelope;
    c.ay = c.by = c.cy = envelope;
    c.ax = c.bx = c.cx = 256;
    return c;
}

std::vector<uint8_t> renderChannel(const SynthraChannel& c)
{
    // A negative size gives an empty buffer instead of converting a negative int to a huge size_t.
    // For such sizes the render itself writes nothing, as HostileValuesStayDefined checks.
    std::vector<uint8_t> out(size_t(std::max(c.size, 0)));
    SynthraRenderChannel(c, out.data());
    return out;
}

// Copies a sample effect's four channels field by field into the audio types, so that the
// round-trip test can compare what the reader parses with what the writer was given.
SynthraChannels toChannels(const SampleSynthraEffect& e)
{
    SynthraChannels out{};
    for (size_t i = 0; i < 4; ++i) {
        const SampleSynthraChannel& s = e[i];
        SynthraChannel& c = out[i];
        c.use = s.use;
        c.size = s.size;
        auto osc = [](const SampleSynthraOscillator& o) {
            // The frequency passes through float before widening to double, because the reader
            // reads frequencies as floats. The expected value then carries the same rounding.
            return SynthraOscillator{o.model, double(float(o.freq)), o.top, o.offset};
        };
        c.main = osc(s.main);
        c.pitch = osc(s.pitch);
        c.volume = osc(s.volume);
        c.initialY = s.initialY;
        c.ax = s.ax, c.ay = s.ay, c.bx = s.bx, c.by = s.by, c.cx = s.cx, c.cy = s.cy;
    }
    return out;
}

// Compares every channel field, including an exact double comparison of each frequency. Callers
// that allow rounding must first align the freq fields.
bool sameChannel(const SynthraChannel& a, const SynthraChannel& b)
{
    auto osc = [](const SynthraOscillator& x, const SynthraOscillator& y) {
        return x.model == y.model && x.freq == y.freq && x.top == y.top && x.offset == y.offset;
    };
    return a.use == b.use && a.size == b.size && osc(a.main, b.main) && osc(a.pitch, b.pitch) &&
           osc(a.volume, b.volume) && a.initialY == b.initialY && a.ax == b.ax && a.ay == b.ay &&
           a.bx == b.bx && a.by == b.by && a.cx == b.cx && a.cy == b.cy;
}

// A valid file whose one line is replaced.
std::string withLine(const std::string& label, const std::string& line)
{
    // Replaces the text from the first occurrence of label up to, but not including, that line's
    // newline. The newline and everything after it are kept.
    std::string text = FormatSynthraFile(MakeSampleSynthraEffect(1));
    size_t at = text.find(label);
    // This only records a failure, so a missing label marks the test as failed instead of stopping
    // it.
    EXPECT_NE(at, std::string::npos);
    size_t end = text.find('\n', at);
    return text.substr(0, at) + line + text.substr(end);
}

} // namespace

TEST(SynthraWaveforms, TablesMatchTheirDefinitions)
{
    // The tables are built into zeroed storage, and each one is pinned by a few entries and some
    // aggregates. Table 0 is a sine that peaks at ±63 and sums to 0.
    SynthraWaveforms t{};
    SynthraBuildWaveforms(t);
    const int8_t sine0[] = {0, 1, 3, 4, 6, 7, 9, 10};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t[0][size_t(i)], sine0[i]);
    EXPECT_EQ(t[0][64], 63);   // 6.283184 falls just short of two pi
    EXPECT_EQ(*std::max_element(t[0].begin(), t[0].end()), 63);
    EXPECT_EQ(*std::min_element(t[0].begin(), t[0].end()), -63);
    EXPECT_EQ(std::accumulate(t[0].begin(), t[0].end(), 0), 0);

    // Table 1 rises to 64 at index 64 and then falls by one per step until it reaches -64 at index
    // 192.
    EXPECT_EQ(t[1][63], 63);
    EXPECT_EQ(t[1][64], 64);
    EXPECT_EQ(t[1][65], 63);
    EXPECT_EQ(t[1][66], 62);
    EXPECT_EQ(t[1][191], -63);
    EXPECT_EQ(t[1][192], -64);
    // Tables 2 and 3 run between the extremes in opposite directions across the 256 entries. Table
    // 4 switches from 64 to -64 between index 127 and index 128.
    EXPECT_EQ(t[2][0], -64);
    EXPECT_EQ(t[2][255], 63);
    EXPECT_EQ(t[3][0], 64);
    EXPECT_EQ(t[3][255], -63);
    EXPECT_EQ(t[4][127], 64);
    EXPECT_EQ(t[4][128], -64);

    // Table 5 is fixed, so every build produces it the same way. Its first sixteen entries and its
    // sum pin it.
    const int8_t noise[] = {19, 19, -5, -61, -52, 10, -41, 14, -23, -54, -17, -30, 59, 12, 28, 24};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t[5][size_t(i)], noise[i]) << i;
    EXPECT_EQ(std::accumulate(t[5].begin(), t[5].end(), 0), -320);
}

TEST(SynthraEnvelope, SegmentsRunBetweenTheirPoints)
{
    struct Case {
        int initialY, ax, ay, bx, by, cx, cy;
        std::vector<std::pair<int, int>> entries;
    };
    // Each entry pair is (index, expected value), and segments interpolate with the fraction
    // dropped. In the first case, entry 65 lies on (64,64)→(128,32): 64 - 32·1/64 = 63.5, which
    // gives 63. After cx, the envelope falls from cy toward 0 at 256: 16 - 16·1/64 gives 15 at
    // entry 193. In the far-point case, entry 100 = 100·100/400 = 25 and entry 255 = 63.75, which
    // gives 63.
    const Case cases[] = {
        {0, 64, 64, 128, 32, 192, 16,
         {{0, 0}, {1, 1}, {63, 63}, {64, 64}, {65, 63}, {127, 32}, {128, 32}, {191, 16}, {192, 16},
          {193, 15}, {255, 0}}},
        // ax = bx: the second segment is empty and the envelope jumps to by at bx.
        {63, 64, 63, 64, 32, 255, 0, {{63, 63}, {64, 32}}},
        // An initial value beyond a signed byte wraps, as it was stored.
        {200, 256, 200, 256, 0, 256, 0, {{0, -56}, {255, -56}}},
        // A point before the table is taken as 0: nothing is written before the table.
        {10, -5, 20, 128, 40, 256, 60, {{0, 20}, {127, 39}, {128, 40}, {255, 59}}},
        // A point past the table keeps its true position for the slope; only its segment's
        // end stops at the table's end. First, second and third segment in turn.
        {0, 400, 100, 500, 0, 600, 0, {{0, 0}, {100, 25}, {255, 63}}},
        {64, 64, 64, 320, 0, 400, 0, {{64, 64}, {128, 48}, {255, 16}}},
        {0, 64, 64, 128, 64, 384, 0, {{128, 64}, {192, 48}, {255, 32}}},
    };
    for (const Case& c : cases) {
        SynthraChannel ch;
        ch.initialY = c.initialY;
        ch.ax = c.ax, ch.ay = c.ay, ch.bx = c.bx, ch.by = c.by, ch.cx = c.cx, ch.cy = c.cy;
        SynthraEnvelope env{};
        SynthraBuildEnvelope(ch, env);
        for (auto [i, v] : c.entries)
            EXPECT_EQ(env[size_t(i)], v) << "entry " << i << " of initialY " << c.initialY;
    }
}

TEST(SynthraRender, SquareAndNoiseGiveTheirGoldenSamples)
{
    // With top 64 and a flat envelope of 64, each sample is 128 plus the table entry, so the
    // square's ±64 gives 192 and 64. A freq of 1 plays one table cycle across the channel's size.
    // Over 512 samples, each table entry therefore fills two samples.
    auto square = renderChannel(flatChannel(512, 4, 1, 64, 64));
    EXPECT_EQ(std::vector<uint8_t>(square.begin(), square.begin() + 256), std::vector<uint8_t>(256, 192));
    EXPECT_EQ(std::vector<uint8_t>(square.begin() + 256, square.end()), std::vector<uint8_t>(256, 64));

    const uint8_t noise[] = {147, 147, 123, 67, 76, 138, 87, 142};
    // Size 256 steps through one table-5 entry per sample, and size 512 repeats each entry twice.
    // Entry 19 of the table gives byte 147.
    auto n256 = renderChannel(flatChannel(256, 5, 1, 64, 64));
    auto n512 = renderChannel(flatChannel(512, 5, 1, 64, 64));
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(n256[i], noise[i]);
        EXPECT_EQ(n512[2 * i], noise[i]);
        EXPECT_EQ(n512[2 * i + 1], noise[i]);
    }
    // The same channel twice gives the same bytes, noise included.
    EXPECT_EQ(renderChannel(flatChannel(256, 5, 1, 64, 64)), n256);
}

TEST(SynthraRender, PitchModulationBendsTheMainPhase)
{
    // A rising saw at full depth: the main step starts at half of itself and ends near three
    // times it, so the second half of the sound holds more cycles than the first.
    SynthraChannel c = flatChannel(4096, 4, 16, 64, 64);
    // The pitch oscillator uses table 2, the rising saw, at freq 1 with a depth of 64.
    c.pitch = {2, 1, 64, 0};
    auto out = renderChannel(c);
    // Counts changes between neighbouring samples in [from, to). Each flip of the square counts as
    // one, so more cycles give more edges.
    auto edges = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i)
            n += out[i] != out[i - 1];
        return n;
    };
    EXPECT_LT(edges(0, 2048), edges(2048, 4096));
}

TEST(SynthraRender, HostileValuesStayDefined)
{
    // Depths of 1<<30, INT32_MAX and INT32_MIN push the product of oscillator depth and envelope
    // far beyond 32 bits. Only defined arithmetic is required here, not particular bytes.
    SynthraChannel deep = flatChannel(64, 4, 1, 1 << 30, 127);
    deep.volume = {4, 0, INT32_MAX, 0};
    deep.pitch = {4, 3, INT32_MIN, 0};
    renderChannel(deep);   // UBSan checks the arithmetic

    // A frequency of 1e30 drives the phase far beyond any integer range.
    SynthraChannel huge = flatChannel(64, 0, 1e30, 64, 64);
    huge.pitch = {0, 1e30, 64, 0};
    renderChannel(huge);
    // A NaN main frequency together with an infinite volume frequency must give silence: every
    // byte is 128.
    SynthraChannel bad = flatChannel(64, 0, std::nan(""), 64, 64);
    bad.volume = {0, INFINITY, 64, 0};
    EXPECT_EQ(renderChannel(bad), std::vector<uint8_t>(64, 128));

    // A model outside 0..5 names no table and reads as zeros.
    EXPECT_EQ(renderChannel(flatChannel(32, 9, 1, 64, 64)), std::vector<uint8_t>(32, 128));
    EXPECT_EQ(renderChannel(flatChannel(32, -1, 1, 64, 64)), std::vector<uint8_t>(32, 128));

    // Sizes outside the limit render nothing (the reader refuses them before this).
    uint8_t guard = 0x55;
    SynthraRenderChannel(flatChannel(-1, 4, 1, 64, 64), &guard);
    SynthraRenderChannel(flatChannel(kSynthraMaxSize + 1, 4, 1, 64, 64), &guard);
    EXPECT_EQ(guard, 0x55);
}

TEST_F(MixerFixture, BuildMixesChannelsWithClampingIntoTheSlot)
{
    struct Case {
        int topA, offsetA, topB, offsetB;
        int8_t sample;
    };
    // Channel values 255+255, 0+128, 200+100.
    const Case cases[] = {{127, 0, 127, 0, 127}, {128, 128, 0, 0, -128}, {72, 0, 28, 128, 44}};
    for (const Case& c : cases) {
        SynthraChannel ch[2] = {flatChannel(8, 4, 0, c.topA, 64), flatChannel(8, 4, 0, c.topB, 64)};
        ch[0].main.offset = c.offsetA;
        ch[1].main.offset = c.offsetB;
        // The build returns the sound's length and stores a buffer in the slot: 22050 Hz, volume
        // scale 256, not playing.
        ASSERT_EQ(BuildSynthraSound(ch, 2, 20), 8u);
        SoundBuffer& b = *g_SoundSlots[20];
        EXPECT_EQ(b.size, 8u);
        EXPECT_EQ(b.samples[0], c.sample);
        EXPECT_EQ(b.samples[7], c.sample);
        EXPECT_EQ(b.frequency, 22050);
        EXPECT_EQ(b.volumeScale, 256);
        EXPECT_FALSE(b.playing);
    }
    // The longest channel sets the length; the shorter one covers only its part.
    SynthraChannel ch[2] = {flatChannel(4, 4, 0, 32, 64), flatChannel(10, 4, 0, 0, 64)};
    // Channel A's 160 and channel B's 128 give 32 up to sample 3. From sample 4 only B remains,
    // and 128 - 128 = 0.
    ASSERT_EQ(BuildSynthraSound(ch, 2, 21), 10u);
    EXPECT_EQ(g_SoundSlots[21]->samples[3], 32);
    EXPECT_EQ(g_SoundSlots[21]->samples[4], 0);

    // All channels empty: a sound of length 0.
    SynthraChannel empty = flatChannel(0, 4, 1, 64, 64);
    EXPECT_EQ(BuildSynthraSound(&empty, 1, 22), 0u);
    EXPECT_EQ(g_SoundSlots[22]->size, 0u);
    // Slot numbers 256 and -1 are answered with a length of 0.
    EXPECT_EQ(BuildSynthraSound(&empty, 1, 256), 0u);
    EXPECT_EQ(BuildSynthraSound(&empty, 1, -1), 0u);
}

TEST(SynthraFile, GeneratedFilesReadBackExactly)
{
    for (int slot : SampleSynthraSlots()) {
        SynthraChannels parsed{};
        std::string error;
        ASSERT_TRUE(ParseSynthraText(FormatSynthraFile(MakeSampleSynthraEffect(slot)), parsed, error))
            << slot << ": " << error;
        SynthraChannels want = toChannels(MakeSampleSynthraEffect(slot));
        for (size_t c = 0; c < 4; ++c) {
            // The writer keeps six decimals of each frequency.
            for (auto osc : {&SynthraChannel::main, &SynthraChannel::pitch, &SynthraChannel::volume}) {
                // After the 1e-5 check, parsed receives the wanted frequency, so that
                // sameChannel's exact comparison then tests every other field.
                EXPECT_NEAR((parsed[c].*osc).freq, (want[c].*osc).freq, 1e-5);
                (parsed[c].*osc).freq = (want[c].*osc).freq;
            }
            EXPECT_TRUE(sameChannel(parsed[c], want[c])) << "slot " << slot << " channel " << c;
        }
    }
}

TEST(SynthraFile, WhitespaceRunsMatchAnySpacing)
{
    // The block mixes a tab after a colon, a CRLF ending, several fields on one line, a leading
    // plus sign and an exponent. Four blocks separated by blank lines fill the four channels.
    std::string block = "use:1\nsize:\t300\r\nmain_model:4 main_freq:0.1 main_top:64 main_offset:-3\n"
                        "pitch_model:0\npitch_freq:+2.5e1\npitch_top:0\npitch_offset:0\n"
                        "volume_model:0\nvolume_freq:0\nvolume_top:0\nvolume_offset:0\n"
                        "initialY:64\nax:256\nay:64\nbx:256\nby:64\ncx:256\ncy:64";
    std::string text = block + "\n\n" + block + "\n\n" + block + "\n\n" + block;
    SynthraChannels parsed{};
    std::string error;
    ASSERT_TRUE(ParseSynthraText(text, parsed, error)) << error;
    EXPECT_EQ(parsed[3].size, 300);
    EXPECT_EQ(parsed[0].main.offset, -3);
    EXPECT_EQ(parsed[0].main.freq, double(0.1f));   // read as a float
    EXPECT_EQ(parsed[0].pitch.freq, 25.0);
    EXPECT_EQ(parsed[3].cy, 64);
}

TEST(SynthraFile, NumbersAreReadTheSameUnderADecimalCommaLocale)
{
    TempDir dir;
    // The locale is built into a temporary folder and found through LOCPATH, so nothing is
    // installed system-wide. The test skips where localedef or the locale is unavailable.
    std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "cannot build a German locale here";
    const char* oldPath = std::getenv("LOCPATH");
    std::string saved = oldPath ? oldPath : "";
    setenv("LOCPATH", dir.path().c_str(), 1);
    // setlocale changes the whole process. The locale and LOCPATH are therefore restored before
    // any ASSERT can return early, so a failure cannot leave the comma locale set for later tests.
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!set) {
        oldPath ? setenv("LOCPATH", saved.c_str(), 1) : unsetenv("LOCPATH");
        GTEST_SKIP() << "the German locale does not load";
    }
    // The probe confirms that the locale really prints a decimal comma. Without a comma locale,
    // the check on reading and writing would prove nothing.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
    SynthraChannels parsed{};
    std::string error;
    bool ok = ParseSynthraText(withLine("main_freq", "main_freq    :1.5"), parsed, error);
    // Written under the comma locale, this output must equal the text written after "C" is
    // restored.
    std::string written = FormatSynthraFile(MakeSampleSynthraEffect(1));
    std::setlocale(LC_ALL, "C");
    oldPath ? setenv("LOCPATH", saved.c_str(), 1) : unsetenv("LOCPATH");
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(parsed[0].main.freq, 1.5);
    EXPECT_EQ(written, FormatSynthraFile(MakeSampleSynthraEffect(1)));
}

TEST(SynthraFile, MalformedFilesAreRefusedAndChangeNothing)
{
    const std::string good = FormatSynthraFile(MakeSampleSynthraEffect(1));
    // Every case must be refused, from truncated files to values beyond int, beyond float or above
    // the size limit.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"cut in the first block", good.substr(0, good.size() / 5)},
        {"cut in the last block", good.substr(0, good.size() - 10)},
        {"a non-number", withLine("main_top", "main_top     :abc")},
        {"a misspelt label", withLine("pitch_model", "pitch_mode   :0")},
        {"a fraction where a whole number belongs", withLine("ay", "ay      :1.5")},
        {"a negative size", withLine("size", "size :-1")},
        {"a size of 2^24", withLine("size", "size :16777216")},
        {"the largest size", withLine("size", "size :2147483647")},
        {"beyond 32 bits", withLine("use", "use  :99999999999")},
        {"beyond a float", withLine("main_freq", "main_freq    :1e40")},
        {"a doubled sign", withLine("ax", "ax      :+-4")},
    };
    TempDir dir;
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        std::string path = dir.file("bad.qvt");
        ASSERT_TRUE(writeBytes(path, text));
        SynthraChannels channels{};
        // Presetting channels[2] and checking channels[0] afterwards shows that a refusal leaves
        // every channel as it was, including the blocks parsed before the fault.
        channels[2].size = 777;
        tolva::console::Capture cap;
        EXPECT_FALSE(LoadSynthraFile(path, channels));
        EXPECT_TRUE(cap.contains("ERROR: LoadSynthraFile() - \"" + path + "\" is malformed")) << cap.text();
        EXPECT_EQ(channels[2].size, 777);
        EXPECT_EQ(channels[0].use, 0);
    }
    SynthraChannels channels{};
    tolva::console::Capture cap;
    // A missing file and a folder both fail without printing anything. A 70000-byte file is
    // refused as too large.
    EXPECT_FALSE(LoadSynthraFile(dir.file("missing.qvt"), channels));
    EXPECT_FALSE(LoadSynthraFile(dir.path(), channels));   // a folder never opens
    EXPECT_EQ(cap.text(), "");
    ASSERT_TRUE(writeBytes(dir.file("big.qvt"), std::string(70000, ' ')));
    EXPECT_FALSE(LoadSynthraFile(dir.file("big.qvt"), channels));
    EXPECT_TRUE(cap.contains("is too large"));
}

TEST(SynthraFile, OddButUsableValuesLoadWithAWarning)
{
    // Each odd value loads and prints a warning that names channel 1 and the label. The render
    // must then run on the loaded channel.
    const std::pair<std::string, std::string> cases[] = {
        {"main_model", "main_model   :9"},
        {"ax", "ax      :-5"},
        {"cx", "cx      :-300"},
        {"volume_freq", "volume_freq  :nan"},
        {"pitch_freq", "pitch_freq   :inf"},
    };
    TempDir dir;
    for (const auto& [label, line] : cases) {
        SCOPED_TRACE(line);
        std::string path = dir.file("odd.qvt");
        ASSERT_TRUE(writeBytes(path, withLine(label, line)));
        SynthraChannels channels{};
        tolva::console::Capture cap;
        EXPECT_TRUE(LoadSynthraFile(path, channels));
        EXPECT_TRUE(cap.contains("WARNING: LoadSynthraFile() - \"" + path + "\" channel 1: " + label))
            << cap.text();
        renderChannel(channels[0]);
    }
}

// Every sample of the 86 built-in effects, and of channels at the edges of the arithmetic,
// pinned to the digests of a synthesizer known to be right: however the effects are built
// (in whatever order, on however many threads), the samples stay these.
TEST_F(MixerFixture, BuiltEffectsKeepTheirSamples)
{
    TempDir dir;
    ASSERT_TRUE(WriteSampleAudio(dir.path()));
    // Each thread count starts from empty slots, so the digest describes only this build.
    for (unsigned threads : {1u, 3u, 0u}) {
        SCOPED_TRACE(threads);
        for (auto& slot : g_SoundSlots)
            slot.reset();
        tolva::console::Capture quiet;
        const int total = tolva::audio::BuildSynthraEffects(dir.path(), threads);
        // The digest starts from the returned total and then, in slot order, chains each filled
        // slot's index and samples. A different count, a sound in the wrong slot or any changed
        // byte alters it.
        uint64_t h = digestBytes(&total, sizeof total);
        int built = 0;
        for (size_t slot = 0; slot < g_SoundSlots.size(); ++slot) {
            const SoundBuffer* b = g_SoundSlots[slot].get();
            if (!b)
                continue;
            ++built;
            h = digestBytes(&slot, sizeof slot, h);
            h = digestBytes(b->samples.get(), b->size, h);
        }
        EXPECT_EQ(built, 86);
        EXPECT_EQ(digestHex(h), "4283b25275db3962");
    }
}

TEST(SynthraRender, ChannelsAtTheEdgesKeepTheirSamples)
{
    struct Case {
        const char* what;
        SynthraChannel ch;
        const char* digest;
    };
    // Every case shares one envelope that rises from 10 to 64, falls to 50 and then to 30, so only
    // the oscillators and the size vary.
    auto channel = [](int size, SynthraOscillator main, SynthraOscillator pitch, SynthraOscillator volume) {
        SynthraChannel c;
        c.use = 1;
        c.size = size;
        c.main = main;
        c.pitch = pitch;
        c.volume = volume;
        c.initialY = 10;
        c.ax = 40, c.ay = 64, c.bx = 120, c.by = 50, c.cx = 200, c.cy = 30;
        return c;
    };
    const Case cases[] = {
        {"every modulator", channel(22050, {0, 440.5, 64, 3}, {1, 3.25, 32, 17}, {5, 7.5, 48, 100}), "2c2b7cfa524e0e54"},
        {"backwards phases", channel(9999, {2, -123.0, 70, -5}, {3, -2.0, 64, 250}, {4, -0.5, 20, 0}), "87d5156d0c3ffe60"},
        {"deep modulation", channel(4000, {4, 50, 1 << 30, 0}, {0, 1, 1 << 20, 0}, {1, 2, 1 << 28, 0}), "abd96ff21fb15ba5"},
        {"phases far out", channel(3000, {0, 1e17, 64, 2000000000}, {5, 1e16, 64, -2000000000}, {1, 3, 64, 0}), "5f4f80a87b602d1d"},
        {"a frequency that is no number", channel(500, {0, std::nan(""), 64, 0}, {0, 1, 64, 0}, {0, 1, 64, 0}), "db9c1caaa59a11b5"},
        {"short", channel(3, {4, 1, 64, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}), "8677b51b12a7648c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out = renderChannel(c.ch);
        EXPECT_EQ(digestHex(digestOf(std::span<const uint8_t>(out))), c.digest);
    }
}
