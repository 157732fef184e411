/*
 * Builds the sample sound data from code alone: a text synthesis file per built-in effect slot and
 * one binary table of single-cycle waves. MakeSampleSynthraEffect turns a slot into up to four
 * channels, either from a fixed drum recipe or from a Dice seeded with the slot, so a slot gives
 * the same effect on every run. FormatSynthraFile prints those channels, and MakeSampleWaveTable
 * samples and normalises 100 wave shapes. WriteSampleAudio creates both folders, then writes each
 * slot's file and finally Wave.dat, stopping at the first error.
 */
#include "tools/SampleAudio.h"

#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tolva::tools {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = 22050;   // the rate every effect plays at

// A small generator of our own for the variations between effects.
class Dice {
public:
    // The seed is multiplied and offset once before first use; all the arithmetic is on uint32_t
    // and wraps modulo 2^32.
    explicit Dice(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    int range(int lo, int hi)   // lo..hi inclusive
    {
        // Each call advances the state once and uses its bits from 8 up, reduced modulo the width
        // of the range; range(10, 80) reduces by 71 and adds 10. Because every call advances the
        // state, adding or removing a call changes every value drawn after it.
        m_state = m_state * 1103515245u + 12345u;
        return lo + static_cast<int>((m_state >> 8) % uint32_t(hi - lo + 1));
    }

private:
    uint32_t m_state;
};

// Cycles over the whole sound for a tone of hz, kept to three decimals so the file holds it
// exactly.
double cyclesFor(int hz, int size)
{
    // Frequency times duration in seconds (size / kRate). For the kick, 110 Hz over 4400 samples
    // gives 21.9501…, rounded to 21.950.
    return std::round(double(hz) * size / kRate * 1000.0) / 1000.0;
}

// Sets only the main oscillator. Pitch and volume keep their zero defaults until a caller sets
// them for a sweep or tremolo.
SampleSynthraChannel tone(int size, int model, int hz)
{
    SampleSynthraChannel c;
    c.use = 1;
    c.size = size;
    c.main = {model, cyclesFor(hz, size), 64, 0};
    // A short rise, a hold and a fall to silence.
    c.initialY = 0;
    c.ax = 8;
    c.ay = 64;
    c.bx = 64;
    c.by = 56;
    c.cx = 192;
    c.cy = 24;
    return c;
}

SampleSynthraChannel noise(int size, double entriesPerSample)
{
    SampleSynthraChannel c;
    c.use = 1;
    c.size = size;
    // Model 5, with a frequency of size times entriesPerSample over 256; the snare's noise(4000,
    // 1.7) gives 26.5625.
    c.main = {5, size * entriesPerSample / 256.0, 64, 0};
    // Starts at 64, unlike tone, which starts at zero.
    c.initialY = 64;
    c.ax = 16;
    c.ay = 56;
    c.bx = 96;
    c.by = 28;
    c.cx = 200;
    c.cy = 8;
    return c;
}

SampleSynthraEffect drum(int slot)
{
    // Value-initialised, so every channel a case leaves alone keeps use 0 and all-zero fields.
    SampleSynthraEffect e{};
    switch (slot) {
    case 150: {   // kick: a low sine falling in pitch
        // Each recipe starts from tone or noise and then overrides the envelope points for its own
        // attack and decay.
        e[0] = tone(4400, 0, 110);
        e[0].pitch = {3, 1, 40, 0};
        e[0].initialY = 64;
        e[0].ax = 4;
        e[0].ay = 64;
        e[0].bx = 48;
        e[0].by = 40;
        e[0].cx = 160;
        e[0].cy = 8;
        break;
    }
    case 151:   // snare: noise over a short triangle body
        e[0] = noise(4000, 1.7);
        e[1] = tone(2400, 1, 190);
        e[1].pitch = {3, 1, 16, 0};
        e[1].initialY = 48;
        e[1].ax = 4;
        e[1].ay = 40;
        e[1].cx = 96;
        e[1].bx = 32;
        e[1].by = 20;
        e[1].cy = 4;
        break;
    case 152:   // closed hat
        e[0] = noise(1600, 2.9);
        e[0].initialY = 48;
        e[0].ax = 2;
        e[0].ay = 40;
        e[0].bx = 32;
        e[0].by = 12;
        e[0].cx = 96;
        e[0].cy = 2;
        break;
    case 153:   // tom: a sine dropping gently
        e[0] = tone(6000, 0, 180);
        e[0].pitch = {3, 1, 20, 0};
        e[0].initialY = 60;
        e[0].ax = 4;
        e[0].ay = 60;
        e[0].bx = 80;
        e[0].by = 36;
        e[0].cx = 180;
        e[0].cy = 6;
        break;
    case 154:   // clap: noise with a stuttering volume
        e[0] = noise(3600, 1.3);
        e[0].volume = {4, 6, 48, 0};
        e[0].initialY = 40;
        e[0].ax = 8;
        e[0].ay = 40;
        e[0].bx = 64;
        e[0].by = 24;
        e[0].cx = 160;
        e[0].cy = 4;
        break;
    // Slot 155 lands here, as does any other slot outside 150..154 passed in.
    default:    // open hat
        e[0] = noise(7000, 3.1);
        e[0].initialY = 40;
        e[0].ax = 4;
        e[0].ay = 36;
        e[0].bx = 128;
        e[0].by = 20;
        e[0].cx = 224;
        e[0].cy = 4;
        break;
    }
    return e;
}

void appendInt(std::string& out, const char* label, int value)
{
    out += label;
    out += std::to_string(value);
    out += '\n';
}

void appendFloat(std::string& out, const char* label, double value)
{
    char buf[64];
    // to_chars ignores the locale and prints fixed notation with six decimals, so 21.95 becomes
    // 21.950000. If the conversion fails, only the label and the newline are written.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    out += label;
    out.append(buf, ec == std::errc() ? end : buf);
    out += '\n';
}

void appendOscillator(std::string& out, const char* prefix, const SampleSynthraOscillator& o)
{
    // The labels are padded to one column, as the files have always been written.
    auto padded = [](std::string name) {
        // Shorter names get trailing spaces up to 13 characters, and longer ones are kept as they
        // are. main_model becomes "main_model   :", while volume_offset, exactly 13, gets only the
        // colon.
        name.resize(std::max<size_t>(name.size(), 13), ' ');
        return name + ":";
    };
    appendInt(out, padded(std::string(prefix) + "_model").c_str(), o.model);
    appendFloat(out, padded(std::string(prefix) + "_freq").c_str(), o.freq);
    appendInt(out, padded(std::string(prefix) + "_top").c_str(), o.top);
    appendInt(out, padded(std::string(prefix) + "_offset").c_str(), o.offset);
}

std::array<int8_t, 256> normalised(const std::array<double, 256>& wave, double peak)
{
    // Scales so the largest magnitude lands on peak, keeping each point's sign. An all-zero wave
    // stays all zero instead of dividing by zero, and lround rounds halves away from zero.
    double most = 0;
    for (double v : wave)
        most = std::max(most, std::fabs(v));
    std::array<int8_t, 256> out{};
    for (size_t i = 0; i < 256; ++i)
        out[i] = static_cast<int8_t>(std::lround(most > 0 ? wave[i] / most * peak : 0));
    return out;
}

} // namespace

