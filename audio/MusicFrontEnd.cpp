/*
 * Turns the open mod's music entries and the script tools' preview requests into playback.
 * PlayModMusic builds a base path from the mod's music list, stops all music, plays the first
 * .wav, .mp3 or .ogg that exists through PlayFile, and otherwise falls back to the .brl song on
 * the Brelody player. Media players sit in one shared list and are matched by case-resolved path,
 * so a file keeps a single player that is restarted rather than duplicated. PlayModMusic and
 * PlaySoundPreview do nothing while g_SoundInitialised is false; PlayFile and StopFile do not
 * check it.
 */
#include "audio/MusicFrontEnd.h"

#include "audio/BrelodyPlayer.h"
#include "audio/MciFilePlayer.h"
#include "audio/Mixer.h"
#include "model/EditorMod.h"
#include "model/EmbeddedResources.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>
#include <cstring>
#include <optional>

using namespace tolva::model;

namespace tolva::audio {

namespace {
// "<mod folder>/Music/<name>" of entry n without an extension, or nothing (with an ERROR
// line) when the name would not stay one file of the Music folder.
std::optional<std::string> musicBase(int n, const char* caller)
{
    // There is no bounds check here; callers keep n within 0..musicCount()-1 (PlayModMusic tests
    // it, the preview clamps it).
    const QVMOD_MUSIC_STRUCT& entry = g_OpenMod.config.music[size_t(n)];
    // strnlen stops at the field size, so a name that fills the whole field without a terminator
    // still gives at most sizeof bytes.
    std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
    if (!tolva::fs::isSafeName(name)) {
        tolva::console::printf("ERROR: %s() - The music name \"%s\" is not a file name of the Music folder\r\n",
                               caller, name.c_str());
        return std::nullopt;
    }
    return g_OpenMod.config.path + "/Music/" + name;
}

int musicCount()
{
    return static_cast<int>(g_OpenMod.config.music.size());
}

// The file a media player plays: the path as it exists on disk, so that one file is one
// player whatever letter case the request used.
std::string resolved(const std::string& file)
{
    return tolva::fs::resolveCaseInsensitive(file);
}

MciFilePlayer* findPlayer(const std::string& file)
{
    // Matching is exact on the resolved path; players with no file set are skipped.
    for (MciFilePlayer* p = MciFilePlayerList(); p; p = p->next)
        if (p->file() && *p->file() == file)
            return p;
    return nullptr;
}

void playSongFile(const std::string& path)
{
    BrelodyLoadSong(path);
    BrelodyPlay();
}
} // namespace

void StopMusic()
{
    BrelodyStop();
    for (MciFilePlayer* p = MciFilePlayerList(); p; p = p->next)
        p->Stop();
}

bool IsMusicPlaying()
{
    return BrelodyIsPlaying();
}

void PlayModMusic(int n)
{
    if (!g_SoundInitialised || n < 0 || n >= musicCount())
        return;
    std::optional<std::string> base = musicBase(n, "PlayModMusic");
    if (!base)
        return;
    // Stopping first keeps the previous piece from playing over the new one.
    StopMusic();
    for (const char* extension : {".wav", ".mp3", ".ogg"}) {
        const std::string path = resolved(*base + extension);
        // The first extension that opens wins: with both x.mp3 and x.ogg present, x.mp3 plays.
        if (tolva::fs::openRegular(path, "rb")) {
            PlayFile(path, false);
            return;
        }
    }
    playSongFile(*base + ".brl");
}

int PlayFile(const std::string& file, bool)
{
    const std::string path = resolved(file);
    if (MciFilePlayer* existing = findPlayer(path)) {
        existing->Play();
        return 1;
    }
    MciFilePlayer& player = NewMciFilePlayer();
    if (player.SetFile(path)) {
        player.Play();
    } else {
        tolva::console::printf("PlayFile() - Failed to open \"%s\".\r\n", path.c_str());
        // A player that could not open its file is removed, so the list keeps only players with a
        // file.
        DestroyMciFilePlayer(&player);
    }
    // 0 covers both a new player and a failed open.
    return 0;
}

int StopFile(const std::string& file)
{
    MciFilePlayer* player = findPlayer(resolved(file));
    if (!player)
        return 0;
    player->Stop();
    return 1;
}

void PlaySoundPreview(int kind, int mode, const std::string& name, int n)
{
    if (!g_SoundInitialised)
        return;
    switch (kind) {
    case 0:
    case 1:
        if (mode == 2) {
            StopPreviewSounds();
        } else if (mode == 0 || mode == 1 || mode == 3) {
            std::optional<std::vector<uint8_t>> bytes =
                kind == 0 ? CreateResourceStream(name, "WAVE") : tolva::fs::readFile(name, tolva::fs::FileKind::Music);
            // A sound that cannot be found plays nothing: there is no default sound here.
            if (bytes)
                PlayPreviewSound(*bytes, mode == 3, mode == 1 || mode == 3);
        }
        break;
    case 2:
        if (mode == 2) {
            BrelodyStop();
        } else if ((mode == 0 || mode == 1 || mode == 3) && musicCount() > 0) {
            // Clamping example with three songs: n = 7 plays song 2 and n = -1 plays song 0.
            if (std::optional<std::string> base = musicBase(std::clamp(n, 0, musicCount() - 1), "PlaySoundPreview"))
                playSongFile(*base + ".brl");
        }
        break;
    case 3:
        // Mode 1 has no branch here, so for effect slots it does nothing.
        if (mode == 0)
            PlaySoundEffect(n, 1);
        else if (mode == 3)
            PlaySoundEffect(n, -1);
        else if (mode == 2)
            PlaySoundEffect(n, 0);
        break;
    default:
        break;
    }
}

} // namespace tolva::audio
