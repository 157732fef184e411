// libFuzzer target: any bytes as a sequenced song (.brl) past its header: the player loads
// the notes and builds the instruments from Wave.dat, then plays a few hundred ticks from
// the start and from positions taken from the song (its repeat and end ticks, its notes),
// with the mixer rendering in between. A song the player takes must keep the header the
// reader gives; every seek must land where it was asked; each tick must step the position
// by one or jump to the repeat tick at the end tick; and a sounding melody note must be a
// key of its track that has an instrument.
#include "audio/AudioPrompt.h"
#include "audio/BrelodyPlayer.h"
#include "audio/BrelodySong.h"
#include "audio/Mixer.h"
#include "audio/SoundBuffer.h"
#include "platform/console.h"
#include "tools/SampleAudio.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace tolva::audio;
using namespace tolva::tools;

namespace {

[[noreturn]] void broken(const char* rule)
{
    std::fprintf(stderr, "song: %s\n", rule);
    std::abort();
}

constexpr int kTicksPerRun = 120;

void expectSounding(const BrelodyPlayer& player, const BrelodySongFile& song)
{
    for (int t = 0; t < kBrelodyMelodyTrackCount; ++t) {
        const int key = player.soundingKey(t);
        if (key == kBrelodyNoKey)
            continue;
        if (key >= kBrelodyKeyCount || player.twin(t) < 0 || player.twin(t) > 1 ||
            !player.instrument(t, key / 12, player.twin(t)))
            broken("a melody track sounds a key without an instrument");
        const std::vector<BrelodyFileNote>& notes = song.notes[size_t(t)];
        if (std::none_of(notes.begin(), notes.end(), [&](const BrelodyFileNote& n) { return n.key == key; }))
            broken("a melody track sounds a key none of its notes has");
    }
}

// Plays from a position, rendering a little audio after every tick.
void playFrom(BrelodyPlayer& player, const BrelodySongFile& song, int32_t start)
{
    BrelodySetPosition(start);
    if (player.GetPosition() != start)
        broken("a seek did not land where it was asked");
    std::vector<int16_t> out(2 * 64);
    for (int i = 0; i < kTicksPerRun; ++i) {
        const int32_t before = player.GetPosition();
        player.Tick();
        const int32_t stepped = static_cast<int32_t>(static_cast<uint32_t>(before) + 1);
        const int32_t expected = stepped == song.endTick ? song.repeatTick : stepped;
        if (player.GetPosition() != expected)
            broken("a tick did not step to the next position or the repeat tick");
        expectSounding(player, song);
        MixerRender(out.data(), 64);
    }
}

struct Setup {
    Setup()
    {
        SetAudioMessageHandler([](const std::string&, const std::string&) {});
        g_OutputRate = 22050;
        const std::string data = fuzz::scratchFolder("song");
        tolva::console::Capture quiet;
        if (!WriteSampleAudio(data))
            broken("the sample Wave.dat cannot be written");
        BrelodyStartup(data);
        // Stand-ins for the drum effects.
        for (int d = 0; d < kBrelodyTrackCount - kBrelodyMelodyTrackCount; ++d)
            g_SoundSlots[size_t(kBrelodyFirstDrumSlot + d)] = std::make_unique<SoundBuffer>(64);
    }
};

} // namespace

TOLVA_FUZZ_MAX_LEN(128u << 10)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    tolva::console::Capture quiet; // the player's lines would flood the run
    BrelodySongFile song;
    std::array<char, 6> magic{};
    const bool reads = ReadBrelodySong({data, size}, song, magic) == BrelodyReadResult::Ok;

    BrelodyPlayer& player = GetBrelodyPlayer();
    BrelodyLoadSong(fuzz::scratchFile(data, size, ".brl"));
    if (player.playable() != reads)
        broken("the player and the reader disagree on whether the song reads");
    if (!reads)
        return 0;
    const BrelodySongFile& header = player.header();
    if (header.version != song.version || header.tickMs != song.tickMs || header.layout != song.layout ||
        header.repeatTick != song.repeatTick || header.endTick != song.endTick)
        broken("the player's header differs from the reader's");
    for (int t = 0; t < kBrelodyTrackCount; ++t) {
        const BrelodyTrackHeader &a = header.tracks[size_t(t)], &b = song.tracks[size_t(t)];
        if (a.frequencyOffset != b.frequencyOffset || a.wave_no != b.wave_no || a.waveRepeat != b.waveRepeat ||
            a.noteCount != b.noteCount)
            broken("the player's track header differs from the reader's");
    }
    if (player.GetPosition() != 0)
        broken("a loaded song does not start at tick 0");

    BrelodyPlay();
    // Steps are unsigned, as the player's are: a tick before the lowest is the highest.
    auto before = [](int32_t tick, uint32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(tick) - n); };
    std::set<int32_t> starts = {0, song.repeatTick, before(song.endTick, 1), before(song.endTick, 5)};
    for (const std::vector<BrelodyFileNote>& notes : song.notes)
        if (!notes.empty()) {
            starts.insert(notes.front().tick);
            starts.insert(before(notes.back().tick, 1));
        }
    int runs = 0;
    for (int32_t start : starts) {
        if (++runs > 6)
            break;
        playFrom(player, song, start);
    }
    BrelodySetVolume(50);
    BrelodyFadeOut();
    playFrom(player, song, 0);
    BrelodyStop();
    return 0;
}