const std::vector<int>& SampleSynthraSlots()
{
    // Built once on first call and reused. The eight inclusive ranges give 7+2+5+16+29+3+18+6 = 86
    // slots.
    static const std::vector<int> slots = [] {
        std::vector<int> s;
        const std::pair<int, int> ranges[] = {{1, 7},    {11, 12},   {14, 18},  {20, 35},
                                              {37, 65},  {70, 72},   {100, 117}, {150, 155}};
        for (auto [lo, hi] : ranges)
            for (int i = lo; i <= hi; ++i)
                s.push_back(i);
        return s;
    }();
    return slots;
}

SampleSynthraEffect MakeSampleSynthraEffect(int slot)
{
    // Drum slots use fixed recipes and draw nothing from a Dice.
    if (slot >= 150 && slot <= 155)
        return drum(slot);
    SampleSynthraEffect e{};
    Dice dice(static_cast<uint32_t>(slot));
    // Only multiples of 250, from 10*250 to 80*250.
    const int size = dice.range(10, 80) * 250;   // 2500..20000 samples
    // The slot modulo 6 picks the kind: slot 7 is a sweep up and slot 12 a plain blip.
    switch (slot % 6) {
    case 0:   // a plain blip
        e[0] = tone(size, dice.range(0, 1) ? 4 : 1, dice.range(300, 1400));
        break;
    case 1:   // a sweep up
        e[0] = tone(size, dice.range(0, 4) == 0 ? 0 : 4, dice.range(200, 700));
        e[0].pitch = {2, 1, dice.range(16, 48), 0};
        break;
    case 2:   // a sweep down, as a shot or a fall
        e[0] = tone(size, dice.range(2, 4), dice.range(500, 1500));
        e[0].pitch = {3, 1, dice.range(16, 48), 0};
        break;
    case 3:   // a two-note chime
        e[0] = tone(size, dice.range(0, 1) ? 4 : 0, dice.range(600, 1200));
        e[0].pitch = {4, double(dice.range(1, 3)), dice.range(16, 32), 0};
        break;
    case 4:   // a burst of noise with a low rumble
        e[0] = noise(size, dice.range(4, 30) / 10.0);
        e[1] = tone(size, 0, dice.range(60, 140));
        e[1].pitch = {3, 1, 24, 0};
        e[1].ay = 48;
        e[1].by = 40;
        e[1].cy = 16;
        break;
    default:  // a warble: tremolo over a triangle
        e[0] = tone(size, 1, dice.range(300, 900));
        e[0].volume = {0, double(dice.range(3, 12)), 32, 0};
        e[0].pitch = {0, double(dice.range(2, 8)), dice.range(4, 12), 64};
        e[0].ay = 48;
        e[0].by = 40;
        break;
    }
    return e;
}

