/*
 * Decodes sound file images held in memory through libsndfile into stereo 16-bit clips at the
 * output rate, resampling with an SDL audio stream when the file's rate differs, and plays them
 * from the linked list of MciFilePlayer objects plus one preview voice. Output goes to an SDL
 * device of its own, opened on first use by openDevice, or, when that fails, through the mixer's
 * extra-source hook on the sound system's device. Either way mixMedia adds every playing player
 * and the preview voice into a 32-bit accumulator, which MediaRender clamps to 16 bits. The list,
 * the players' flags and heads and the preview voice are read by the audio callback, so they
 * change only under MediaDeviceLock, which locks whichever device is in use. Decoding runs before
 * the lock is taken, and replaced clips are freed after it is released.
 */
#include "audio/MediaPlayer.h"

#include "audio/Mixer.h"
#include "audio/SoundBuffer.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace {
// Frames per pass in MediaRender and per resampler put in DecodeMediaBytes; MediaRender's stack
// accumulator holds 2 * 2048 int32 values.
constexpr uint32_t kChunkFrames = 2048;
// Half an hour at the highest common rate: longer pieces are refused rather than
// decoded into gigabytes.
constexpr uint64_t kMaxDecodedFrames = 30ull * 60 * 96000;
// Reported for a piece over the limit, and also when the SDL resampling stream cannot be made or
// fed.
constexpr int kTooLong = -1;

// Id of the media player's own SDL device; 0 while closed or while sharing the mixer's device.
SDL_AudioDeviceID s_device = 0;
// Without a device of their own (a driver that gives one device only) the pieces are
// mixed on the sound system's device, under its lock.
bool s_shared = false;
// Rate every clip is decoded for: the granted rate of the own device, or g_OutputRate when shared.
uint32_t s_rate = 0;
// Newest first; walked by mixMedia on the audio thread, so it is relinked only under
// MediaDeviceLock.
MciFilePlayer* s_head = nullptr;
// Owns only the players made by NewMciFilePlayer.
std::vector<std::unique_ptr<MciFilePlayer>> s_players;

// active is cleared by mixClip once a non-looping clip has played to its end.
struct PreviewVoice {
    std::unique_ptr<MediaClip> clip;
    uint64_t head = 0;
    bool looping = false;
    bool active = false;
};
PreviewVoice s_preview;

// The file image as libsndfile's virtual input.
struct MemoryFile {
    std::span<const uint8_t> bytes;
    // Read cursor; vSeek and vRead keep it within 0..bytes.size().
    sf_count_t at = 0;
};
sf_count_t vLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
// Any whence other than SEEK_SET or SEEK_CUR is taken as from the end; the target is clamped, e.g.
// size 1000, at 20, SEEK_CUR -50 lands at 0.
sf_count_t vSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : size + offset;
    m->at = std::clamp<sf_count_t>(to, 0, size);
    return m->at;
}
// Copies at most what is left; at the end it returns 0, which libsndfile reads as end of input.
sf_count_t vRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    sf_count_t left = static_cast<sf_count_t>(m->bytes.size()) - m->at;
    sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    if (n > 0)
        std::memcpy(ptr, m->bytes.data() + m->at, size_t(n));
    m->at += n;
    return n;
}
// Input is read-only: writes never take a byte.
sf_count_t vWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t vTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

