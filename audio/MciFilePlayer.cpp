#include "audio/MciFilePlayer.h"

#include "audio/Mixer.h"
#include "audio/SoundBuffer.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace tolva::audio {

namespace {
constexpr uint32_t kChunkFrames = 2048;
// Half an hour at the highest common rate: longer pieces are refused rather than
// decoded into gigabytes.
constexpr uint64_t kMaxDecodedFrames = 30ull * 60 * 96000;
constexpr int kTooLong = -1;
// The highest rate of any piece we play (768 kHz, the highest PCM rate in use). SDL's rate
// converter sizes its buffers from the ratio of the rates, and for a file claiming a rate
// of hundreds of MHz that size overflows: such a piece is refused before SDL sees it.
constexpr int kMaxFileRate = 768000;
// The lowest: below the lowest PCM rate in use (8 kHz, old formats go down to 4 kHz) a
// piece is not music, and its every frame would stand for tens of thousands of output
// frames.
constexpr int kMinFileRate = 1000;

SDL_AudioDeviceID s_device = 0;
// Without a device of their own (a driver that gives one device only) the pieces are
// mixed on the sound system's device, under its lock.
bool s_shared = false;
uint32_t s_rate = 0;
MciFilePlayer* s_head = nullptr;
std::vector<std::unique_ptr<MciFilePlayer>> s_players;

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
    sf_count_t at = 0;
};
sf_count_t vLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t vSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : size + offset;
    m->at = std::clamp<sf_count_t>(to, 0, size);
    return m->at;
}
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
sf_count_t vWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t vTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

void mediaCallback(void*, uint8_t* stream, int bytes)
{
    if (bytes > 0)
        MediaRender(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
}

void mixMedia(int32_t* acc, uint32_t frames);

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
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0 || have.freq <= 0) {
        if (id)
            SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return shareMixerDevice();
    }
    s_device = id;
    s_rate = static_cast<uint32_t>(have.freq);
    SDL_PauseAudioDevice(id, 0);
    return true;
}

// Adds samples into the accumulator at a volume of 0..1000 (1000: as they are).
void addScaled(int32_t* to, const int16_t* from, uint32_t samples, int volume)
{
    if (volume == 1000) {
        for (uint32_t i = 0; i < samples; ++i)
            to[i] += from[i];
    } else {
        for (uint32_t i = 0; i < samples; ++i)
            to[i] += from[i] * volume / 1000;
    }
}

// Adds a clip from a head into the accumulator; false once the clip has ended.
bool mixClip(const MediaClip& clip, uint64_t& head, bool loop, int volume, int32_t* acc, uint32_t frames)
{
    const uint64_t total = clip.frames();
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
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames - done, total - head));
        const int16_t* from = s + 2 * head;
        int32_t* to = acc + 2 * size_t(done);
        addScaled(to, from, 2 * n, volume);
        head += n;
        done += n;
    }
    return true;
}
} // namespace

// One piece being decoded: the open file and, when its rate is not the output's, a rate
// converter. Blocks of kChunkFrames are read and converted as they are asked for, so the
// sound is the same however the reads are cut.
class MediaStream {
public:
    MediaStream(SNDFILE* sf, const SF_INFO& info, SDL_AudioStream* converter, uint32_t outputRate)
        : m_sf(sf), m_info(info), m_converter(converter), m_outputRate(outputRate),
          m_putFrames(uint32_t(std::clamp<uint64_t>(uint64_t(kChunkFrames) * uint64_t(info.samplerate) / outputRate, 1,
                                                    kChunkFrames))),
          m_block(size_t(kChunkFrames) * size_t(info.channels)), m_stereo(size_t(kChunkFrames) * 2)
    {
    }
    ~MediaStream()
    {
        if (m_converter)
            SDL_FreeAudioStream(m_converter);
        sf_close(m_sf);
    }
    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;