std::string FormatSynthraFile(const SampleSynthraEffect& effect)
{
    std::string out;
    // All four channels are printed, unused ones too, each as a block of lines ending in a blank
    // line.
    for (const SampleSynthraChannel& c : effect) {
        appendInt(out, "use  :", c.use);
        appendInt(out, "size :", c.size);
        appendOscillator(out, "main", c.main);
        appendOscillator(out, "pitch", c.pitch);
        appendOscillator(out, "volume", c.volume);
        appendInt(out, "initialY:", c.initialY);
        appendInt(out, "ax      :", c.ax);
        appendInt(out, "ay      :", c.ay);
        appendInt(out, "bx      :", c.bx);
        appendInt(out, "by      :", c.by);
        appendInt(out, "cx      :", c.cx);
        appendInt(out, "cy      :", c.cy);
        out += '\n';
    }
    return out;
}

std::vector<uint8_t> MakeSampleWaveTable()
{
    constexpr double kPeak = 100;   // leaves headroom for eight tracks at once
    std::vector<uint8_t> bytes;
    // 100 waves of 256 bytes each.
    bytes.reserve(25600);
    auto put = [&](const std::array<int8_t, 256>& w) {
        // Each int8 is stored as its two's-complement byte, so -100 becomes 156.
        for (int8_t v : w)
            bytes.push_back(static_cast<uint8_t>(v));
    };
    auto shape = [&](auto f) {
        std::array<double, 256> w{};
        // Samples one cycle at t = i/256, so t never reaches 1 and the first point is not repeated
        // at the end.
        for (int i = 0; i < 256; ++i)
            w[size_t(i)] = f(i / 256.0);
        put(normalised(w, kPeak));
    };
    // 0-4: the basic shapes.
    shape([](double t) { return std::sin(kTwoPi * t); });
    // A triangle: 0 at t=0, 1 at 0.25, -1 at 0.75, and rising back towards 0 at the end.
    shape([](double t) { return t < 0.25 ? 4 * t : t < 0.75 ? 2 - 4 * t : 4 * t - 4; });
    shape([](double t) { return 2 * t - 1; });
    shape([](double t) { return 1 - 2 * t; });
    shape([](double t) { return t < 0.5 ? 1.0 : -1.0; });
    // 5-9: pulses of narrowing duty.
    for (double duty : {0.375, 0.25, 0.1875, 0.125, 0.0625})
        shape([duty](double t) { return t < duty ? 1.0 : -1.0; });
    // 10-39: additive tones, harmonic counts and roll-offs varied, some odd harmonics only.
    for (int k = 0; k < 30; ++k) {
        // harmonics runs 2..7, and rolloff runs 0.6..1.6, rising by 0.25 every six waves. For k=3,
        // five odd harmonics 1, 3, 5, 7 and 9 are summed, each divided by h^0.6.
        int harmonics = 2 + k % 6;
        double rolloff = 0.6 + 0.25 * (k / 6);
        bool oddOnly = k % 4 == 3;
        shape([=](double t) {
            double s = 0;
            // n counts only the harmonics actually added, so odd-only waves still get the full
            // count while h skips the even ones.
            for (int h = 1, n = 0; n < harmonics; ++h) {
                if (oddOnly && h % 2 == 0)
                    continue;
                s += std::sin(kTwoPi * h * t) / std::pow(double(h), rolloff);
                ++n;
            }
            return s;
        });
    }
    // 40-69: two-operator frequency modulation.
    for (int k = 0; k < 30; ++k) {
        // ratio cycles 1..5 and index rises from 0.5 to 3.0, one step every five waves.
        double ratio = 1 + k % 5;
        double index = 0.5 + 0.5 * (k / 5);
        shape([=](double t) { return std::sin(kTwoPi * t + index * std::sin(kTwoPi * ratio * t)); });
    }
    // 70-89: shaped sines: driven into soft clipping, then folded.
    for (int k = 0; k < 10; ++k) {
        // drive runs 1.5..10.5, and tanh squeezes the sine further towards a square as it grows.
        double drive = 1.5 + k;
        shape([=](double t) { return std::tanh(drive * std::sin(kTwoPi * t)); });
    }
    for (int k = 0; k < 10; ++k) {
        // fold runs 1.2..4.8; a larger fold pushes the outer sine past its peaks more often,
        // adding folds.
        double fold = 1.2 + 0.4 * k;
        shape([=](double t) { return std::sin(fold * 1.5707963267948966 * std::sin(kTwoPi * t)); });
    }
    // 90-99: seeded noise, smoothed more for each later wave.
    for (int k = 0; k < 10; ++k) {
        uint32_t seed = 0x5EED0000u + uint32_t(k);
        std::array<double, 256> w{};
        for (double& v : w) {
            seed = seed * 1664525u + 1013904223u;
            // seed >> 8 fits in 24 bits, so the int32 is never negative and the modulo gives
            // 0..2000, mapped onto -1..1.
            v = double(int32_t(seed >> 8) % 2001) / 1000.0 - 1.0;
        }
        // Wave 90 gets no pass and wave 99 gets nine. Each pass is a 1-2-1 average whose indices
        // wrap around, so the cycle stays continuous where it loops.
        for (int pass = 0; pass < k; ++pass) {
            std::array<double, 256> s{};
            for (size_t i = 0; i < 256; ++i)
                s[i] = (w[(i + 255) % 256] + 2 * w[i] + w[(i + 1) % 256]) / 4;
            w = s;
        }
        put(normalised(w, kPeak));
    }
    return bytes;
}

