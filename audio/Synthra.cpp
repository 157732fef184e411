#include "audio/Synthra.h"

#include "audio/Mixer.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolva::audio {

namespace {

// ---- reading -------------------------------------------------------------------------

enum class FieldKind { Int, Float };

struct FieldSpec {
    const char* pattern;   // the label up to the value, in the file's own spacing
    FieldKind kind;
    int32_t SynthraChannel::*intField;
    SynthraOscillator SynthraChannel::*oscillator;
    int32_t SynthraOscillator::*oscInt;
};

constexpr FieldSpec intField(const char* p, int32_t SynthraChannel::*f)
{
    return {p, FieldKind::Int, f, nullptr, nullptr};
}
constexpr FieldSpec oscField(const char* p, SynthraOscillator SynthraChannel::*o,
                             int32_t SynthraOscillator::*f)
{
    return {p, f ? FieldKind::Int : FieldKind::Float, nullptr, o, f};
}

// Each field reads as "<label>:<number>" followed by a line end; the last field of a block is
// followed by an empty line. Whitespace in a label matches any run of whitespace, none too.
const FieldSpec kFields[] = {
    intField("use  :", &SynthraChannel::use),
    intField("size :", &SynthraChannel::size),
    oscField("main_model   :", &SynthraChannel::main, &SynthraOscillator::model),
    oscField("main_freq    :", &SynthraChannel::main, nullptr),
    oscField("main_top     :", &SynthraChannel::main, &SynthraOscillator::top),
    oscField("main_offset  :", &SynthraChannel::main, &SynthraOscillator::offset),
    oscField("pitch_model  :", &SynthraChannel::pitch, &SynthraOscillator::model),
    oscField("pitch_freq   :", &SynthraChannel::pitch, nullptr),
    oscField("pitch_top    :", &SynthraChannel::pitch, &SynthraOscillator::top),
    oscField("pitch_offset :", &SynthraChannel::pitch, &SynthraOscillator::offset),
    oscField("volume_model :", &SynthraChannel::volume, &SynthraOscillator::model),
    oscField("volume_freq  :", &SynthraChannel::volume, nullptr),
    oscField("volume_top   :", &SynthraChannel::volume, &SynthraOscillator::top),
    oscField("volume_offset:", &SynthraChannel::volume, &SynthraOscillator::offset),
    intField("initialY:", &SynthraChannel::initialY),
    intField("ax      :", &SynthraChannel::ax),
    intField("ay      :", &SynthraChannel::ay),
    intField("bx      :", &SynthraChannel::bx),
    intField("by      :", &SynthraChannel::by),
    intField("cx      :", &SynthraChannel::cx),
    intField("cy      :", &SynthraChannel::cy),
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Scanning with the rules of formatted input, in the C form of numbers whatever the locale.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }

    bool literal(std::string_view pattern)
    {
        for (char p : pattern) {
            if (isBlank(p)) {
                skipBlanks();
            } else if (m_pos < m_text.size() && m_text[m_pos] == p) {
                ++m_pos;
            } else {
                return false;
            }
        }
        return true;
    }

    // 0 on success, otherwise what went wrong.
    const char* readInt(int32_t& value)
    {
        skipBlanks();
        size_t start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '+') {
            ++m_pos;
            if (m_pos < m_text.size() && m_text[m_pos] == '-') {
                m_pos = start;
                return "no number";
            }
        }
        auto [end, ec] = std::from_chars(m_text.data() + m_pos, m_text.data() + m_text.size(), value);
        if (ec == std::errc::result_out_of_range)
            return "a number outside the 32-bit range";
        if (ec != std::errc()) {
            m_pos = start;
            return "no number";
        }
        m_pos = static_cast<size_t>(end - m_text.data());
        return nullptr;
    }

    // Read as a float, as the files were always read, then widened.
    const char* readFloat(double& value)
    {
        skipBlanks();
        size_t start = m_pos;
        bool negative = false;
        if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) {
            negative = m_text[m_pos] == '-';
            ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) {
            m_pos = start;
            return "no number";
        }
        float f = 0;
        auto [end, ec] = std::from_chars(m_text.data() + m_pos, m_text.data() + m_text.size(), f,
                                         std::chars_format::general);
        if (ec == std::errc::result_out_of_range)
            return "a number outside the range of a float";
        if (ec != std::errc()) {
            m_pos = start;
            return "no number";
        }
        m_pos = static_cast<size_t>(end - m_text.data());
        value = negative ? -double(f) : double(f);
        return nullptr;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    int line() const
    {
        return 1 + static_cast<int>(std::count(m_text.begin(), m_text.begin() + long(std::min(m_pos, m_text.size())), '\n'));
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

std::string fieldName(const FieldSpec& f)
{
    std::string name(f.pattern);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == ':'; }),
               name.end());
    return name;
}