    // A stream of an open libsndfile handle (which it then owns) for the output rate; null
    // with the error (and the handle closed) when it cannot be played.
    // why, when given, gets why a piece of a rate outside the player's was refused.
    static std::unique_ptr<MediaStream> Make(SNDFILE* sf, const SF_INFO& info, uint32_t outputRate, int& error,
                                             std::string* why = nullptr)
    {
        if (info.channels <= 0 || info.samplerate <= 0 || outputRate == 0) {
            sf_close(sf);
            error = SF_ERR_MALFORMED_FILE;
            return nullptr;
        }
        if (info.samplerate > kMaxFileRate || info.samplerate < kMinFileRate) {
            if (why)
                *why = "Its sample rate of " + std::to_string(info.samplerate) + " Hz is " +
                       (info.samplerate > kMaxFileRate ? "above the highest" : "below the lowest") +
                       " the player converts (" +
                       std::to_string(info.samplerate > kMaxFileRate ? kMaxFileRate : kMinFileRate) + " Hz).";
            sf_close(sf);
            error = kTooLong;
            return nullptr;
        }
        SDL_AudioStream* converter = nullptr;
        if (uint32_t(info.samplerate) != outputRate) {
            converter = SDL_NewAudioStream(AUDIO_S16SYS, 2, info.samplerate, AUDIO_S16SYS, 2, int(outputRate));
            if (!converter) {
                sf_close(sf);
                error = kTooLong;
                return nullptr;
            }
        }
        error = 0;
        return std::make_unique<MediaStream>(sf, info, converter, outputRate);
    }

    // Up to 'frames' stereo frames at the output rate; fewer once the piece has ended.
    uint32_t Read(int16_t* out, uint32_t frames)
    {
        uint32_t done = 0;
        while (done < frames && !m_ended) {
            if (!m_converter) {
                const uint32_t got = readBlock(std::min(frames - done, kChunkFrames), out + 2 * size_t(done));
                if (got == 0)
                    m_ended = true;
                done += got;
                continue;
            }
            const int available = SDL_AudioStreamAvailable(m_converter) / kFrameBytes;
            if (available > 0) {
                const int want = int(std::min<uint32_t>(frames - done, uint32_t(available)));
                const int got = SDL_AudioStreamGet(m_converter, out + 2 * size_t(done), want * kFrameBytes);
                if (got <= 0) {
                    m_ended = true;
                    break;
                }
                done += uint32_t(got / kFrameBytes);
                continue;
            }
            if (m_fileEnded) {
                m_ended = true;
                break;
            }
            // No more of the file at a time than makes about a block of output: at a low
            // rate a block of the file would be many times that.
            const uint32_t got = readBlock(m_putFrames, m_stereo.data());
            if (got == 0 || SDL_AudioStreamPut(m_converter, m_stereo.data(), int(got) * kFrameBytes) != 0) {
                m_fileEnded = true;
                SDL_AudioStreamFlush(m_converter);
            }
        }
        return done;
    }

    // Back to the output frame 'head' (0: the start); false when the file cannot seek.
    bool Seek(uint64_t head)
    {
        const sf_count_t to = static_cast<sf_count_t>(head * uint64_t(m_info.samplerate) / m_outputRate);
        if (sf_seek(m_sf, to, SEEK_SET) < 0)
            return false;
        if (m_converter)
            SDL_AudioStreamClear(m_converter);
        m_fileEnded = false;
        m_ended = false;
        return true;
    }

    bool ended() const { return m_ended; }

private:
    static constexpr int kFrameBytes = 2 * int(sizeof(int16_t));

    // One block of the file as stereo: a mono file sounds on both sides, a file of more
    // channels gives its first two.
    uint32_t readBlock(uint32_t frames, int16_t* stereo)
    {
        const sf_count_t got = sf_readf_short(m_sf, m_block.data(), frames);
        if (got <= 0)
            return 0;
        const size_t channels = size_t(m_info.channels);
        for (sf_count_t f = 0; f < got; ++f) {
            const int16_t* frame = m_block.data() + size_t(f) * channels;
            stereo[2 * f] = frame[0];
            stereo[2 * f + 1] = channels > 1 ? frame[1] : frame[0];
        }
        return uint32_t(got);
    }

