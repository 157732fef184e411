// libFuzzer target: any bytes as a music file of a mod (.wav, .ogg, .mp3: whatever
// libsndfile reads), played the two ways the editor plays one: streamed from disk by a
// media player (PlayFile, rendered block by block as the media device renders) and decoded
// whole for a preview (DecodeMediaBytes, PlayPreviewSound), both at the media device's
// rate. The two must give the same sound, frame for frame (within the little a decoder's
// seek to the start changes); a preview decoded at the
// file's own rate must hold the file's first two channels (a mono file on both sides),
// as libsndfile reads them. Neither way takes more memory or processor time than a fixed
// part and a part per byte of the file allow, at up to the length of the sample mod's own
// music (a WAV of four seconds, 705,644 bytes), which the target makes as a seed.
#include "audio/MciFilePlayer.h"
#include "audio/MusicFrontEnd.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace tolva::audio;
using namespace tolva::tools;

namespace {

[[noreturn]] void broken(const std::string& rule)
{
    std::fprintf(stderr, "music file: %s\n", rule.c_str());
    std::abort();
}

constexpr int kSeekSlack = 8;
constexpr sf_count_t kPlayerBlock = 2048;   // the frames the player asks libsndfile for at once

// More than this is not rendered: a few seconds tell whether the two ways agree.
constexpr uint64_t kMaxCompared = 4 * 48000;

// A plain 16-bit stereo WAV of a few frames, to open the media device with.
std::vector<uint8_t> tinyWav()
{
    std::vector<uint8_t> w;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            w.push_back(uint8_t(v >> (8 * i)));
    };
    const uint32_t frames = 16, rate = 48000;
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    put(36 + frames * 4, 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(rate, 4);
    put(rate * 4, 4);
    put(4, 2);
    put(16, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    put(frames * 4, 4);
    for (uint32_t i = 0; i < frames * 2; ++i)
        put(i * 100, 2);
    return w;
}

void dropPlayers()
{
    while (MciFilePlayer* p = MciFilePlayerList())
        DestroyMciFilePlayer(p);
}

struct Setup {
    Setup()
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The device opens with the first piece and then stays open. It is paused here, so
        // that only this target renders: its own thread would take frames from the stream.
        const std::vector<uint8_t> wav = tinyWav();
        const std::string path = fuzz::scratchFile(wav.data(), wav.size(), "-open.wav");
        tolva::console::Capture quiet;
        PlayFile(path, false);
        if (!MediaDevice() || !MediaOutputRate())
            broken("the media device does not open");
        if (!MediaSharesTheMixerDevice())
            SDL_PauseAudioDevice(MediaDevice(), 1);
        dropPlayers();
    }
};

// The frames of the media device's output until nothing more comes (at most the limit).
std::vector<int16_t> render(uint64_t limit, bool untilSilentEnd, MciFilePlayer* player)
{
    std::vector<int16_t> out;
    std::vector<int16_t> block(2 * 1500);   // not a multiple of the decoder's blocks
    MediaDeviceLock lock;
    while (out.size() / 2 < limit) {
        const uint32_t n = uint32_t(std::min<uint64_t>(1500, limit - out.size() / 2));
        MediaRender(block.data(), n);
        out.insert(out.end(), block.begin(), block.begin() + 2 * n);
        if (untilSilentEnd && player && player->framePosition() < out.size() / 2)
            break;   // the piece has ended
    }
    return out;
}

// The file's frames as the player's stereo: a mono file on both sides, more channels give
// their first two. Nothing when libsndfile does not read it or it is too long to compare.
std::optional<std::vector<int16_t>> ownRead(const uint8_t* data, size_t size, int& rate)
{
    struct Memory {
        const uint8_t* data;
        size_t size;
        sf_count_t at = 0;
    } memory{data, size};
    SF_VIRTUAL_IO io{
        [](void* u) { return sf_count_t(static_cast<Memory*>(u)->size); },
        [](sf_count_t offset, int whence, void* u) {
            auto* m = static_cast<Memory*>(u);
            const sf_count_t end = sf_count_t(m->size);
            const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : end + offset;
            m->at = std::clamp<sf_count_t>(to, 0, end);
            return m->at;
        },
        [](void* ptr, sf_count_t count, void* u) {
            auto* m = static_cast<Memory*>(u);
            const sf_count_t n = std::clamp<sf_count_t>(count, 0, sf_count_t(m->size) - m->at);
            if (n > 0)
                std::memcpy(ptr, m->data + m->at, size_t(n));
            m->at += n;
            return n;
        },
        [](const void*, sf_count_t, void*) { return sf_count_t(0); },
        [](void* u) { return static_cast<Memory*>(u)->at; }};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!sf)
        return std::nullopt;
    std::optional<std::vector<int16_t>> out;
    if (info.channels > 0 && info.channels <= 64 && info.samplerate > 0) {
        rate = info.samplerate;
        out.emplace();
        // Read in the player's blocks: libsndfile's MPEG decoder gives nothing of a read that
        // meets damage, so what a damaged piece holds depends on where the reads are cut.
        std::vector<int16_t> frame(size_t(info.channels) * kPlayerBlock);
        for (;;) {
            const sf_count_t got = sf_readf_short(sf, frame.data(), kPlayerBlock);
            if (got <= 0)
                break;
            for (sf_count_t f = 0; f < got; ++f) {
                const int16_t* s = frame.data() + size_t(f) * size_t(info.channels);
                out->push_back(s[0]);
                out->push_back(info.channels > 1 ? s[1] : s[0]);
            }
            if (out->size() / 2 > kMaxCompared) {
                out.reset();
                break;
            }
        }
    }
    sf_close(sf);
    return out;
}

