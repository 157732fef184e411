/*
 * Drives the song player one tick at a time, or through the mixer's tick, using songs encoded in
 * memory and written to a temporary directory. It then checks the per-track instrument buffers:
 * which key sounds, which of the two twins is in use, and each buffer's frequency, looping, volume
 * and pan scales. The fixture starts the player on sample audio before each test and shuts it down
 * afterwards. Error paths are checked through captured console text and through the message boxes
 * collected by the installed handler.
 */
#include "tests/audio/AudioFixture.h"

#include "audio/AudioPrompt.h"
#include "audio/BrelodyPlayer.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"
#include "tools/SampleAudio.h"
#include "tools/SampleMusic.h"

#include <string>
#include <vector>

using namespace tolva::audio;
using namespace tolva::tools;

namespace {

// Marks a note field as absent: no key, no volume or no pan; as a sounding key it means nothing
// sounds on the track.
constexpr int kNone = 255;

class BrelodyFixture : public MixerFixture {
protected:
    void SetUp() override
    {
        MixerFixture::SetUp();
        ASSERT_TRUE(WriteSampleAudio(data()));
        // Installed before startup, so any box raised while wave data loads is collected as
        // "caption: text"; the previous handler is kept so it can be put back.
        m_previous = SetAudioMessageHandler([this](const std::string& text, const std::string& caption) {
            m_boxes.push_back(caption + ": " + text);
        });
        // Startup reads wave data from the sample directory written above, with the handler
        // already in place.
        BrelodyStartup(data());
        // Stand-ins for the drum effects of slots 150 and 151.
        for (int slot : {150, 151})
            g_SoundSlots[size_t(slot)] = std::make_unique<SoundBuffer>(100);
    }
    void TearDown() override
    {
        // Undoes set-up in reverse order: the player is shut down first, then the handler is
        // restored, then the mixer fixture resets the slots and globals.
        BrelodyShutdown();
        SetAudioMessageHandler(m_previous);
        MixerFixture::TearDown();
    }
    std::string data() const { return m_dir.file("data"); }
    std::string writeSong(const SampleSong& song, const std::string& name = "song.brl")
    {
        return writeFile(name, EncodeBrelodySong(song));
    }
    std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = m_dir.file(name);
        EXPECT_TRUE(writeBytes(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }
    static BrelodyPlayer& player() { return GetBrelodyPlayer(); }
    // The buffer a melody track sounds on, or null.
    static SoundBuffer* sounding(int track)
    {
        // The octave is key / 12 and the buffer is the track's current twin; for example, key 36
        // gives octave 3.
        int key = player().soundingKey(track);
        return key == kNone ? nullptr : player().instrument(track, key / 12, player().twin(track));
    }

    TempDir m_dir;
    std::vector<std::string> m_boxes;
    AudioMessageHandler m_previous;
};

// Appends one note record; values are cast to bytes, so kNone is stored as 255 and keys up to 254
// fit.
void note(SampleSong& s, int track, int tick, int key, int length, int volume = kNone, int pan = kNone)
{
    s.tracks[size_t(track)].notes.push_back(
        {tick, uint8_t(key), uint8_t(length), uint8_t(volume), uint8_t(pan)});
}

// Track 0 plays keys 48, 50, 52, ... every 4 ticks for 3 ticks each; track 8 drums key 10 at
// tick 0 and key 20 at tick 8.
SampleSong scaleSong()
{
    SampleSong s;
    s.tickMs = 50;
    s.endTick = 32;
    s.repeatTick = 0;
    // Only the first note carries volume 100 and pan 6; the later notes pass kNone and keep those
    // settings.
    for (int i = 0; i < 8; ++i)
        note(s, 0, i * 4, 48 + 2 * i, 3, i == 0 ? 100 : kNone, i == 0 ? 6 : kNone);
    note(s, 8, 0, 10, 0, 127, 6);
    note(s, 8, 8, 20, 0);
    note(s, 8, 16, kNone, 0);   // keeps the drum track's volume applied after tick 8
    return s;
}

TEST_F(BrelodyFixture, KeysSoundForTheirLengthAndReleaseAtTheTickAfter)
{
    BrelodyLoadSong(writeSong(scaleSong()));
    ASSERT_TRUE(player().playable());
    struct Row {
        int tick;
        int key;        // sounding on track 0 after the tick
        bool looping;   // the buffer of the last key (octave 4, twin 0) loops (held) or plays out
        int32_t hz;     // that buffer's frequency
    };
    // Octave 4: wave size 64, factor 16: 64 x f x 16 / 8.
    const Row rows[] = {
        {0, 48, true, 33536}, {1, 48, true, 33536}, {2, 48, true, 33536}, {3, kNone, false, 33536},
        {4, 50, true, 37632}, {5, 50, true, 37632}, {6, 50, true, 37632}, {7, kNone, false, 37632},
        {8, 52, true, 42240},
    };
    // Each row first checks that the position equals the tick about to be played, then plays it,
    // so the checks see the state after that tick.
    for (const Row& r : rows) {
        SCOPED_TRACE("tick " + std::to_string(r.tick));
        ASSERT_EQ(BrelodyGetPosition(), r.tick);
        BrelodyTick();
        EXPECT_EQ(player().soundingKey(0), r.key);
        EXPECT_EQ(player().twin(0), 0);
        // Keys 48, 50 and 52 all lie in octave 4 (48 / 12 = 4) and twin 0 stays selected, so one
        // buffer is retuned each time: 64 × 262 × 16 / 8 = 33536 for key 48.
        SoundBuffer* b = player().instrument(0, 4, 0);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->playing);
        // A 3-tick note loops through ticks 0, 1 and 2; at tick 3 it is released, so the buffer
        // keeps playing with looping off and keeps its frequency.
        EXPECT_EQ(b->looping, r.looping);
        EXPECT_EQ(b->frequency, r.hz);
    }
    // Master 100 x track 100 / 127 = 78: 78 x 8 - 2040 = -1416 mB, a scale of 50; pan 6 is
    // the centre.
    EXPECT_EQ(player().instrument(0, 4, 0)->volumeScale, 50);
    EXPECT_EQ(player().instrument(0, 4, 0)->leftPanScale, 256);
    EXPECT_EQ(player().instrument(0, 4, 0)->rightPanScale, 256);
}

TEST_F(BrelodyFixture, DrumsPlayTheirSlotAtTheKeysFrequency)
{
    BrelodyLoadSong(writeSong(scaleSong()));
    SoundBuffer& drum = *g_SoundSlots[150];
    BrelodyTick();
    EXPECT_TRUE(drum.playing);
    EXPECT_FALSE(drum.looping);
    EXPECT_EQ(drum.frequency, 8100);   // 10 x 800 + 100
    EXPECT_EQ(drum.volumeScale, 61);   // 100 x 127 / 127 = 100: -1240 mB
    drum.position = 7;                 // a drum key restarts its sound from the start
    for (int t = 1; t <= 8; ++t)
        BrelodyTick();
    // Key 20 gives 20 × 800 + 100 = 16100, and the head set to 7 above is back at 0.
    EXPECT_EQ(drum.frequency, 16100);
    EXPECT_EQ(drum.position, 0u);
    // The note at tick 8 carries no volume, so the 127 set at tick 0 still applies.
    EXPECT_EQ(player().trackVolume(8), 127);
    // Slot 151 (track 9) plays nothing of this song.
    EXPECT_FALSE(g_SoundSlots[151]->playing);
}

TEST_F(BrelodyFixture, TheSameKeyTwiceFlipsTheTwinAndTheFirstPlaysOut)
{
    SampleSong s;
    s.tickMs = 10;
    s.endTick = 100;
    // Key 37 starts at tick 0 and is struck again at tick 2 while still sounding; key 40 follows
    // at tick 4, and all three lie in octave 3.
    note(s, 1, 0, 37, 10, 127, 6);
    note(s, 1, 2, 37, 10);
    note(s, 1, 4, 40, 10);
    note(s, 1, 20, kNone, 0);
    BrelodyLoadSong(writeSong(s));
    BrelodyTick();
    SoundBuffer* first = player().instrument(1, 3, 0);
    SoundBuffer* second = player().instrument(1, 3, 1);
    // Key 37: octave 3 (wave size 128, factor 8), note 1 (277 Hz): 128 x 277 x 8 / 8.
    EXPECT_EQ(first->frequency, 35456);
    EXPECT_TRUE(first->looping);
    first->position = 17;   // somewhere in its cycle
    BrelodyTick();
    BrelodyTick();
    // The repeated key moves to twin 1, while twin 0 keeps playing from the same position with
    // looping off, so its current cycle finishes instead of being cut.
    EXPECT_EQ(player().twin(1), 1);
    EXPECT_TRUE(first->playing);
    EXPECT_FALSE(first->looping) << "the first note plays out its cycle";
    EXPECT_EQ(first->position, 17u);
    EXPECT_TRUE(second->playing);
    EXPECT_TRUE(second->looping);
    BrelodyTick();
    BrelodyTick();
    // Key 40 flips back to twin 0 and retunes all sixteen buffers, the releasing one too.
    EXPECT_EQ(player().twin(1), 0);
    EXPECT_EQ(player().soundingKey(1), 40);
    // Key 40 is note 4 of octave 3: 128 × 330 × 8 / 8 = 42240; twin 1 stops looping because the
    // new note sounds on twin 0.
    EXPECT_EQ(second->frequency, 128 * 330 * 8 / 8);
    EXPECT_FALSE(second->looping);
    // Octave 7 has wave size 8 and factor 128, so it gets the same 42240 as octave 3: 8 × 330 ×
    // 128 / 8.
    EXPECT_EQ(player().instrument(1, 7, 1)->frequency, 8 * 330 * 128 / 8);
}

TEST_F(BrelodyFixture, NotesThatSoundNothingChangeNothingElse)
{
    struct Case {
        const char* what;
        int key, length, volume;
        int soundingAfter;
        bool bufferPlaysOnce;   // the octave-4 twin-0 buffer of key 48 was played once
    };
    const Case cases[] = {
        {"length 0 keys on and off in one tick", 48, 0, 100, kNone, true},
        {"key 96 lies beyond the eight octaves", 96, 3, 100, kNone, false},
        {"key 200", 200, 3, 100, kNone, false},
        {"key 254", 254, 0, 100, kNone, false},
        {"a volume without a key", kNone, 3, 90, kNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleSong s;
        s.tickMs = 10;
        s.endTick = 100;
        // Every case uses pan 3 and ends with a rest at tick 10, which the later ticks play past.
        note(s, 0, 0, c.key, c.length, c.volume, 3);
        note(s, 0, 10, kNone, 0);
        BrelodyLoadSong(writeSong(s));
        BrelodyTick();
        EXPECT_EQ(player().soundingKey(0), c.soundingAfter);
        // The volume field applies whether or not the key sounds, so in every case the track
        // volume ends up equal to the case's volume.
        EXPECT_EQ(player().trackVolume(0), c.volume);
        SoundBuffer* b = player().instrument(0, 4, 0);
        // Only the length-0 case starts the buffer: it is keyed on and released within one tick,
        // so it plays once without looping. Keys of 96 and above (96 / 12 = 8) lie outside octaves
        // 0 to 7 and start nothing.
        EXPECT_EQ(b->playing, c.bufferPlaysOnce);
        EXPECT_FALSE(b->looping);
        for (int t = 1; t < 12; ++t)
            BrelodyTick();
        EXPECT_EQ(player().soundingKey(0), kNone);
    }
}

TEST_F(BrelodyFixture, PanTableAndVolumeFormula)
{
    struct Case {
        int pan;
        int volume;
        int16_t left, right;   // pan scales
        int16_t volumeScale;
    };
    const Case cases[] = {
        {6, 127, 256, 256, 61},   // centre; 100 x 127 / 127 = 100: -1240 mB
        {0, 200, 256, 13, 103},   // -2560 mB; 100 x 200 / 127 = 157: -784 mB
        {12, 0, 13, 256, 24},     // +2560 mB; track volume 0: -2040 mB
        {13, 127, 256, 256, 61},  // beyond the table: the pan stays as it was (centre)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pan " + std::to_string(c.pan));
        SampleSong s;
        s.tickMs = 10;
        s.endTick = 100;
        // Key 36 is in octave 3; the buffer is read back through sounding(), which picks the
        // current twin.
        note(s, 2, 0, 36, 5, c.volume, c.pan);
        note(s, 2, 50, kNone, 0);
        BrelodyLoadSong(writeSong(s));
        BrelodyTick();
        SoundBuffer* b = sounding(2);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->leftPanScale, c.left);
        EXPECT_EQ(b->rightPanScale, c.right);
        EXPECT_EQ(b->volumeScale, c.volumeScale);
    }
}

TEST_F(BrelodyFixture, InstrumentsFollowTheirWaveAndRepeatByVersion)
{
    struct Case {
        const char* what;
        int version;
        int wave;
        int repeat;
        std::array<uint32_t, 8> sizes;
        int usedWave;
    };
    const Case cases[] = {
        {"plain", 2, 7, 0, {256, 256, 128, 128, 64, 32, 16, 8}, 7},
        {"repeated", 2, 7, 1, {1024, 2048, 1536, 2048, 1280, 768, 448, 256}, 7},
        {"version 1 ignores the repeat byte", 1, 7, 1, {256, 256, 128, 128, 64, 32, 16, 8}, 7},
        {"wave beyond 99 keeps wave 0", 2, 120, 1, {256, 256, 128, 128, 64, 32, 16, 8}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleSong s;
        s.version = c.version;
        s.tracks[3].wave = uint8_t(c.wave);
        s.tracks[3].repeat = uint8_t(c.repeat);
        tolva::console::Capture cap;
        BrelodyLoadSong(writeSong(s));
        // The warning must appear for wave 120 and must be absent for every other case.
        EXPECT_EQ(cap.contains("WARNING: track 3 has out-of-range wave_no 120\n"), c.wave == 120);
        // The wave table holds 256 signed bytes per wave, so wave n starts at byte 256 × n.
        const int8_t* wave = player().waves().data() + 256 * c.usedWave;
        for (int o = 0; o < 8; ++o) {
            for (int twin = 0; twin < 2; ++twin) {
                SoundBuffer* b = player().instrument(3, o, twin);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->size, c.sizes[size_t(o)]);
                // After a load, every buffer sits at 22050 Hz and is stopped, before any tick has
                // run.
                EXPECT_EQ(b->frequency, 22050);
                EXPECT_FALSE(b->playing);
                // Every (256 / wave size)-th byte of the waveform, round and round.
                const uint32_t stride = 256 / std::array<uint32_t, 8>{256, 256, 128, 128, 64, 32, 16, 8}[size_t(o)];
                // Checking every 37th sample keeps the loop short but still covers the whole
                // buffer, including indices past 256 in the repeated sizes.
                for (uint32_t i = 0; i < b->size; i += 37)
                    ASSERT_EQ(b->samples[i], wave[(i * stride) % 256]) << "octave " << o << " sample " << i;
            }
        }
    }
}

TEST_F(BrelodyFixture, FrequencyOffsetShiftsEveryOctave)
{
    SampleSong s;
    s.tickMs = 10;
    s.endTick = 100;
    s.tracks[4].frequencyOffset = 1010;
    note(s, 4, 0, 9, 5);   // A of octave 0
    note(s, 4, 9, kNone, 0);
    BrelodyLoadSong(writeSong(s));
    BrelodyTick();
    // Each value is the offset-free frequency plus 10. Octave 0 is 256 × 440 × 1 / 8 = 14080 and
    // octaves 1 and 2 give 28160. Octaves 3 to 7 all give 56320, because the wave size halves as
    // the factor doubles.
    const int32_t expected[8] = {14090, 28170, 28170, 56330, 56330, 56330, 56330, 56330};
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(player().instrument(4, o, 0)->frequency, expected[o]) << "octave " << o;
}

TEST_F(BrelodyFixture, TheMixerTicksTheSongAndItWrapsAtTheEnd)
{
    BrelodyLoadSong(writeSong(scaleSong()));
    BrelodyPlay();
    EXPECT_TRUE(BrelodyIsPlaying());
    // 50 ms at 48000 Hz: a tick every 2400 frames, the first before frame 0.
    render(91200);
    EXPECT_EQ(BrelodyGetPosition(), 6);   // 38 ticks: 0..31, then 0..5
    // Tick 5 was the last played, and it falls within key 50's ticks 4 to 6.
    EXPECT_EQ(player().soundingKey(0), 50);
    render(4800);
    EXPECT_EQ(BrelodyGetPosition(), 8);

    // Stop keeps the place, and play goes on from it.
    BrelodyStop();
    EXPECT_FALSE(BrelodyIsPlaying());
    // Stop releases the sounding key, so its buffer stops looping.
    EXPECT_EQ(player().soundingKey(0), kNone);
    EXPECT_FALSE(player().instrument(0, 4, 0)->looping);
    // While stopped, 24000 frames (ten tick periods) leave the position unchanged.
    render(24000);
    EXPECT_EQ(BrelodyGetPosition(), 8);
    BrelodyPlay();
    // Four periods give four ticks, 8 to 11, which leaves the position at 12.
    render(2400 * 4);
    EXPECT_EQ(BrelodyGetPosition(), 12);
}

TEST_F(BrelodyFixture, WrapContinuesAtTheRepeatTickWithItsNotes)
{
    SampleSong s = scaleSong();
    // Ticks run from 0 to 11 and then wrap to 8 when they reach the end tick 12.
    s.repeatTick = 8;
    s.endTick = 12;
    BrelodyLoadSong(writeSong(s));
    std::vector<int> keysAtTick8;
    for (int t = 0; t < 20; ++t) {
        int at = BrelodyGetPosition();
        BrelodyTick();
        if (at == 8)
            keysAtTick8.push_back(player().soundingKey(0));
    }
    // Twenty ticks play 0 to 11, then 8 to 11, then 8 to 11, so tick 8 is played three times, and
    // each time it starts its note again.
    EXPECT_EQ(keysAtTick8, (std::vector<int>{52, 52, 52}));
    EXPECT_EQ(BrelodyGetPosition(), 8);
}

TEST_F(BrelodyFixture, PositionVolumeAndFade)
{
    BrelodyLoadSong(writeSong(scaleSong()));
    // Volumes outside 0 to 100 are refused.
    EXPECT_FALSE(BrelodySetVolume(101));
    EXPECT_FALSE(BrelodySetVolume(-1));
    EXPECT_TRUE(BrelodySetVolume(50));
    BrelodyFadeOut();
    // From 50, the fade lowers the master volume by 2 on each tick.
    const int expected[] = {48, 46, 44};
    for (int v : expected) {
        BrelodyTick();
        EXPECT_EQ(player().masterVolume(), v);
    }
    BrelodySetVolume(1);
    BrelodyTick();
    EXPECT_EQ(player().masterVolume(), 0) << "never below 0";
    // A seek restores the volume and ends the fade; the next note is the first at or after
    // the tick.
    BrelodySetPosition(5);
    EXPECT_EQ(player().masterVolume(), 100);
    EXPECT_FALSE(player().fading());
    EXPECT_EQ(BrelodyGetPosition(), 5);
    for (int t = 5; t <= 8; ++t)
        BrelodyTick();
    EXPECT_EQ(player().soundingKey(0), 52) << "tick 8's note is the first after tick 5";
}

TEST_F(BrelodyFixture, UnreadableSongsLeaveAnEmptySongThatNeverPlays)
{
    std::vector<uint8_t> good = EncodeBrelodySong(scaleSong());
    // Returns the first n bytes of the good encoding.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    std::vector<uint8_t> badMagic = good;
    badMagic[5] = '3';
    std::vector<uint8_t> hugeCount = good;
    hugeCount[18 + 4] = 0xFF;   // track 0 claims 65535+ notes
    hugeCount[18 + 5] = 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool exists;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"missing", {}, false, "Failed to open %s\n"},
        {"wrong magic", badMagic, true, "Failed to open .brl, invalid version Brl-03"},
        {"three bytes", cut(3), true, "Failed to open .brl, invalid version Brl"},
        {"zero bytes", {}, true, "Failed to open .brl, invalid version "},
        {"cut in the header", cut(12), true, "Failed to open %s\n"},
        {"cut in the track headers", cut(60), true, "Failed to open %s\n"},
        {"cut in the notes", cut(good.size() - 1), true, "Failed to open %s\n"},
        {"more notes than bytes", hugeCount, true, "Failed to open %s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good song first, so that the failure has something to replace.
        BrelodyLoadSong(writeSong(scaleSong(), "good.brl"));
        std::string path = m_dir.file("bad.brl");
        // Removed first, so the missing-file case really has no file left behind by an earlier
        // case.
        tolva::fs::removeFile(path);
        if (c.exists)
            writeFile("bad.brl", c.bytes);
        tolva::console::Capture cap;
        BrelodyLoadSong(path);
        std::string line = c.line;
        // Only lines that name the file contain %s, which is replaced by the path before matching.
        if (auto at = line.find("%s"); at != std::string::npos)
            line.replace(at, 2, path);
        EXPECT_TRUE(cap.contains("Loading brl " + path + "\n"));
        EXPECT_TRUE(cap.contains(line)) << cap.text();
        // Every failure leaves an empty song: it is not playable, has tick length 0, and play
        // neither starts it nor lets rendering move the position or sound a key.
        EXPECT_FALSE(player().playable());
        EXPECT_EQ(player().header().tickMs, 0);
        BrelodyPlay();
        EXPECT_FALSE(BrelodyIsPlaying());
        render(4800);
        EXPECT_EQ(BrelodyGetPosition(), 0);
        EXPECT_EQ(player().soundingKey(0), kNone);
    }
}