// Each frame is two 16-bit samples, 4 bytes, so 4096 bytes render 1024 frames.
void mediaCallback(void*, uint8_t* stream, int bytes)
{
    if (bytes > 0)
        MediaRender(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
}

void mixMedia(int32_t* acc, uint32_t frames);

// Possible only while the sound system's device is open with a known rate; mixMedia then runs
// inside MixerRender and clips are decoded for the mixer's rate.
bool shareMixerDevice()
{
    if (!g_AudioDevice || !g_OutputRate)
        return false;
    s_shared = true;
    s_rate = g_OutputRate;
    SetMixerExtraSource(mixMedia);
    return true;
}

// Opens the media device on first use; it then stays open until DestroyMediaPlayers.
bool openDevice()
{
    // Once either path has been taken, later calls return at once; after a fallback no own device
    // is tried again.
    if (s_device || s_shared)
        return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Our own share of SDL's audio: the sound system may stop and start its own around us.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return shareMixerDevice();
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = mediaCallback;
    // Only the rate may differ from the request, so the callback can rely on stereo 16-bit native
    // samples; the granted rate becomes s_rate.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0 || have.freq <= 0) {
        if (id)
            SDL_CloseAudioDevice(id);
        // Undoes this function's SDL_InitSubSystem so the audio subsystem's init count stays
        // balanced.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return shareMixerDevice();
    }
    s_device = id;
    s_rate = static_cast<uint32_t>(have.freq);
    // Unpausing starts callbacks; from here mediaCallback can run alongside the UI thread.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

// Adds a clip from a head into the accumulator; false once the clip has ended.
bool mixClip(const MediaClip& clip, uint64_t& head, bool loop, int volume, int32_t* acc, uint32_t frames)
{
    const uint64_t total = clip.frames();
    // An empty clip counts as ended before it adds anything.
    if (total == 0)
        return false;
    const int16_t* s = clip.samples.data();
    uint32_t done = 0;
    while (done < frames) {
        if (head >= total) {
            if (!loop)
                return false;
            head = 0;
        }
        // Limited by both the output left and the clip left: 2048 frames wanted with head 2500 of
        // 3000 gives n = 500, then the clip wraps or ends.
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames - done, total - head));
        const int16_t* from = s + 2 * head;
        int32_t* to = acc + 2 * size_t(done);
        if (volume == 1000) {
            for (uint32_t i = 0; i < 2 * n; ++i)
                to[i] += from[i];
        } else {
            // Volume is per mille: a sample of 10000 at 500 adds 5000.
            for (uint32_t i = 0; i < 2 * n; ++i)
                to[i] += from[i] * volume / 1000;
        }
        head += n;
        done += n;
    }
    return true;
}
} // namespace

std::optional<MediaClip> DecodeMediaBytes(std::span<const uint8_t> bytes, uint32_t outputRate, int& error)
{
    error = 0;
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io{vLength, vSeek, vRead, vWrite, vTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!sf) {
        // sf_error(nullptr) gives the error of the failed open; a zero is replaced so a failure
        // always reports a nonzero number.
        error = sf_error(nullptr);
        if (error == 0)
            error = SF_ERR_UNRECOGNISED_FORMAT;
        return std::nullopt;
    }
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(sf, sf_close);
    // No channels or a zero rate would break the downmix and the rate ratio below.
    if (info.channels <= 0 || info.samplerate <= 0 || outputRate == 0) {
        error = SF_ERR_MALFORMED_FILE;
        return std::nullopt;
    }
    // Stereo at the file's own rate: a mono file sounds on both sides, a file of more
    // channels gives its first two.
    std::vector<int16_t> stereo;
    std::vector<int16_t> block(size_t(4096) * size_t(info.channels));
    for (;;) {
        sf_count_t got = sf_readf_short(sf, block.data(), 4096);
        if (got <= 0)
            break;
        // stereo.size() / 2 is the frames kept so far; checked before appending so the vector
        // never grows past the limit.
        if (stereo.size() / 2 + uint64_t(got) > kMaxDecodedFrames) {
            error = kTooLong;
            return std::nullopt;
        }
        for (sf_count_t f = 0; f < got; ++f) {
            const int16_t* frame = block.data() + size_t(f) * size_t(info.channels);
            stereo.push_back(frame[0]);
            stereo.push_back(info.channels > 1 ? frame[1] : frame[0]);
        }
    }
    MediaClip clip;
    if (uint32_t(info.samplerate) == outputRate) {
        clip.samples = std::move(stereo);
        return clip;
    }
    // Converts interleaved stereo 16-bit from the file's rate to the output rate.
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, 2, info.samplerate, AUDIO_S16SYS, 2, int(outputRate));
    if (!stream) {
        error = kTooLong;
        return std::nullopt;
    }
    std::unique_ptr<SDL_AudioStream, void (*)(SDL_AudioStream*)> streamCloser(stream, SDL_FreeAudioStream);
    // Expected output frames plus 16 of slack, e.g. 44100 frames from 44100 to 48000 gives 48016;
    // used both to refuse long output and to reserve.
    const uint64_t expected = stereo.size() / 2 * outputRate / uint32_t(info.samplerate) + 16;
    if (expected > kMaxDecodedFrames) {
        error = kTooLong;
        return std::nullopt;
    }
    clip.samples.reserve(size_t(expected) * 2);
    // Room for four chunks of stereo output, so one drain pass can take more than one put yields.
    std::vector<int16_t> out(size_t(kChunkFrames) * 2 * 4);
    auto drain = [&] {
        for (;;) {
            // got counts bytes; 0 or less means nothing more is ready yet.
            int got = SDL_AudioStreamGet(stream, out.data(), int(out.size() * sizeof(int16_t)));
            if (got <= 0)
                break;
            clip.samples.insert(clip.samples.end(), out.begin(), out.begin() + got / int(sizeof(int16_t)));
        }
    };
    // Feeds 2048 frames at a time and drains after each, so the stream's own buffer stays small.
    for (size_t at = 0; at < stereo.size(); at += size_t(kChunkFrames) * 2) {
        size_t n = std::min(stereo.size() - at, size_t(kChunkFrames) * 2);
        if (SDL_AudioStreamPut(stream, stereo.data() + at, int(n * sizeof(int16_t))) != 0) {
            error = kTooLong;
            return std::nullopt;
        }
        drain();
    }
    // Pushes the samples still held inside the resampler through to the output.
    SDL_AudioStreamFlush(stream);
    drain();
    // Drops an odd trailing sample so frames() covers only whole stereo frames.
    clip.samples.resize(clip.samples.size() & ~size_t(1));
    return clip;
}