int16_t clamped(int16_t v) { return std::max<int16_t>(v, -32767); }

} // namespace

// Room for the sample mod's WAV and more.
TOLVA_FUZZ_MAX_LEN(1u << 20)

namespace {
// A 16-bit stereo WAV of that rate and length, holding a tone: the form and size of the
// sample mod's own music at 44,100 frames a second and four seconds.
std::vector<uint8_t> toneWav(uint32_t rate, uint32_t frames)
{
    std::vector<uint8_t> w;
    const uint32_t data = frames * 4;
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    fuzz::putLe(w, 36 + data, 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    for (const auto& [v, n] : {std::pair<uint32_t, int>{16, 4}, {1, 2}, {2, 2}, {rate, 4}, {rate * 4, 4}, {4, 2}, {16, 2}})
        fuzz::putLe(w, v, n);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    fuzz::putLe(w, data, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t left = int16_t((i * 331) % 20000 - 10000), right = int16_t((i * 557) % 16000 - 8000);
        fuzz::putLe(w, uint16_t(left), 2);
        fuzz::putLe(w, uint16_t(right), 2);
    }
    return w;
}

fuzz::GeneratedSeeds realSizeSeeds()
{
    return {{"sample_length_44100.wav", toneWav(44100, 4 * 44100)},
            {"long_8000.wav", toneWav(8000, 40000)}};
}
} // namespace

TOLVA_FUZZ_GENERATED_SEEDS(realSizeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    // A decoded piece holds up to 48,000 frames of 4 bytes a second: a few dozen times a
    // compressed file's bytes.
    const fuzz::InputCost cost(size, {.fixedBytes = 64u << 20, .bytesPerByte = 256});
    tolva::console::Capture quiet; // the players' lines would flood the run
    const uint32_t rate = MediaOutputRate();

    int error = 0;
    const std::optional<MediaClip> clip = DecodeMediaBytes({data, size}, rate, error);

    // Streamed: a new player of the file (the last one was dropped, so the file is opened
    // again and not read through a stream of the previous input).
    const std::string path = fuzz::scratchFile(data, size, ".ogg");
    PlayFile(path, false);
    MciFilePlayer* player = MciFilePlayerList();
    const bool streams = player && player->playing;
    if (clip && !streams)
        broken("a piece that decodes for a preview does not stream");
    if (!clip) {
        dropPlayers();
        if (streams && error != -1)
            broken("a piece that streams does not decode for a preview");
        return 0;
    }
    const uint64_t frames = std::min<uint64_t>(clip->frames(), kMaxCompared);
    const std::vector<int16_t> streamed = render(frames + 3000, true, player);
    dropPlayers();
    if (streamed.size() < 2 * frames)
        broken("the streamed piece is shorter than its preview");
    // Playing seeks the stream to its start, and libsndfile's MPEG decoder gives dots a unit
    // or two apart after a seek: the two ways are compared within that.
    for (size_t i = 0; i < 2 * frames; ++i)
        if (std::abs(streamed[i] - clamped(clip->samples[i])) > kSeekSlack)
            broken("the streamed piece and its preview differ at sample " + std::to_string(i) + " of " +
                   std::to_string(2 * frames) + " (" + std::to_string(streamed[i]) + ", " +
                   std::to_string(clip->samples[i]) + ")");
    if (clip->frames() <= kMaxCompared)
        for (size_t i = 2 * frames; i < streamed.size(); ++i)
            if (streamed[i] != 0)
                broken("the streamed piece goes on past the end of its preview");

    // The preview voice plays the same frames.
    if (!PlayPreviewSound({data, size}, false, false))
        broken("a piece that decodes does not play as a preview");
    const std::vector<int16_t> previewed = render(frames, false, nullptr);
    StopPreviewSounds();
    for (size_t i = 0; i < 2 * frames; ++i)
        if (previewed[i] != clamped(clip->samples[i]))
            broken("the preview voice plays other frames than its clip");

    // At the file's own rate nothing is converted: the channels are the file's.
    int own = 0;
    if (std::optional<std::vector<int16_t>> mine = ownRead(data, size, own)) {
        std::optional<MediaClip> asIs = DecodeMediaBytes({data, size}, uint32_t(own), error);
        if (!asIs || asIs->samples != *mine)
            broken("a preview at the file's own rate (" + std::to_string(own) + ") differs from the file's first two "
                   "channels: " + (asIs ? std::to_string(asIs->samples.size()) : std::string("no")) + " samples, not " +
                   std::to_string(mine->size()));
    }
    return 0;
}
