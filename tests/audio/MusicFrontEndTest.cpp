#include "tests/audio/AudioFixture.h"

#include "audio/BrelodyPlayer.h"
#include "audio/MciFilePlayer.h"
#include "audio/MusicFrontEnd.h"
#include "audio/SoundSystem.h"
#include "model/EditorMod.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tests/support/TempDir.h"
#include "tools/SampleAudio.h"
#include "tools/SampleMusic.h"

#include "tests/support/ScopedEnv.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

using namespace tolva::audio;
using namespace tolva::tools;
using namespace tolva::model;

namespace {

std::vector<uint8_t> tone(SampleMediaFormat f, double hz = 440, double seconds = 0.5)
{
    return EncodeSampleTone(f, hz, 44100, 2, seconds);
}

// A song whose first melody note holds long enough to be heard.
std::vector<uint8_t> song()
{
    SampleSong s;
    s.tickMs = 20;
    s.endTick = 400;
    s.tracks[0].notes = {{0, 48, 100, 127, 6}, {300, 255, 0, 255, 255}};
    return EncodeBrelodySong(s);
}

class MusicFrontEndFixture : public MixerFixture {
protected:
    ScopedEnv m_driver{"SDL_AUDIODRIVER", "dummy"};

    void SetUp() override
    {
        MixerFixture::SetUp();
        InstallBrelodyPlayer();
        ASSERT_TRUE(WriteSampleAudio(m_dir.file("data")));
        ASSERT_TRUE(tolva::fs::makeDirectories(m_dir.file("Mod/Music")));
        g_OpenMod.Clear();
        g_OpenMod.config.path = m_dir.file("Mod");
    }
    void TearDown() override
    {
        DestroyMediaPlayers();
        ShutdownSoundSystem();
        SetMusicPlayerHooks({});
        g_OpenMod.Clear();
        MixerFixture::TearDown();
    }
    void start() { ASSERT_TRUE(InitSoundSystem(m_dir.file("data"))); }
    // Adds a music entry with the given files ("wav", "ogg", "mp3", "brl", "junk.wav").
    int entry(const std::string& name, std::initializer_list<std::string> files, uint8_t type = MUSIC_TYPE_NONE)
    {
        for (const std::string& f : files) {
            std::vector<uint8_t> bytes;
            std::string ext = f;
            if (f == "wav")
                bytes = tone(SampleMediaFormat::Wav);
            else if (f == "ogg")
                bytes = tone(SampleMediaFormat::Ogg, 660);
            else if (f == "mp3")
                bytes = tone(SampleMediaFormat::Mp3, 880);
            else if (f == "brl")
                bytes = song();
            else {   // "junk.<ext>": not what its extension says
                ext = f.substr(5);
                const char text[] = "this is no sound file at all, only words";
                bytes.assign(text, text + sizeof text);
            }
            EXPECT_TRUE(writeBytes(musicFile(name, ext), std::string(bytes.begin(), bytes.end())));
        }
        return g_OpenMod.config.AddMusic(name, type);
    }
    std::string musicFile(const std::string& name, const std::string& ext) const
    {
        return m_dir.file("Mod/Music/" + name + "." + ext);
    }
    static int playerCount()
    {
        int n = 0;
        for (MciFilePlayer* p = MciFilePlayerList(); p; p = p->next)
            ++n;
        return n;
    }
    static MciFilePlayer* playerOf(const std::string& file)
    {
        for (MciFilePlayer* p = MciFilePlayerList(); p; p = p->next)
            if (p->file() && *p->file() == file)
                return p;
        return nullptr;
    }
    TempDir m_dir;
};

TEST_F(MusicFrontEndFixture, FilesAreTriedWavMp3OggThenTheSong)
{
    start();
    struct Case {
        const char* name;
        std::initializer_list<std::string> files;
        uint8_t type;
        const char* plays;   // the extension played, "brl" for the song, "" for nothing
    };
    const Case cases[] = {
        {"Both", {"wav", "ogg"}, MUSIC_TYPE_OGG, "wav"},
        {"Three", {"ogg", "mp3", "brl"}, MUSIC_TYPE_BRELODY, "mp3"},
        {"OggOnly", {"ogg", "brl"}, MUSIC_TYPE_NONE, "ogg"},
        {"SongOnly", {"brl"}, MUSIC_TYPE_OGG, "brl"},
        {"Nothing", {}, MUSIC_TYPE_BRELODY, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = entry(c.name, c.files, c.type);
        tolva::console::Capture cap;
        PlayModMusic(n);
        const std::string plays = c.plays;
        bool song = plays == "brl";
        EXPECT_EQ(BrelodyIsPlaying(), song);
        EXPECT_EQ(cap.contains("Loading brl " + musicFile(c.name, "brl") + "\n"), song || plays.empty());
        for (const char* ext : {"wav", "mp3", "ogg"}) {
            MciFilePlayer* p = playerOf(musicFile(c.name, ext));
            EXPECT_EQ(p != nullptr && p->playing, plays == ext) << ext;
        }
        if (plays.empty()) {
            EXPECT_TRUE(cap.contains("Failed to open " + musicFile(c.name, "brl") + "\n"));
        }
    }
}

TEST_F(MusicFrontEndFixture, AFileThatDoesNotDecodeIsReportedAndNothingPlays)
{
    start();
    int n = entry("Bad", {"junk.wav", "ogg"});
    tolva::console::Capture cap;
    PlayModMusic(n);
    const std::string wav = musicFile("Bad", "wav");
    EXPECT_TRUE(cap.contains("SetFile() - Failed to set file to \"" + wav + "\" (Error # ")) << cap.text();
    EXPECT_TRUE(cap.contains("PlayFile() - Failed to open \"" + wav + "\".\r\n"));
    EXPECT_EQ(playerCount(), 0) << "the failed player is dropped and the .ogg is not tried";
    EXPECT_FALSE(BrelodyIsPlaying());
    // Neither is a song file that holds something else.
    int m = entry("Fake", {"junk.brl"});
    cap.clear();
    PlayModMusic(m);
    EXPECT_TRUE(cap.contains("Failed to open .brl, invalid version this i")) << cap.text();
    EXPECT_FALSE(BrelodyIsPlaying());
}

// A WAV file whose header claims another sample rate (the byte rate follows it).
std::vector<uint8_t> claimingRate(std::vector<uint8_t> wav, uint32_t rate)
{
    for (int i = 0; i < 4; ++i) {
        wav[size_t(24 + i)] = uint8_t(rate >> (8 * i));
        wav[size_t(28 + i)] = uint8_t((rate * 4) >> (8 * i));
    }
    return wav;
}

TEST_F(MusicFrontEndFixture, APieceOfARateNoConverterTakesIsRefusedBothWays)
{
    start();
    struct Case {
        uint32_t rate;
        bool plays;
        const char* why;   // the end of the console line of a refused piece
    };
    // A rate of 1 Hz made every frame of the file some 48,000 frames of output, and a
    // block of the file hundreds of MiB.
    for (const Case c : {Case{1000, true, ""}, Case{8000, true, ""}, Case{768000, true, ""},
                         Case{1, false, "Its sample rate of 1 Hz is below the lowest the player converts (1000 Hz)."},
                         Case{999, false, "Its sample rate of 999 Hz is below the lowest the player converts (1000 Hz)."},
                         Case{100000000, false,
                              "Its sample rate of 100000000 Hz is above the highest the player converts (768000 Hz)."},
                         Case{1129364352, false,
                              "Its sample rate of 1129364352 Hz is above the highest the player converts (768000 Hz)."}}) {
        SCOPED_TRACE(c.rate);
        const std::vector<uint8_t> bytes = claimingRate(tone(SampleMediaFormat::Wav, 440, 0.01), c.rate);
        int error = 0;
        const std::optional<MediaClip> clip = DecodeMediaBytes(bytes, 48000, error);
        EXPECT_EQ(clip.has_value(), c.plays);
        EXPECT_EQ(error, c.plays ? 0 : -1);
        if (clip) {
            // Every frame of the file (441 of them) at the output rate.
            const double frames = 441.0 * 48000 / c.rate;
            EXPECT_NEAR(double(clip->frames()), frames, frames * 0.02 + 64);
        }

        const std::string name = "Rate" + std::to_string(c.rate);
        ASSERT_TRUE(writeBytes(musicFile(name, "wav"), std::string(bytes.begin(), bytes.end())));
        const int n = g_OpenMod.config.AddMusic(name, MUSIC_TYPE_NONE);
        tolva::console::Capture cap;
        PlayModMusic(n);
        MciFilePlayer* player = playerOf(musicFile(name, "wav"));
        EXPECT_EQ(player != nullptr && player->playing, c.plays);
        if (!c.plays) {
            EXPECT_TRUE(cap.contains("SetFile() - Failed to set file to \"" + musicFile(name, "wav") +
                                     "\" (Error # -1). " + c.why + "\r\n"))
                << cap.text();
        }
    }
}

TEST_F(MusicFrontEndFixture, ReplayingAFileRestartsItsOwnPlayer)
{
    start();
    int n = entry("Loop", {"ogg"});
    PlayModMusic(n);
    MciFilePlayer* first = playerOf(musicFile("Loop", "ogg"));
    ASSERT_NE(first, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    {
        MediaDeviceLock lock;
        EXPECT_GT(first->framePosition(), 0u) << "the device plays it";
        PlayModMusic(n);
        EXPECT_EQ(first->framePosition(), 0u);
    }
    EXPECT_EQ(playerOf(musicFile("Loop", "ogg")), first);
    EXPECT_EQ(playerCount(), 1);
    EXPECT_TRUE(first->playing);
    // PlayFile reports the reuse, whatever the letter case of the request.
    EXPECT_EQ(PlayFile(m_dir.file("Mod/Music/LOOP.OGG"), false), 1);
    EXPECT_EQ(playerCount(), 1);
    EXPECT_EQ(StopFile(musicFile("Loop", "ogg")), 1);
    EXPECT_FALSE(first->playing);
    EXPECT_EQ(StopFile(m_dir.file("Mod/Music/Other.ogg")), 0);
}

TEST_F(MusicFrontEndFixture, AFileKeepsPlayingAcrossAModLoad)
{
    start();
    int n = entry("Long", {"wav"});
    PlayModMusic(n);
    MciFilePlayer* p = playerOf(musicFile("Long", "wav"));
    ASSERT_NE(p, nullptr);
    // The dummy driver gives one device only, so the piece is mixed on the sound system's.
    EXPECT_TRUE(MediaSharesTheMixerDevice());
    ShutdownSoundSystem();
    uint64_t before = p->framePosition();
    start();
    for (int i = 0; i < 100 && p->framePosition() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(p->framePosition(), before);
    EXPECT_TRUE(p->playing);
}

TEST_F(MusicFrontEndFixture, FilesThatVanishWhilePlayingPlayOnFromTheOpenFile)
{
    start();
    int wav = entry("Gone", {"wav"});
    int brl = entry("Away", {"brl"});
    PlayModMusic(wav);
    MciFilePlayer* p = playerOf(musicFile("Gone", "wav"));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(tolva::fs::removeFile(musicFile("Gone", "wav")));
    EXPECT_EQ(PlayFile(musicFile("Gone", "wav"), false), 1) << "its player restarts it";
    EXPECT_TRUE(p->playing);
    PlayModMusic(brl);
    ASSERT_TRUE(tolva::fs::removeFile(musicFile("Away", "brl")));
    const int32_t at = BrelodyGetPosition();
    for (int i = 0; i < 100 && BrelodyGetPosition() == at; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(BrelodyGetPosition(), at) << "the song ticks on";
    // Asked for again, the entry finds no file: the song player is left with an empty song.
    tolva::console::Capture cap;
    PlayModMusic(brl);
    EXPECT_TRUE(cap.contains("Failed to open " + musicFile("Away", "brl") + "\n"));
    EXPECT_FALSE(BrelodyIsPlaying());
}

// Sign changes of the left channel in what the media device renders next.
int renderedCrossings(uint32_t frames)
{
    std::vector<int16_t> out(2 * size_t(frames));
    MediaDeviceLock lock;
    MediaRender(out.data(), frames);
    int crossings = 0;
    for (size_t i = 2; i < out.size(); i += 2)
        crossings += (out[i - 2] < 0) != (out[i] < 0);
    return crossings;
}

TEST_F(MusicFrontEndFixture, MusicFilesStreamFromDiskAndKeepNothingOnceStopped)
{
    start();
    int n = entry("Stream", {"wav"});
    entry("Other", {"ogg"});
    const std::string file = musicFile("Stream", "wav");
    PlayModMusic(n);
    MciFilePlayer* p = playerOf(file);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->streaming());
    // A tenth of a second of the 440 Hz tone from the first buffer on.
    EXPECT_NEAR(renderedCrossings(4800), 88, 6);
    StopMusic();
    EXPECT_FALSE(p->streaming()) << "a stopped piece keeps nothing decoded";

    // Played again, the piece comes from the file as it is now, not from a copy.
    ASSERT_TRUE(writeBytes(file, [] {
        std::vector<uint8_t> b = tone(SampleMediaFormat::Wav, 880);
        return std::string(b.begin(), b.end());
    }()));
    PlayModMusic(n);
    EXPECT_EQ(playerOf(file), p);
    EXPECT_TRUE(p->playing);
    EXPECT_NEAR(renderedCrossings(4800), 176, 8);

    // A piece that has played to its end lets go of its stream when another one starts.
    for (int i = 0; i < 20 && p->framePosition() < 24000; ++i)
        renderedCrossings(4800);
    PlayFile(musicFile("Other", "ogg"), false);
    EXPECT_FALSE(p->streaming());
    EXPECT_TRUE(playerOf(musicFile("Other", "ogg"))->streaming());
    // And starts again from its file when asked.
    PlayModMusic(n);
    EXPECT_TRUE(p->streaming());
    EXPECT_NEAR(renderedCrossings(4800), 176, 8);
}

TEST_F(MusicFrontEndFixture, PlayingASongStopsAPlayingFileAndTheOtherWayRound)
{
    start();
    int mp3 = entry("Tune", {"mp3"});
    int brl = entry("Song", {"brl"});
    PlayModMusic(mp3);
    MciFilePlayer* p = playerOf(musicFile("Tune", "mp3"));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->playing);
    PlayModMusic(brl);
    EXPECT_FALSE(p->playing);
    EXPECT_TRUE(BrelodyIsPlaying());
    EXPECT_TRUE(IsMusicPlaying());
    PlayModMusic(mp3);
    EXPECT_FALSE(BrelodyIsPlaying());
    EXPECT_TRUE(p->playing);
    StopMusic();
    EXPECT_FALSE(p->playing);
}

TEST_F(MusicFrontEndFixture, EntriesOutsideTheListAndUnsafeNamesPlayNothing)
{
    start();
    int song = entry("Song", {"brl"});
    entry("../Escape", {});
    entry("a/b", {});
    PlayModMusic(song);
    ASSERT_TRUE(BrelodyIsPlaying());
    for (int n : {-1, 3, 1000}) {
        tolva::console::Capture cap;
        PlayModMusic(n);
        EXPECT_EQ(cap.text(), "");
        EXPECT_TRUE(BrelodyIsPlaying()) << n;
    }
    for (int n : {1, 2}) {
        tolva::console::Capture cap;
        PlayModMusic(n);
        EXPECT_TRUE(cap.contains("ERROR: PlayModMusic() - The music name")) << cap.text();
        EXPECT_FALSE(cap.contains("Loading brl"));
        EXPECT_TRUE(BrelodyIsPlaying()) << "nothing was stopped";
        PlaySoundPreview(2, 0, "", n);
        EXPECT_TRUE(cap.contains("ERROR: PlaySoundPreview() - The music name")) << cap.text();
    }
}

TEST_F(MusicFrontEndFixture, WithoutTheSoundSystemNothingPlays)
{
    int n = entry("Song", {"brl"});
    int w = entry("Tune", {"wav"});
    tolva::console::Capture cap;
    PlayModMusic(n);
    PlayModMusic(w);
    PlaySoundPreview(2, 0, "", 0);
    PlaySoundPreview(3, 0, "", 1);
    PlaySoundPreview(1, 0, musicFile("Tune", "wav"), 0);
    EXPECT_FALSE(BrelodyIsPlaying());
    EXPECT_EQ(playerCount(), 0);
    EXPECT_FALSE(PreviewSoundPlaying());
    EXPECT_EQ(cap.text(), "");
}

TEST_F(MusicFrontEndFixture, SongPreviewsClampTheirNumber)
{
    start();
    struct Case {
        int n;
        const char* loaded;
    };
    entry("First", {"brl", "wav"});
    entry("Middle", {"brl"});
    entry("Last", {"brl"});
    for (Case c : {Case{-5, "First"}, Case{1, "Middle"}, Case{99, "Last"}}) {
        SCOPED_TRACE(c.n);
        tolva::console::Capture cap;
        PlaySoundPreview(2, 0, "", c.n);
        EXPECT_TRUE(cap.contains("Loading brl " + musicFile(c.loaded, "brl") + "\n")) << cap.text();
        EXPECT_TRUE(BrelodyIsPlaying());
        EXPECT_EQ(playerCount(), 0) << "previews play songs only";
        PlaySoundPreview(2, 2, "", 0);
        EXPECT_FALSE(BrelodyIsPlaying());
    }
    g_OpenMod.config.music.clear();
    tolva::console::Capture cap;
    PlaySoundPreview(2, 0, "", 0);
    EXPECT_EQ(cap.text(), "");
}

TEST_F(MusicFrontEndFixture, EffectPreviewsByMode)
{
    start();
    const int slot = 20;
    SoundBuffer& b = *g_SoundSlots[slot];
    struct Step {
        int mode;
        bool playing, looping;
    };
    const Step steps[] = {
        {3, true, true},     // loops...
        {1, true, true},     // ...mode 1 does nothing to effects...
        {2, false, true},    // ...until a stop
        {0, true, false},    // once
        {7, true, false},    // an unknown mode changes nothing
        {2, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        PlaySoundPreview(3, s.mode, "", slot);
        AudioDeviceLock lock;
        EXPECT_EQ(b.playing, s.playing);
        EXPECT_EQ(b.looping, s.looping);
    }
    PlaySoundPreview(3, 0, "", 300);   // no such slot
    PlaySoundPreview(9, 0, "", slot);  // no such kind
}

TEST_F(MusicFrontEndFixture, FilePreviewsReplaceOrKeepTheSoundPlaying)
{
    start();
    const std::string file = m_dir.file("beep.wav");
    std::vector<uint8_t> bytes = tone(SampleMediaFormat::Wav, 440, 2.0);
    ASSERT_TRUE(writeBytes(file, std::string(bytes.begin(), bytes.end())));
    PlaySoundPreview(1, 0, file, 0);
    EXPECT_TRUE(PreviewSoundPlaying());
    PlaySoundPreview(1, 2, file, 0);
    EXPECT_FALSE(PreviewSoundPlaying());
    PlaySoundPreview(1, 3, file, 0);
    EXPECT_TRUE(PreviewSoundPlaying());
    // Mode 1 does not cut off the looping sound; a missing file or resource plays nothing
    // and keeps it too.
    EXPECT_FALSE(PlayPreviewSound(bytes, false, true));
    PlaySoundPreview(1, 0, m_dir.file("missing.wav"), 0);
    PlaySoundPreview(0, 0, "NoSuchSound", 0);
    EXPECT_TRUE(PreviewSoundPlaying());
    PlaySoundPreview(0, 2, "", 0);
    EXPECT_FALSE(PreviewSoundPlaying());
}

struct ToneStats {
    uint64_t frames;
    double rms;
    int crossings;
};

ToneStats measure(const MediaClip& clip)
{
    ToneStats s{clip.frames(), 0, 0};
    double sum = 0;
    for (uint64_t i = 0; i < clip.frames(); ++i) {
        int16_t v = clip.samples[2 * i];
        sum += double(v) * v;
        if (i > 0 && (clip.samples[2 * (i - 1)] < 0) != (v < 0))
            ++s.crossings;
    }
    s.rms = clip.frames() ? std::sqrt(sum / double(clip.frames())) : 0;
    return s;
}

TEST(MediaDecoding, GeneratedPiecesDecodeToTheirToneAtTheOutputRate)
{
    for (SampleMediaFormat f : {SampleMediaFormat::Wav, SampleMediaFormat::Ogg, SampleMediaFormat::Mp3}) {
        SCOPED_TRACE(SampleMediaExtension(f));
        ASSERT_TRUE(SampleMediaWritable(f));
        std::vector<uint8_t> bytes = EncodeSampleTone(f, 440, 44100, f == SampleMediaFormat::Ogg ? 1 : 2, 0.5);
        ASSERT_FALSE(bytes.empty());
        int error = 0;
        std::optional<MediaClip> clip = DecodeMediaBytes(bytes, 48000, error);
        ASSERT_TRUE(clip) << error;
        ToneStats s = measure(*clip);
        // Half a second at 48000 Hz (encoders may pad a little), a sine of half the full
        // scale, 440 cycles a second.
        EXPECT_NEAR(double(s.frames), 24000, 1500);
        EXPECT_NEAR(s.rms, 0.5 * 32767 / std::sqrt(2.0), 1200);
        EXPECT_NEAR(s.crossings, 440, 12);
        // Left and right match (mono files sound on both sides).
        for (uint64_t i = 0; i < clip->frames(); i += 101)
            ASSERT_EQ(clip->samples[2 * i], clip->samples[2 * i + 1]);
    }
    int error = 0;
    const uint8_t junk[] = "RIFF....WAVEfmt nothing more";
    EXPECT_FALSE(DecodeMediaBytes(junk, 48000, error));
    EXPECT_NE(error, 0);
}

// The sound a device wrote to its disk file, as 16-bit samples.
std::vector<int16_t> deviceOutput(const std::string& file)
{
    std::string bytes = readBytes(file);
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

size_t firstSound(const std::vector<int16_t>& v)
{
    size_t i = 0;
    while (i < v.size() && v[i] == 0)
        ++i;
    return i & ~size_t(1);
}

void waitFrames(std::chrono::milliseconds ms)
{
    std::this_thread::sleep_for(ms);
}

TEST_F(MusicFrontEndFixture, EveryFormReachesTheDevice)
{
    const std::string mixerOut = m_dir.file("mixer.raw");
    const std::string mediaOut = m_dir.file("media.raw");
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    {
        ScopedEnv file("SDL_DISKAUDIOFILE", mixerOut);
        start();
    }
    // The media device opens on first use, on a file of its own.
    ScopedEnv file("SDL_DISKAUDIOFILE", mediaOut);
    int wav = entry("W", {"wav"});
    int ogg = entry("O", {"ogg"});
    int mp3 = entry("M", {"mp3"});
    int brl = entry("B", {"brl"});
    // Each piece plays at least a fifth of a second (however slowly a loaded machine runs
    // the device), then the next one replaces it. How far each got is read under the
    // device's lock, in the same moment as the next one stops it.
    const char* names[] = {"W", "O", "M"};
    const char* exts[] = {"wav", "ogg", "mp3"};
    const int entries[] = {wav, ogg, mp3};
    uint64_t played[3] = {};
    MciFilePlayer* previous = nullptr;
    for (int i : {0, 1, 2}) {
        {
            MediaDeviceLock lock;
            if (previous)
                played[i - 1] = previous->framePosition();
            PlayModMusic(entries[i]);
        }
        MciFilePlayer* p = playerOf(musicFile(names[i], exts[i]));
        ASSERT_NE(p, nullptr) << exts[i];
        for (int k = 0; k < 300 && p->framePosition() < 9600; ++k)
            waitFrames(std::chrono::milliseconds(10));
        EXPECT_GE(p->framePosition(), 9600u) << exts[i];
        previous = p;
    }
    {
        MediaDeviceLock lock;
        played[2] = previous->framePosition();
        StopMusic();
    }
    PlayModMusic(brl);
    for (int k = 0; k < 300 && BrelodyGetPosition() < 12; ++k)
        waitFrames(std::chrono::milliseconds(10));
    EXPECT_GE(BrelodyGetPosition(), 12);
    StopMusic();
    DestroyMediaPlayers();
    ShutdownSoundSystem();

    // The media device got each piece's decoded frames from its start, exactly as far as it
    // played, one after the other (with silence between them while the next one decoded).
    std::vector<int16_t> media = deviceOutput(mediaOut);
    size_t at = 0;
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(exts[i]);
        int error = 0;
        auto bytes = tolva::fs::readFile(musicFile(names[i], exts[i]));
        ASSERT_TRUE(bytes);
        std::optional<MediaClip> clip = DecodeMediaBytes(*bytes, 48000, error);
        ASSERT_TRUE(clip);
        const size_t from = firstSound(clip->samples);
        const size_t to = 2 * size_t(played[i]);
        ASSERT_LT(from, to);
        while (at < media.size() && media[at] == 0)
            ++at;
        at &= ~size_t(1);
        ASSERT_GE(media.size() - at, to - from) << "the piece was cut short";
        EXPECT_TRUE(std::equal(clip->samples.begin() + long(from), clip->samples.begin() + long(to),
                               media.begin() + long(at)));
        // Tones of 440, 660 and 880 Hz: twice as many sign changes a second.
        int crossings = 0;
        for (size_t k = at + 2; k < at + 2 * 4800; k += 2)
            crossings += (media[k - 2] < 0) != (media[k] < 0);
        EXPECT_NEAR(crossings * 10, 880 * (i + 2) / 2, 40);
        at += to - from;
    }

    // The mixer device: the song's first note (key 48: 33536 Hz over a 64-sample cycle).
    std::vector<int16_t> mixed = deviceOutput(mixerOut);
    size_t s = firstSound(mixed);
    ASSERT_LT(s, mixed.size()) << "the song did not reach the device";
    int crossings = 0;
    double energy = 0;
    for (size_t i = s + 2; i < s + 2 * 4800 && i < mixed.size(); i += 2) {
        crossings += (mixed[i - 2] < 0) != (mixed[i] < 0);
        energy += std::abs(mixed[i]);
    }
    EXPECT_GT(energy / 4800, 300);
    EXPECT_NEAR(crossings * 10, 2 * 524, 60);
    // And sample for sample what the mixer renders of the same song without a device, for
    // the ten ticks (20 ms each) the device surely played.
    BrelodyStartup(m_dir.file("data"));
    BrelodyLoadSong(musicFile("B", "brl"));
    g_MixerTickCountdown = 0;
    BrelodyPlay();
    std::vector<int16_t> expected = render(9600 + 4800);
    BrelodyShutdown();
    size_t e = firstSound(expected);
    const size_t frames = 9600 * 2;
    ASSERT_GE(mixed.size() - s, frames);
    EXPECT_TRUE(std::equal(expected.begin() + long(e), expected.begin() + long(e + frames), mixed.begin() + long(s)));
}

} // namespace