void warnAbout(const std::string& path, const SynthraChannels& channels)
{
    for (size_t c = 0; c < channels.size(); ++c) {
        const SynthraChannel& ch = channels[c];
        const std::pair<const char*, const SynthraOscillator*> oscs[] = {
            {"main", &ch.main}, {"pitch", &ch.pitch}, {"volume", &ch.volume}};
        for (auto [name, osc] : oscs) {
            if (osc->model < 0 || osc->model >= kSynthraWaveformCount)
                tolva::console::printf("WARNING: LoadSynthraFile() - \"%s\" channel %zu: %s_model %d "
                                       "names no waveform and reads as silence\r\n",
                                       path.c_str(), c + 1, name, osc->model);
            if (!std::isfinite(osc->freq))
                tolva::console::printf("WARNING: LoadSynthraFile() - \"%s\" channel %zu: %s_freq is "
                                       "not a finite number and is taken as 0\r\n",
                                       path.c_str(), c + 1, name);
        }
        const std::pair<const char*, int32_t> xs[] = {{"ax", ch.ax}, {"bx", ch.bx}, {"cx", ch.cx}};
        for (auto [name, x] : xs)
            if (x < 0)
                tolva::console::printf("WARNING: LoadSynthraFile() - \"%s\" channel %zu: %s %d is "
                                       "taken as 0\r\n",
                                       path.c_str(), c + 1, name, x);
    }
}

// ---- synthesis -----------------------------------------------------------------------

int32_t usableSize(int32_t size)
{
    return size < 0 || size > kSynthraMaxSize ? 0 : size;
}

const SynthraWaveforms& waveforms()
{
    // The tables never change; built once, they are the same as rebuilt before each channel.
    static const SynthraWaveforms tables = [] {
        SynthraWaveforms t{};
        SynthraBuildWaveforms(t);
        return t;
    }();
    return tables;
}

int8_t toEnvelopeByte(double value)
{
    double v = std::clamp(value, -9.0e18, 9.0e18);
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF));
}

// The table index of a phase: its integer part reduced into 0..255, so a phase running
// backwards wraps round to the end of the cycle.
inline int phaseIndex(double phase)
{
    // |phase| < 9e18 is the same test as -9e18 < phase < 9e18, false for NaN too; it is
    // the common case, kept on the straight path.
    if (__builtin_expect(std::fabs(phase) < 9.0e18, 1))
        return static_cast<int>(static_cast<int64_t>(phase) & 0xFF);
    if (!std::isfinite(phase))
        return 0;
    double r = std::fmod(std::trunc(phase), 256.0);
    if (r < 0)
        r += 256.0;
    return static_cast<int>(r) & 0xFF;
}

double phaseStep(const SynthraOscillator& osc, int32_t size)
{
    if (osc.freq == 0 || !std::isfinite(osc.freq))
        return 0;
    double step = 256.0 / (double(size) / osc.freq);
    return std::isfinite(step) ? step : 0;
}

const int8_t kSilentTable[256] = {};

const int8_t* tableFor(int32_t model)
{
    if (model < 0 || model >= kSynthraWaveformCount)
        return kSilentTable;
    return waveforms()[static_cast<size_t>(model)].data();
}