// When shared, mixMedia runs in the mixer's callback, so the mixer's device is locked; the id is
// kept so the destructor unlocks the same device; with no device nothing is locked.
MediaDeviceLock::MediaDeviceLock() : m_device(s_shared ? g_AudioDevice : s_device)
{
    if (m_device)
        SDL_LockAudioDevice(m_device);
}

MediaDeviceLock::~MediaDeviceLock()
{
    if (m_device)
        SDL_UnlockAudioDevice(m_device);
}

uint32_t MediaDevice() { return s_shared ? g_AudioDevice : s_device; }
bool MediaSharesTheMixerDevice() { return s_shared; }
uint32_t MediaOutputRate() { return s_rate; }

namespace {
// Preview voice mixes at full volume after all players.
void mixMedia(int32_t* acc, uint32_t n)
{
    for (MciFilePlayer* p = s_head; p; p = p->next)
        p->mix(acc, n);
    if (s_preview.active && s_preview.clip)
        s_preview.active = mixClip(*s_preview.clip, s_preview.head, s_preview.looping, 1000, acc, n);
}
} // namespace

void MediaRender(int16_t* out, uint32_t frames)
{
    // Accumulates in 32 bits so many sources can exceed 16 bits before the final clamp.
    int32_t acc[2 * kChunkFrames];
    while (frames > 0) {
        uint32_t n = std::min(frames, kChunkFrames);
        std::memset(acc, 0, sizeof(int32_t) * 2 * n);
        mixMedia(acc, n);
        for (uint32_t i = 0; i < 2 * n; ++i)
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(acc[i], -32767, 32767));
        out += 2 * n;
        frames -= n;
    }
}

MciFilePlayer::MciFilePlayer()
{
    // The callback walks the list, so linking happens under the lock.
    MediaDeviceLock lock;
    next = s_head;
    if (s_head)
        s_head->prev = this;
    s_head = this;
}

MciFilePlayer::~MciFilePlayer()
{
    // Close runs first, then the unlink under the lock; a player with no prev that is the head
    // moves s_head on.
    Close();
    MediaDeviceLock lock;
    if (prev)
        prev->next = next;
    else if (s_head == this)
        s_head = next;
    if (next)
        next->prev = prev;
}

bool MciFilePlayer::SetFile(const std::string& file)
{
    // Reusing a player drops the old clip and clears both flags before loading the new file.
    if (m_file) {
        Close();
        m_file.reset();
        playing = false;
        paused = false;
    }
    m_file = file;
    int error = 0;
    std::optional<MediaClip> clip;
    // Error -1 when no device can be opened, SF_ERR_SYSTEM when the file cannot be read, otherwise
    // the decoder's number.
    if (!openDevice()) {
        error = -1;
    } else if (auto bytes = tolva::fs::readFile(file)) {
        clip = DecodeMediaBytes(*bytes, s_rate, error);
    } else {
        error = SF_ERR_SYSTEM;
    }
    if (!clip) {
        tolva::console::printf("SetFile() - Failed to set file to \"%s\" (Error # %d).\r\n", file.c_str(), error);
        // On failure no file stays open, so every control call then does nothing.
        m_file.reset();
        return false;
    }
    // Decoding is done before the lock so the callback is not held up; only the swap runs locked.
    auto decoded = std::make_unique<MediaClip>(std::move(*clip));
    MediaDeviceLock lock;
    m_clip = std::move(decoded);
    m_head = 0;
    return true;
}