bool WriteSampleAudio(const std::string& dataFolder)
{
    using namespace tolva;
    const std::string synthra = fs::join(dataFolder, "Synthra");
    const std::string waveFolder = fs::join(dataFolder, "Resource/WAVE");
    // Both folders must exist before any file is written.
    if (!fs::makeDirectories(synthra) || !fs::makeDirectories(waveFolder)) {
        console::printf("ERROR: WriteSampleAudio() - Cannot create the folders below \"%s\"\r\n",
                        dataFolder.c_str());
        return false;
    }
    for (int slot : SampleSynthraSlots()) {
        char name[16];
        // Three-digit zero-padded names: slot 7 becomes 007.qvt and slot 150 becomes 150.qvt.
        std::snprintf(name, sizeof name, "%03d.qvt", slot);
        std::string path = fs::join(synthra, name);
        // The first failure ends the call. Effect files already written stay, and Wave.dat is not
        // attempted.
        if (!fs::replaceFileAtomically(path, FormatSynthraFile(MakeSampleSynthraEffect(slot)))) {
            console::printf("ERROR: WriteSampleAudio() - Cannot write \"%s\"\r\n", path.c_str());
            return false;
        }
    }
    std::string wave = fs::join(waveFolder, "Wave.dat");
    std::vector<uint8_t> table = MakeSampleWaveTable();
    if (!fs::replaceFileAtomically(wave, std::span<const uint8_t>(table))) {
        console::printf("ERROR: WriteSampleAudio() - Cannot write \"%s\"\r\n", wave.c_str());
        return false;
    }
    return true;
}

} // namespace tolva::tools