// The sample loop of a channel. Checked, every phase goes through phaseIndex and every
// product is tested for the 128-bit path; unchecked, the caller has made sure neither can
// matter, and the same arithmetic runs without the tests.
template <bool Checked>
void renderSamples(int32_t size, const SynthraEnvelope& env, const int64_t* mainLevel,
                   const int64_t* volumeLevel, const double* mainAdvance, double mainPhase,
                   double pitchPhase, double volumePhase, double pitchStep, double volumeStep,
                   uint8_t* out)
{
    auto index = [](double phase) {
        if constexpr (Checked)
            return phaseIndex(phase);
        else
            return static_cast<int>(static_cast<int64_t>(phase) & 0xFF);
    };
    // Sample i takes envelope entry i x 256 / size, so entry k covers the samples from
    // ceil(k x size / 256) up to the start of entry k + 1.
    int32_t i = 0;
    for (int k = 0; k < 256; ++k) {
        const int32_t entryEnd = static_cast<int32_t>((int64_t(k + 1) * size + 255) / 256);
        const int64_t e = env[size_t(k)];
        for (; i < entryEnd; ++i) {
            // The levels stay within 2^31 + 64, so their product fits 64 bits; x x e can
            // pass them only for the deepest depths, which take the 128-bit path.
            const int64_t x = mainLevel[index(mainPhase)] * volumeLevel[index(volumePhase)] / 64;
            int64_t y;
            if (!Checked || __builtin_expect(x > -(int64_t(1) << 55) && x < (int64_t(1) << 55), 1))
                y = x * e / 64;
            else
                y = static_cast<int64_t>(static_cast<__int128>(x) * e / 64);
            out[i] = static_cast<uint8_t>(static_cast<uint64_t>(y + 128) & 0xFF);
            mainPhase += mainAdvance[index(pitchPhase)];
            pitchPhase += pitchStep;
            volumePhase += volumeStep;
        }
    }
}

} // namespace

bool ParseSynthraText(std::string_view text, SynthraChannels& channels, std::string& error)
{
    SynthraChannels parsed{};
    Scanner scan(text);
    for (size_t c = 0; c < parsed.size(); ++c) {
        SynthraChannel& ch = parsed[c];
        for (const FieldSpec& f : kFields) {
            const char* problem = nullptr;
            if (!scan.literal(f.pattern)) {
                problem = scan.atEnd() ? "the file ends" : "the label does not match";
            } else if (f.kind == FieldKind::Float) {
                problem = scan.readFloat((ch.*f.oscillator).freq);
            } else {
                int32_t& target = f.intField ? ch.*f.intField : (ch.*f.oscillator).*f.oscInt;
                problem = scan.readInt(target);
            }
            if (problem) {
                error = "channel " + std::to_string(c + 1) + ", line " + std::to_string(scan.line()) +
                        ", " + fieldName(f) + ": " + problem;
                return false;
            }
            scan.skipBlanks();
        }
        if (ch.size < 0 || ch.size > kSynthraMaxSize) {
            error = "channel " + std::to_string(c + 1) + ": size " + std::to_string(ch.size) +
                    " is outside 0.." + std::to_string(kSynthraMaxSize);
            return false;
        }
    }
    channels = parsed;
    return true;
}

bool LoadSynthraFile(const std::string& path, SynthraChannels& channels)
{
    constexpr uint64_t kMaxFileBytes = tolva::fs::sizeLimit(tolva::fs::FileKind::Instrument).maxBytes;   // four blocks of text are well below 2 KiB
    std::string real = tolva::fs::resolveCaseInsensitive(path);
    auto bytes = tolva::fs::fileSize(real);
    if (!bytes)
        return false;
    if (*bytes > kMaxFileBytes) {
        tolva::console::printf("ERROR: LoadSynthraFile() - \"%s\" is too large for a sound "
                               "effect (%llu bytes)\r\n",
                               path.c_str(), static_cast<unsigned long long>(*bytes));
        return false;
    }
    auto text = tolva::fs::readTextFile(real, kMaxFileBytes);
    if (!text)
        return false;
    std::string error;
    SynthraChannels parsed{};
    if (!ParseSynthraText(*text, parsed, error)) {
        tolva::console::printf("ERROR: LoadSynthraFile() - \"%s\" is malformed (%s)\r\n",
                               path.c_str(), error.c_str());
        return false;
    }
    warnAbout(path, parsed);
    channels = parsed;
    return true;
}

void SynthraBuildWaveforms(SynthraWaveforms& t)
{
    for (int i = 0; i < 256; ++i) {
        // 6.283184 is a little under two pi; the tables have always been built with it.
        t[0][size_t(i)] = static_cast<int8_t>(std::sin(i * 6.283184 / 256.0) * 64.0);
        t[1][size_t(i)] = static_cast<int8_t>(i < 64 ? i : i < 192 ? 128 - i : i - 256);
        t[2][size_t(i)] = static_cast<int8_t>(i / 2 - 64);
        t[3][size_t(i)] = static_cast<int8_t>(64 - i / 2);
        t[4][size_t(i)] = static_cast<int8_t>(i < 128 ? 64 : -64);
    }
    uint32_t seed = 0;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 214013u + 2531011u;
        uint32_t value = (seed >> 16) & 0x7FFF;
        t[5][size_t(i)] = static_cast<int8_t>(static_cast<int8_t>(value & 0xFF) / 2);
    }
}