void MciFilePlayer::Close()
{
    // The old clip leaves under the lock but is freed when this function returns, after the lock
    // is released.
    std::unique_ptr<MediaClip> old;
    {
        MediaDeviceLock lock;
        old = std::move(m_clip);
        m_head = 0;
    }
}

void MciFilePlayer::Play()
{
    if (!canPlay())
        return;
    MediaDeviceLock lock;
    playing = true;
    paused = false;
    // Always from frame 0.
    m_head = 0;
}

void MciFilePlayer::Stop()
{
    if (!canPlay())
        return;
    MediaDeviceLock lock;
    // Only the flags change; the clip and head stay in place.
    playing = false;
    paused = false;
}

void MciFilePlayer::Pause()
{
    if (!canPlay())
        return;
    MediaDeviceLock lock;
    // Head is kept, so Resume carries on where mixing stopped.
    playing = false;
    paused = true;
}

void MciFilePlayer::Resume()
{
    if (!canPlay())
        return;
    MediaDeviceLock lock;
    playing = true;
    paused = false;
}

void MciFilePlayer::Rewind()
{
    if (!canPlay())
        return;
    MediaDeviceLock lock;
    m_head = 0;
}

void MciFilePlayer::SetVolume(int percent)
{
    if (!canPlay())
        return;
    // Truncated to a byte before scaling: 300 becomes 44 (440 per mille), -1 becomes 255 (2550 per
    // mille).
    const uint8_t asByte = static_cast<uint8_t>(percent);
    MediaDeviceLock lock;
    m_volume = asByte * 1000 / 100;
}

uint64_t MciFilePlayer::framePosition() const
{
    // Locked because the callback advances the head.
    MediaDeviceLock lock;
    return m_head;
}

uint64_t MciFilePlayer::frameCount() const
{
    // Frames of the loaded clip, 0 while none is loaded.
    return m_clip ? m_clip->frames() : 0;
}

void MciFilePlayer::mix(int32_t* accumulator, uint32_t frames)
{
    if (!playing || !m_clip)
        return;
    // Never loops: at the end the head stays at the clip's length and later calls add nothing,
    // while playing stays true.
    mixClip(*m_clip, m_head, false, m_volume, accumulator, frames);
}

MciFilePlayer* MciFilePlayerList()
{
    return s_head;
}

MciFilePlayer& NewMciFilePlayer()
{
    // The constructor has already linked the new player at the front of the list.
    s_players.push_back(std::make_unique<MciFilePlayer>());
    return *s_players.back();
}

void DestroyMciFilePlayer(MciFilePlayer* player)
{
    // Destroying runs the destructor, which unlinks it; an unknown pointer matches nothing and is
    // left alone.
    std::erase_if(s_players, [player](const std::unique_ptr<MciFilePlayer>& p) { return p.get() == player; });
}

bool PlayPreviewSound(std::span<const uint8_t> fileBytes, bool loop, bool noStop)
{
    // With noStop a playing preview is never interrupted.
    if (noStop && PreviewSoundPlaying())
        return false;
    if (!openDevice())
        return false;
    int error = 0;
    auto clip = DecodeMediaBytes(fileBytes, s_rate, error);
    if (!clip)
        return false;
    auto decoded = std::make_unique<MediaClip>(std::move(*clip));
    // Declared before the lock, so the lock is released first and the old clip is freed outside
    // it.
    std::unique_ptr<MediaClip> old;
    MediaDeviceLock lock;
    old = std::move(s_preview.clip);
    s_preview.clip = std::move(decoded);
    s_preview.head = 0;
    s_preview.looping = loop;
    s_preview.active = true;
    return true;
}

void StopPreviewSounds()
{
    MediaDeviceLock lock;
    // Only stops mixing; the clip stays until replaced or destroyed.
    s_preview.active = false;
}

bool PreviewSoundPlaying()
{
    MediaDeviceLock lock;
    return s_preview.active;
}

void DestroyMediaPlayers()
{
    // Detaching the hook first stops the mixer's callback from reaching mixMedia.
    if (s_shared) {
        SetMixerExtraSource(nullptr);
        s_shared = false;
    }
    if (s_device) {
        SDL_AudioDeviceID id = s_device;
        s_device = 0;
        // Closing waits for a running callback, so players and the preview can be destroyed
        // afterwards without the lock.
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s_players.clear();   // each player unlinks itself
    s_preview = PreviewVoice{};
    s_rate = 0;
}