TEST_F(BrelodyFixture, ShutdownWhileANoteSoundsCanRunTwiceAndStartAgain)
{
    BrelodyLoadSong(writeSong(scaleSong()));
    BrelodyPlay();
    // One tick period: the tick at frame 0 starts key 48.
    render(2400);
    ASSERT_EQ(player().soundingKey(0), 48);
    // A mod load: shut down with the device, stop, and (as a second hook call would) shut
    // down again, all without touching the destroyed buffers.
    BrelodyShutdown();
    EXPECT_FALSE(BrelodyIsPlaying());
    BrelodyStop();
    BrelodyShutdown();
    // After shutdown, instrument lookups return null, and the render that follows runs with no
    // instrument buffers.
    EXPECT_EQ(player().instrument(0, 4, 0), nullptr);
    render(4800);
    // Not started: a load does nothing.
    tolva::console::Capture cap;
    BrelodyLoadSong(writeSong(scaleSong()));
    EXPECT_FALSE(cap.contains("Loading brl"));
    BrelodyPlay();
    EXPECT_FALSE(BrelodyIsPlaying());
    // After a fresh startup and load, one period of frames plays only tick 0, so key 48 sounds and
    // the position becomes 1.
    BrelodyStartup(data());
    BrelodyLoadSong(writeSong(scaleSong()));
    BrelodyPlay();
    render(2400);
    EXPECT_EQ(player().soundingKey(0), 48);
    EXPECT_EQ(BrelodyGetPosition(), 1);
}