void SynthraBuildEnvelope(const SynthraChannel& ch, SynthraEnvelope& env)
{
    env.fill(0);
    // A point past the last entry keeps its true position for the slope, and its segment
    // simply stops at the end of the table. A point before the first entry is taken as 0,
    // so no segment writes before the table either; an empty segment gets no slope.
    const int64_t ax = std::max(ch.ax, 0);
    const int64_t bx = std::max(ch.bx, 0);
    const int64_t cx = std::max(ch.cx, 0);
    auto end = [](int64_t x) { return int(std::min<int64_t>(x, 256)); };
    double v = ch.initialY;
    double d = ax > 0 ? (double(ch.ay) - ch.initialY) / double(ax) : 0;
    for (int i = 0; i < end(ax); ++i, v += d)
        env[size_t(i)] = toEnvelopeByte(v);
    v = ch.ay;
    d = bx > ax ? (double(ch.by) - ch.ay) / double(bx - ax) : 0;
    for (int i = end(ax); i < end(bx); ++i, v += d)
        env[size_t(i)] = toEnvelopeByte(v);
    v = ch.by;
    d = cx > bx ? (double(ch.cy) - ch.by) / double(cx - bx) : 0;
    for (int i = end(bx); i < end(cx); ++i, v += d)
        env[size_t(i)] = toEnvelopeByte(v);
    v = ch.cy;
    d = cx < 256 ? double(ch.cy) / double(256 - cx) : 0;
    for (int i = end(cx); i < 256; ++i, v -= d)
        env[size_t(i)] = toEnvelopeByte(v);
}

void SynthraRenderChannel(const SynthraChannel& ch, uint8_t* out)
{
    const int32_t size = usableSize(ch.size);
    if (size == 0)
        return;
    SynthraEnvelope env;
    SynthraBuildEnvelope(ch, env);
    const int8_t* mainTable = tableFor(ch.main.model);
    const int8_t* pitchTable = tableFor(ch.pitch.model);
    const int8_t* volumeTable = tableFor(ch.volume.model);
    const int64_t mainTop = ch.main.top;
    const int64_t volumeTop = ch.volume.top;
    const double pitchTop = ch.pitch.top;
    const double mainStep = phaseStep(ch.main, size);
    const double pitchStep = phaseStep(ch.pitch, size);
    const double volumeStep = phaseStep(ch.volume, size);
    // Everything a table entry decides is worked out once per entry, with the same
    // arithmetic in the same order as per sample, so the samples come out the same.
    // Wide arithmetic: a large depth would overflow 32 bits; only the low 8 bits of each
    // sample are kept, as the sample always wrapped within its channel.
    int64_t mainLevel[256];
    int64_t volumeLevel[256];
    double mainAdvance[256];   // how far the tone's phase moves at each pitch phase
    for (int k = 0; k < 256; ++k) {
        mainLevel[k] = mainTable[k] * mainTop / 64;
        volumeLevel[k] = volumeTable[k] * volumeTop / 64 + 64;
        const int w = pitchTable[k];
        if (w < 0)
            mainAdvance[k] = mainStep - mainStep * 0.5 * (-w) * pitchTop / 64 / 64;
        else
            mainAdvance[k] = mainStep * 2 * w * pitchTop / 64 / 64 + mainStep;
    }
    // When no phase can leave -9e18..9e18 and no product can need 128 bits, the samples are
    // rendered without those tests. The phases move by at most their largest step per
    // sample (rounding adds far less than the factor 2 of margin), so the bounds are safe;
    // a NaN in any of them fails the test and takes the checked path.
    double largestAdvance = 0;
    uint64_t largestMain = 0;
    uint64_t largestVolume = 0;
    for (int k = 0; k < 256; ++k) {
        largestAdvance = std::max(largestAdvance, std::fabs(mainAdvance[k]));
        if (std::isnan(mainAdvance[k]))
            largestAdvance = std::numeric_limits<double>::quiet_NaN();
        largestMain = std::max<uint64_t>(largestMain, static_cast<uint64_t>(std::abs(mainLevel[k])));
        largestVolume = std::max<uint64_t>(largestVolume, static_cast<uint64_t>(std::abs(volumeLevel[k])));
    }
    auto staysNear = [size](double offset, double step) {
        return std::fabs(offset) + 2.0 * double(size) * std::fabs(step) < 4.0e18;
    };
    const bool unchecked =
        !std::isnan(largestAdvance) && staysNear(ch.main.offset, largestAdvance) &&
        staysNear(ch.pitch.offset, pitchStep) && staysNear(ch.volume.offset, volumeStep) &&
        static_cast<unsigned __int128>(largestMain) * largestVolume / 64 < (uint64_t(1) << 55);
    if (unchecked)
        renderSamples<false>(size, env, mainLevel, volumeLevel, mainAdvance, ch.main.offset,
                             ch.pitch.offset, ch.volume.offset, pitchStep, volumeStep, out);
    else
        renderSamples<true>(size, env, mainLevel, volumeLevel, mainAdvance, ch.main.offset,
                            ch.pitch.offset, ch.volume.offset, pitchStep, volumeStep, out);
}

