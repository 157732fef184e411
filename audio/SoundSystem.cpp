#include "audio/SoundSystem.h"

#include "audio/Mixer.h"
#include "audio/Synthra.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <SDL.h>
#include <vector>

using namespace tolva::audio;

namespace tolva::audio {

namespace {
constexpr Uint32 kSdlFlags = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_EVENTS;

// The three digits of the name are the slot (1##n - 1000 reads them as decimal, not octal).
#define ROW(n) SynthraEffectRow{1##n - 1000, "Synthra\\" #n ".qvt", false}
const std::array<SynthraEffectRow, kSynthraEffectCount> kEffects = {{
    ROW(001), ROW(002), ROW(003), ROW(004), ROW(005), ROW(006), ROW(007),
    ROW(011), ROW(012),
    ROW(014), ROW(015), ROW(016), ROW(017), ROW(018),
    ROW(020), ROW(021), ROW(022), ROW(023), ROW(024), ROW(025), ROW(026), ROW(027),
    ROW(028), ROW(029), ROW(030), ROW(031), ROW(032), ROW(033), ROW(034), ROW(035),
    ROW(037), ROW(038), ROW(039), ROW(040), ROW(041), ROW(042), ROW(043), ROW(044),
    ROW(045), ROW(046), ROW(047), ROW(048), ROW(049), ROW(050), ROW(051), ROW(052),
    ROW(053), ROW(054), ROW(055), ROW(056), ROW(057), ROW(058), ROW(059), ROW(060),
    ROW(061), ROW(062), ROW(063), ROW(064), ROW(065),
    ROW(070), ROW(071), ROW(072),
    ROW(100), ROW(101), ROW(102), ROW(103), ROW(104), ROW(105), ROW(106), ROW(107),
    ROW(108), ROW(109), ROW(110), ROW(111), ROW(112), ROW(113), ROW(114), ROW(115),
    ROW(116), ROW(117),
    ROW(150), ROW(151), ROW(152), ROW(153), ROW(154), ROW(155),
}};
#undef ROW
} // namespace

const std::array<SynthraEffectRow, kSynthraEffectCount>& SynthraEffectList()
{
    return kEffects;
}

int BuildSynthraEffects(const std::string& dataFolder, unsigned threads)
{
    // The files are read in list order (their messages come in that order); the sounds
    // are then built together.
    std::vector<SynthraSoundJob> jobs;
    int missing = 0;
    for (const SynthraEffectRow& row : kEffects) {
        if (row.skip)
            continue;
        std::string path = tolva::fs::join(dataFolder, tolva::fs::toSlashes(row.file));
        SynthraSoundJob job;
        if (!LoadSynthraFile(path, job.channels)) {
            if (!tolva::fs::isRegularFile(tolva::fs::resolveCaseInsensitive(path)))
                ++missing;
            continue;
        }
        while (job.count < 4 && job.channels[size_t(job.count)].use != 0)
            ++job.count;
        job.slot = row.slot;
        if (job.count >= 1)
            jobs.push_back(job);
    }
    const int total = static_cast<int>(BuildSynthraSounds(jobs, threads));
    if (missing)
        tolva::console::printf("WARNING: InitSoundSystem() - %d of %d sound effect files are "
                               "missing in \"%s\"\r\n",
                               missing, kSynthraEffectCount, dataFolder.c_str());
    return total;
}

bool InitSoundSystem(const std::string& dataFolder)
{
    // Checked before SDL starts, so a second call cannot open a second device.
    if (g_SoundInitialised)
        return true;
    // SDL must not take over SIGINT and SIGTERM from the application.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(kSdlFlags) != 0) {
        tolva::console::printf("SDL INIT ERROR: %s\r\n", SDL_GetError());
        return false;
    }
    if (!OpenAudioDevice(dataFolder)) {
        tolva::console::printf("DIRECT SOUND ERROR: %s\r\n", SDL_GetError());
        SDL_QuitSubSystem(kSdlFlags);
        return false;
    }
    g_SynthraSoundCount = kSynthraEffectCount;
    g_SoundInitialised = true;
    int total = BuildSynthraEffects(dataFolder);
    tolva::console::printf("Synthra size: %04d\r\n", total);
    return true;
}

void ShutdownSoundSystem()
{
    if (!g_SoundInitialised)
        return;
    g_SoundInitialised = false;
    CloseAudioDevice();
    // Only our own share of SDL: another user (the music file player) may hold its own.
    SDL_QuitSubSystem(kSdlFlags);
}

} // namespace tolva::audio