TEST_F(BrelodyFixture, MissingOrShortWaveDatShowsItsBoxAndKeepsTheWaves)
{
    // The assert checks that wave 4 holds data, so the later equality shows the waves were kept
    // rather than reset.
    const tolva::audio::WaveTable before = player().waves();
    ASSERT_NE(before[256 * 4], 0);
    struct Case {
        const char* what;
        size_t size;   // 0: no file
    };
    // 25599 bytes is one short of 100 waves of 256 bytes, which covers the wave numbers 0 to 99.
    for (Case c : {Case{"missing", 0}, Case{"one byte short", 25599}}) {
        SCOPED_TRACE(c.what);
        TempDir other;
        if (c.size) {
            tolva::fs::makeDirectories(other.file("Resource/WAVE"));
            writeBytes(other.file("Resource/WAVE/Wave.dat"), std::string(c.size, '\0'));
        }
        m_boxes.clear();
        tolva::console::Capture cap;
        // Shut down first, then started on the other directory, so the wave file is read again.
        BrelodyShutdown();
        BrelodyStartup(other.path());
        EXPECT_TRUE(cap.contains("Failed to open Wave\r\n"));
        EXPECT_EQ(m_boxes, std::vector<std::string>{"ERROR: Failed to open wave"});
        EXPECT_EQ(player().waves(), before);
        EXPECT_TRUE(player().started()) << "the player still starts";
    }
}

} // namespace
