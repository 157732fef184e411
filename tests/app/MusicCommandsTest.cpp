#include "tests/app/MainWindowFixture.h"
#include "tests/support/HostileMod.h"

#include "app/MusicCommands.h"
#include "audio/BrelodyPlayer.h"
#include "audio/MciFilePlayer.h"
#include "audio/Mixer.h"
#include "audio/SoundSystem.h"
#include "model/OpenModHooks.h"
#include "tools/SampleMusic.h"

#include <QTest>
#include <cstdlib>

using namespace tolva::app;
using namespace tolva::audio;
using namespace tolva::tools;
using namespace tolva::model;

namespace {

// The real sound system on SDL's silent driver, started by the mod load.
struct DummySound : SoundSystem {
    bool IsInitialised() const override { return g_SoundInitialised; }
    bool Init(const std::string& dataFolder) override { return InitSoundSystem(dataFolder); }
};

class MusicCommandsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        InstallBrelodyPlayer();
        SetSoundSystem(&m_sound);
    }
    void TearDown() override
    {
        DestroyMediaPlayers();
        ShutdownSoundSystem();
        SetSoundSystem(nullptr);
        SetMusicPlayerHooks({});
        MainWindowTest::TearDown();
    }
    CTolvaEditorDlg& openWithMusic()
    {
        std::string mod = makeMod();
        // A piece in a form the song player does not play, beside the mod's two songs.
        std::vector<uint8_t> wav = EncodeSampleTone(SampleMediaFormat::Wav, 440, 44100, 2, 1.0);
        EXPECT_TRUE(writeBytes(mod + "/Music/Tone.wav", std::string(wav.begin(), wav.end())));
        setStartupMod(mod);
        CTolvaEditorDlg& w = open();
        g_OpenMod.config.AddMusic("Tone", MUSIC_TYPE_WAVE);
        w.RefreshLists();
        return w;
    }
    void click() { QTest::mouseClick(control<QPushButton>(mainwnd::IDC_PLAY_MUSIC), Qt::LeftButton); }
    QString buttonText() { return control<QPushButton>(mainwnd::IDC_PLAY_MUSIC)->text(); }
    void select(int row) { control<QListWidget>(mainwnd::IDC_MUSIC_LIST)->setCurrentRow(row); }

    DummySound m_sound;
};

TEST_F(MusicCommandsTest, PlayMusicTogglesTheSongAndStartsFilesWithoutToggling)
{
    openWithMusic();
    ASSERT_TRUE(g_SoundInitialised) << "the mod load starts the sound system";
    auto* list = control<QListWidget>(mainwnd::IDC_MUSIC_LIST);
    ASSERT_EQ(list->count(), 3);
    ASSERT_TRUE(control<QPushButton>(mainwnd::IDC_PLAY_MUSIC)->isEnabled());
    {
        ScriptedUi ui;
        ui.answerMessage(tolva::ui::Answer::Ok, QStringLiteral("Select a piece of music first."));
        click();
    }
    EXPECT_FALSE(BrelodyIsPlaying());

    struct Step {
        int row;          // selected before the click
        bool songPlays;   // after the click
        const char* text;
    };
    const Step steps[] = {
        {0, true, "Stop Music"},
        {0, false, "Play Music"},   // the same button stops the song
        {1, true, "Stop Music"},
        {2, false, "Play Music"},   // stops the song: a song plays...
        {2, false, "Play Music"},   // ...so this click plays the file, which no click stops
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(step++);
        select(s.row);
        tolva::console::Capture quiet;
        click();
        EXPECT_EQ(BrelodyIsPlaying(), s.songPlays);
        EXPECT_EQ(buttonText(), QString::fromLatin1(s.text));
    }
    MciFilePlayer* tone = MciFilePlayerList();
    ASSERT_NE(tone, nullptr);
    EXPECT_TRUE(tone->playing);
    EXPECT_EQ(tone->next, nullptr) << "one player for the file";
}

TEST_F(MusicCommandsTest, AModLoadStopsTheSongOnceAndItPlaysAgainAfterwards)
{
    CTolvaEditorDlg& w = openWithMusic();
    select(0);
    click();
    ASSERT_TRUE(BrelodyIsPlaying());
    tolva::console::Capture quiet;
    // What the editor's services do before a load: the sound system (and with it the song
    // player) shuts down once; a stop after it finds nothing left.
    ShutdownSoundSystem();
    BrelodyStop();
    EXPECT_FALSE(BrelodyIsPlaying());
    ASSERT_TRUE(w.LoadMod(g_OpenMod.config.path));
    ASSERT_TRUE(g_SoundInitialised);
    EXPECT_FALSE(BrelodyIsPlaying());
    select(1);
    click();   // the button still reads "Stop Music", but nothing plays: it starts the song
    EXPECT_TRUE(BrelodyIsPlaying());
    EXPECT_EQ(buttonText(), QStringLiteral("Stop Music"));
}

TEST_F(MusicCommandsTest, ASongOverItsLimitIsNamedInABoxWithItsSize)
{
    openWithMusic();
    ASSERT_TRUE(g_SoundInitialised);
    const std::string song = g_OpenMod.config.path + "/Music/" +
                             std::string(g_OpenMod.config.music[0].name, strnlen(g_OpenMod.config.music[0].name,
                                                                                 sizeof g_OpenMod.config.music[0].name)) +
                             ".brl";
    ASSERT_TRUE(tolva::fs::isRegularFile(song));
    WriteSparseFile(song, "BRL", 65ull << 20);
    const std::string message = "The song \"" + song +
                                "\" is too large: 65.0 MiB (68157440 bytes); a song may be at most 64.0 MiB (67108864 bytes).";
    select(0);
    ScriptedUi ui;
    ui.answerMessage(tolva::ui::Answer::Ok, QString::fromStdString(message));
    tolva::console::Capture lines;
    click();
    ASSERT_EQ(ui.prompts().size(), 1u);
    EXPECT_EQ(ui.prompts()[0].text.toStdString(), message);
    EXPECT_TRUE(lines.contains("ERROR: " + message)) << lines.text();
    EXPECT_FALSE(BrelodyIsPlaying());
    EXPECT_EQ(buttonText(), QStringLiteral("Play Music"));
}

} // namespace