namespace {
// mix[i] := clamp(mix[i] + sample[i] - 128, 0, 255): the sample's distance above 128 added
// and its distance below taken away, both saturating (only one of them is ever nonzero),
// sixteen samples at a time where SSE2 is there.
void addChannel(uint8_t* mix, const uint8_t* samples, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i mid = _mm_set1_epi8(static_cast<char>(0x80));
    for (; i + 16 <= n; i += 16) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        const __m128i sum = _mm_subs_epu8(_mm_adds_epu8(m, _mm_subs_epu8(r, mid)), _mm_subs_epu8(mid, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mix + i), sum);
    }
#endif
    for (; i < n; ++i)
        mix[i] = static_cast<uint8_t>(std::clamp(mix[i] + samples[i] - 128, 0, 255));
}

// The mixed samples of a sound, as its buffer stores them (signed).
std::vector<int8_t> renderSound(const SynthraChannel* channels, int count)
{
    int32_t length = 0;
    for (int c = 0; c < count; ++c)
        length = std::max(length, usableSize(channels[c].size));
    std::vector<uint8_t> mix(size_t(length), 128);
    std::vector<uint8_t> rendered;
    for (int c = 0; c < count; ++c) {
        int32_t n = usableSize(channels[c].size);
        rendered.assign(size_t(n), 0);
        SynthraRenderChannel(channels[c], rendered.data());
        addChannel(mix.data(), rendered.data(), size_t(n));
    }
    std::vector<int8_t> samples(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        samples[size_t(i)] = static_cast<int8_t>(mix[size_t(i)] - 128);
    return samples;
}

// Stores finished samples in a new buffer in the slot. Buffers join the mixer's list, so
// this runs on the calling thread only.
uint32_t storeSound(const std::vector<int8_t>& mixed, int slot)
{
    const uint32_t length = static_cast<uint32_t>(mixed.size());
    auto& held = g_SoundSlots[size_t(slot)];
    held = std::make_unique<SoundBuffer>(length);
    SoundBuffer& buffer = *held;
    int8_t* samples = nullptr;
    buffer.Lock(&samples, nullptr);
    if (length)
        std::memcpy(samples, mixed.data(), length);
    buffer.Unlock();
    buffer.SetFrequency(22050);
    buffer.SetVolume(0);
    return length;
}

bool validJob(int count, int slot)
{
    return slot >= 0 && slot < tolva::audio::kSoundSlotCount && count >= 0;
}
} // namespace

uint32_t BuildSynthraSound(const SynthraChannel* channels, int count, int slot)
{
    if (!validJob(count, slot))
        return 0;
    return storeSound(renderSound(channels, count), slot);
}

uint64_t BuildSynthraSounds(std::span<const SynthraSoundJob> jobs, unsigned threads)
{
    std::vector<std::vector<int8_t>> mixed(jobs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t j; (j = next.fetch_add(1)) < jobs.size();) {
            const SynthraSoundJob& job = jobs[j];
            if (validJob(job.count, job.slot))
                mixed[j] = renderSound(job.channels.data(), std::min(job.count, int(job.channels.size())));
        }
    };
    waveforms();   // built once before the threads share it
    unsigned n = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
    n = static_cast<unsigned>(std::min<size_t>(n, jobs.size()));
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 1; t < n; ++t)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and this one share the rest.
    }
    work();
    for (std::thread& t : pool)
        t.join();
    uint64_t total = 0;
    for (size_t j = 0; j < jobs.size(); ++j)
        if (validJob(jobs[j].count, jobs[j].slot))
            total += storeSound(mixed[j], jobs[j].slot);
    return total;
}

} // namespace tolva::audio