    SNDFILE* m_sf;
    SF_INFO m_info;
    SDL_AudioStream* m_converter;
    uint32_t m_outputRate;   // never 0: Make refuses it
    uint32_t m_putFrames;    // frames of the file given to the converter at a time
    std::vector<int16_t> m_block;
    std::vector<int16_t> m_stereo;
    bool m_fileEnded = false;
    bool m_ended = false;
};

namespace {
// A music file on disk, opened for streaming.
std::unique_ptr<MediaStream> openMediaFile(const std::string& file, uint32_t outputRate, int& error,
                                           std::string* why = nullptr)
{
    tolva::fs::File f = tolva::fs::openRegular(file, "rb");
    const int fd = f ? ::dup(::fileno(f.get())) : -1;
    if (fd < 0) {
        error = SF_ERR_SYSTEM;
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* sf = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!sf) {
        error = sf_error(nullptr);
        if (error == 0)
            error = SF_ERR_UNRECOGNISED_FORMAT;
        return nullptr;
    }
    return MediaStream::Make(sf, info, outputRate, error, why);
}

// The console line of a file that cannot be played, with why where that is known.
void printSetFileFailure(const std::string& file, int error, const std::string& why)
{
    tolva::console::printf("SetFile() - Failed to set file to \"%s\" (Error # %d).%s%s\r\n", file.c_str(), error,
                           why.empty() ? "" : " ", why.c_str());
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
        error = sf_error(nullptr);
        if (error == 0)
            error = SF_ERR_UNRECOGNISED_FORMAT;
        return std::nullopt;
    }
    std::unique_ptr<MediaStream> stream = MediaStream::Make(sf, info, outputRate, error);
    if (!stream)
        return std::nullopt;
    MediaClip clip;
    for (;;) {
        const size_t at = clip.samples.size();
        if (at / 2 + kChunkFrames > kMaxDecodedFrames) {
            error = kTooLong;
            return std::nullopt;
        }
        clip.samples.resize(at + 2 * size_t(kChunkFrames));
        const uint32_t got = stream->Read(clip.samples.data() + at, kChunkFrames);
        clip.samples.resize(at + 2 * size_t(got));
        if (got < kChunkFrames)
            break;
    }
    clip.samples.shrink_to_fit();
    return clip;
}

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
    MediaDeviceLock lock;
    next = s_head;
    if (s_head)
        s_head->prev = this;
    s_head = this;
}

MciFilePlayer::~MciFilePlayer()
{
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
    if (m_file) {
        Close();
        m_file.reset();
        playing = false;
        paused = false;
    }
    m_file = file;
    int error = 0;
    std::string why;
    std::unique_ptr<MediaStream> stream;
    if (!openDevice())
        error = -1;
    else
        stream = openMediaFile(file, s_rate, error, &why);
    if (!stream) {
        printSetFileFailure(file, error, why);
        m_file.reset();
        return false;
    }
    std::unique_ptr<MediaStream> old;
    MediaDeviceLock lock;
    old = std::move(m_stream);
    m_stream = std::move(stream);
    m_head = 0;
    return true;
}

void MciFilePlayer::Close()
{
    std::unique_ptr<MediaStream> old;
    {
        MediaDeviceLock lock;
        old = std::move(m_stream);
        m_head = 0;
    }
}

bool MciFilePlayer::reopen(uint64_t head)
{
    int error = 0;
    std::string why;
    std::unique_ptr<MediaStream> stream = openDevice() ? openMediaFile(*m_file, s_rate, error, &why) : nullptr;
    if (stream && head > 0 && !stream->Seek(head))
        stream.reset();
    if (!stream) {
        // The file went away (or changed) since it was set.
        printSetFileFailure(*m_file, error, why);
        MediaDeviceLock lock;
        playing = false;
        paused = false;
        return false;
    }
    std::unique_ptr<MediaStream> old;
    MediaDeviceLock lock;
    old = std::move(m_stream);
    m_stream = std::move(stream);
    m_head = head;
    return true;
}

void MciFilePlayer::Play()
{
    if (!canPlay())
        return;
    bool open = false;
    {
        MediaDeviceLock lock;
        // A playing file starts again on the stream it has (the file may be gone by now).
        open = m_stream && m_stream->Seek(0);
        if (open)
            m_head = 0;
    }
    if (!open && !reopen(0))
        return;
    {
        MediaDeviceLock lock;
        playing = true;
        paused = false;
    }
    // Pieces that have played to their end keep nothing once another one starts.
    for (MciFilePlayer* p = s_head; p; p = p->next)
        if (p != this)
            p->releaseIfEnded();
}

void MciFilePlayer::Stop()
{
    if (!canPlay())
        return;
    std::unique_ptr<MediaStream> old;
    MediaDeviceLock lock;
    playing = false;
    paused = false;
    old = std::move(m_stream);
}

void MciFilePlayer::Pause()
{
    if (!canPlay())
        return;
    MediaDeviceLock lock;
    playing = false;
    paused = true;
}

void MciFilePlayer::Resume()
{
    if (!canPlay())
        return;
    bool open = false;
    uint64_t head = 0;
    {
        MediaDeviceLock lock;
        open = m_stream != nullptr;
        head = m_head;
    }
    // After a stop the stream is opened again where the head stopped.
    if (!open && !reopen(head))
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
    if (m_stream && !m_stream->Seek(0))
        m_stream.reset();   // opened again by the next Play
    m_head = 0;
}

void MciFilePlayer::SetVolume(int percent)
{
    if (!canPlay())
        return;
    const uint8_t asByte = static_cast<uint8_t>(percent);
    MediaDeviceLock lock;
    m_volume = asByte * 1000 / 100;
}

uint64_t MciFilePlayer::framePosition() const
{
    MediaDeviceLock lock;
    return m_head;
}

bool MciFilePlayer::streaming() const
{
    MediaDeviceLock lock;
    return m_stream != nullptr;
}

void MciFilePlayer::releaseIfEnded()
{
    std::unique_ptr<MediaStream> old;
    MediaDeviceLock lock;
    if (m_stream && m_stream->ended())
        old = std::move(m_stream);
}

void MciFilePlayer::mix(int32_t* accumulator, uint32_t frames)
{
    if (!playing || !m_stream)
        return;
    int16_t block[2 * kChunkFrames];
    while (frames > 0 && !m_stream->ended()) {
        const uint32_t got = m_stream->Read(block, std::min(frames, kChunkFrames));
        addScaled(accumulator, block, 2 * got, m_volume);
        accumulator += 2 * size_t(got);
        m_head += got;
        frames -= got;
        if (got == 0)
            break;
    }
}

MciFilePlayer* MciFilePlayerList()
{
    return s_head;
}

MciFilePlayer& NewMciFilePlayer()
{
    s_players.push_back(std::make_unique<MciFilePlayer>());
    return *s_players.back();
}

void DestroyMciFilePlayer(MciFilePlayer* player)
{
    std::erase_if(s_players, [player](const std::unique_ptr<MciFilePlayer>& p) { return p.get() == player; });
}

bool PlayPreviewSound(std::span<const uint8_t> fileBytes, bool loop, bool noStop)
{
    if (noStop && PreviewSoundPlaying())
        return false;
    if (!openDevice())
        return false;
    int error = 0;
    auto clip = DecodeMediaBytes(fileBytes, s_rate, error);
    if (!clip)
        return false;
    auto decoded = std::make_unique<MediaClip>(std::move(*clip));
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
    s_preview.active = false;
}

bool PreviewSoundPlaying()
{
    MediaDeviceLock lock;
    return s_preview.active;
}

void DestroyMediaPlayers()
{
    if (s_shared) {
        SetMixerExtraSource(nullptr);
        s_shared = false;
    }
    if (s_device) {
        SDL_AudioDeviceID id = s_device;
        s_device = 0;
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s_players.clear();   // each player unlinks itself
    s_preview = PreviewVoice{};
    s_rate = 0;
}

} // namespace tolva::audio
