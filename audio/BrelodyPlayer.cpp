/*
 * Implements the sequenced player. LoadSong reads a .brl file, copies each track's notes into an
 * index-linked store and builds each melody track's instruments from the waveform its header
 * names. Play then hands the song's milliseconds per tick to the mixer, whose tick calls
 * BrelodyTick. Each Tick starts, pans and sets the volume of the notes due at the current
 * position, counts melody notes down to their release, fires drums on the shared sound slots, and
 * advances the position, looping from the end tick back to the repeat tick. The UI-thread setters
 * take the device lock because they share the position, volumes and fade state with that tick.
 */
#include "audio/BrelodyPlayer.h"

#include "audio/AudioPrompt.h"
#include "audio/Mixer.h"
#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>

using namespace tolva::audio;

namespace tolva::audio {

namespace {
// One octave's instrument shape: waveSize samples per cycle, the factor retune scales its pitch
// by, and the number of cycles in a repeating buffer.
struct OctaveRow {
    int waveSize;
    int factor;
    int repeatSize;
};
// Example: octave 3 plays a cycle of 128 samples at factor 8; with repeat on, its buffer holds 16
// cycles, which is 2048 samples.
constexpr std::array<OctaveRow, kBrelodyOctaveCount> kOctaves = {{
    {256, 1, 4}, {256, 2, 8}, {128, 4, 12}, {128, 8, 16},
    {64, 16, 20}, {32, 32, 24}, {16, 64, 28}, {8, 128, 32},
}};
constexpr std::array<int, 12> kNoteFrequency = {262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494};
// Pan index 6 gives 256*10-2560 = 0, the centre; index 0 gives -2560 and index 12 gives 2560.
constexpr std::array<int, 13> kPanTable = {0, 43, 86, 129, 172, 215, 256, 297, 340, 383, 426, 469, 512};
// The rate each new instrument buffer starts at; retune sets the real frequency before any note
// sounds.
constexpr int kInstrumentRate = 22050;
// The largest file that can hold 16 full tracks, with room for whatever follows them.

SoundBuffer* drumSlot(int drum)
{
    // Drum d uses slot 150+d. The slot may hold no buffer, and Tick, applyPan and applyVolume each
    // check for null.
    return g_SoundSlots[size_t(kBrelodyFirstDrumSlot + drum)].get();
}
} // namespace

// -1 marks a track with no first or current note, so seek and Tick skip it until a song is loaded.
BrelodyPlayer::BrelodyPlayer()
{
    m_firstNote.fill(-1);
    m_currentNote.fill(-1);
}

BrelodyPlayer::~BrelodyPlayer()
{
    // Tears down the same way BrelodyShutdown does, stopping the tick before the buffers it could
    // touch are freed.
    Shutdown();
}

void BrelodyPlayer::Startup(const std::string& dataFolder)
{
    // The player counts as started even when Wave.dat cannot be read; songs still load, with
    // instruments built from whatever the wave table already held.
    if (!ReadWaveDat(dataFolder, m_waves)) {
        tolva::console::write("Failed to open Wave\r\n");
        ShowAudioMessage("Failed to open wave", "ERROR");
    }
    m_started = true;
    // Only the callback is installed here; the tick runs once Play gives it a period.
    SetMixerTickCallback(BrelodyTick);
}

void BrelodyPlayer::Shutdown()
{
    // The period goes to zero first, so no tick runs while notes and buffers are destroyed.
    SetMixerTickPeriod(0);
    for (auto& notes : m_notes)
        std::vector<BrelodyNote>().swap(notes);
    m_firstNote.fill(-1);
    m_currentNote.fill(-1);
    for (MelodyTrack& t : m_melody) {
        if (SoundBuffer* b = t.sounding()) {
            b->Stop();
            b->SetPosition(0);
        }
        for (auto& octave : t.buffers)
            for (auto& buffer : octave)
                buffer.reset();
        // Nothing may point at the destroyed buffers: a stop or a second shut-down after
        // this one finds no sounding key.
        t.soundingKey = kBrelodyNoKey;
        t.twin = 0;
        t.counter = 0;
    }
    // A reset header has tickMs 0, so a Play before the next load starts no tick.
    m_header = BrelodySongFile{};
    m_playable = false;
    m_started = false;
}

void BrelodyPlayer::clearSong()
{
    for (auto& notes : m_notes)
        std::vector<BrelodyNote>().swap(notes);
    m_header = BrelodySongFile{};
    m_playable = false;
    // Each melody track gets a wave-0, single-cycle instrument, so a track whose wave_no LoadSong
    // later rejects still has buffers.
    for (int t = 0; t < kBrelodyMelodyTrackCount; ++t)
        buildInstrument(t, 0, false);
    m_firstNote.fill(-1);
    m_currentNote.fill(-1);
    for (MelodyTrack& t : m_melody) {
        t.soundingKey = kBrelodyNoKey;
        t.twin = 0;
        t.counter = 0;
    }
}

// Builds two identical buffers per octave from one waveform. Octave o resamples the cycle to
// waveSize samples by stepping kWaveLength / waveSize through it with wrap-around, and repeats
// that cycle repeatSize times when repeat is set; octave 0 with repeat holds 256*4 = 1024 samples.
// wave must be below kWaveCount, which LoadSong checks first.
void BrelodyPlayer::buildInstrument(int track, int wave, bool repeat)
{
    MelodyTrack& t = m_melody[size_t(track)];
    for (auto& octave : t.buffers)
        for (auto& buffer : octave)
            buffer.reset();
    const int8_t* waveform = m_waves.data() + size_t(wave) * kWaveLength;
    for (int o = 0; o < kBrelodyOctaveCount; ++o) {
        const OctaveRow& row = kOctaves[size_t(o)];
        const uint32_t n = uint32_t(row.waveSize) * uint32_t(repeat ? row.repeatSize : 1);
        const int advance = kWaveLength / row.waveSize;
        for (auto& buffer : t.buffers[size_t(o)]) {
            buffer = std::make_unique<SoundBuffer>(n);
            int8_t* samples = nullptr;
            buffer->Lock(&samples, nullptr);
            int p = 0;
            for (uint32_t i = 0; i < n; ++i) {
                samples[i] = waveform[p];
                p = (p + advance) % kWaveLength;
            }
            buffer->Unlock();
            // Each buffer starts rewound at the base rate; retune sets its pitch at every key-on.
            buffer->SetPosition(0);
            buffer->SetFrequency(kInstrumentRate);
        }
    }
}

void BrelodyPlayer::LoadSong(const std::string& path)
{
    // Without a started player (no audio device), nothing is loaded or cleared.
    if (!m_started)
        return;
    // The audio thread must never tick a song while it is being replaced.
    SetMixerTickPeriod(0);
    // The old song is cleared before the read, so every failure below leaves an empty, unplayable
    // song.
    clearSong();
    tolva::console::printf("Loading brl %s\n", path.c_str());
    // A song over its kind's limit is refused with an ERROR line naming its size and the
    // limit; the command that played it shows the same words.
    auto bytes = tolva::fs::readFile(path, tolva::fs::FileKind::Song);
    if (!bytes) {
        tolva::console::printf("Failed to open %s\n", path.c_str());
        return;
    }
    BrelodySongFile song;
    std::array<char, 6> magic{};
    // magic is filled even on failure, so the version line can show what the file began with.
    switch (ReadBrelodySong(*bytes, song, magic)) {
    case BrelodyReadResult::Ok:
        break;
    case BrelodyReadResult::BadVersion:
        tolva::console::printf("Failed to open .brl, invalid version %.6s", magic.data());
        return;
    case BrelodyReadResult::Truncated:
        // A file that ends inside its header or its notes is as good as unreadable.
        tolva::console::printf("Failed to open %s\n", path.c_str());
        return;
    }
    // Notes are linked in file order. Tick moves past a note only on the tick equal to its own, so
    // file order is play order.
    for (int t = 0; t < kBrelodyTrackCount; ++t) {
        const std::vector<BrelodyFileNote>& from = song.notes[size_t(t)];
        std::vector<BrelodyNote>& to = m_notes[size_t(t)];
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) {
            to[i].previous = static_cast<int32_t>(i) - 1;
            to[i].next = i + 1 < from.size() ? static_cast<int32_t>(i + 1) : -1;
            to[i].tick = from[i].tick;
            to[i].key = from[i].key;
            to[i].length = from[i].length;
            to[i].volume = from[i].volume;
            to[i].pan = from[i].pan;
        }
        m_firstNote[size_t(t)] = from.empty() ? -1 : 0;
        // The file's copy of the notes is dropped, so m_header keeps headers only.
        song.notes[size_t(t)].clear();
    }
    m_header = std::move(song);
    for (int t = 0; t < kBrelodyMelodyTrackCount; ++t) {
        const BrelodyTrackHeader& h = m_header.tracks[size_t(t)];
        // An out-of-range wave keeps the wave-0 instrument that clearSong built.
        if (h.wave_no >= kWaveCount) {
            tolva::console::printf("WARNING: track %d has out-of-range wave_no %d\n", t, h.wave_no);
            continue;
        }
        buildInstrument(t, h.wave_no, h.waveRepeat != 0);
    }
    seek(0);
    m_playable = true;
}

void BrelodyPlayer::Play()
{
    if (!m_started)
        return;
    // A tickMs of 0, as after a failed load or a shutdown, passes the same period that Stop uses.
    SetMixerTickPeriod(m_header.tickMs);
}

void BrelodyPlayer::Stop()
{
    SetMixerTickPeriod(0);
    for (int t = 0; t < kBrelodyMelodyTrackCount; ++t) {
        // Each melody note plays out its current buffer. twin goes back to 0, so the next key-on
        // starts on the first buffer.
        keyOff(t);
        m_melody[size_t(t)].twin = 0;
    }
}

bool BrelodyPlayer::IsPlaying() const
{
    // Playing means the mixer tick is active, whatever song is loaded.
    return IsMixerTickActive();
}

void BrelodyPlayer::SetPosition(int32_t tick)
{
    // The lock keeps the tick from running between the seek and the volume reset; a new position
    // also cancels a fade and restores full volume.
    AudioDeviceLock lock;
    seek(tick);
    m_masterVolume = 100;
    m_fading = false;
}

void BrelodyPlayer::FadeOut()
{
    AudioDeviceLock lock;
    // Tick then lowers the master volume by 2 per tick, so from 100 it reaches 0 after 50 ticks.
    m_fading = true;
}

int32_t BrelodyPlayer::GetPosition() const
{
    AudioDeviceLock lock;
    return m_position;
}

bool BrelodyPlayer::SetVolume(int volume)
{
    // Values outside 0..100 are refused before the lock is taken.
    if (volume < 0 || volume > 100)
        return false;
    AudioDeviceLock lock;
    m_masterVolume = volume;
    return true;
}

void BrelodyPlayer::seek(int32_t tick)
{
    // For each track, walks the links from the first note to the first one at or after tick, or to
    // -1 when all lie before it. Example: with notes at 0, 4 and 8, seek(5) makes the note at 8
    // current.
    for (int t = 0; t < kBrelodyTrackCount; ++t) {
        const std::vector<BrelodyNote>& notes = m_notes[size_t(t)];
        int32_t n = m_firstNote[size_t(t)];
        while (n >= 0 && notes[size_t(n)].tick < tick)
            n = notes[size_t(n)].next;
        m_currentNote[size_t(t)] = n;
    }
    m_position = tick;
}

void BrelodyPlayer::retune(int track, int note)
{
    // Sets every buffer of the track, both twins in each octave, to note (0..11) in that octave:
    // waveSize * kNoteFrequency[note] * factor / 8, plus frequencyOffset - 1000. Octave 0 with
    // note 9 and offset 1000 gives 256*440/8 = 14080.
    MelodyTrack& t = m_melody[size_t(track)];
    const int offset = int(m_header.tracks[size_t(track)].frequencyOffset) - 1000;
    for (int o = 0; o < kBrelodyOctaveCount; ++o) {
        const OctaveRow& row = kOctaves[size_t(o)];
        const int hz = row.waveSize * kNoteFrequency[size_t(note)] * row.factor / 8 + offset;
        for (auto& buffer : t.buffers[size_t(o)])
            if (buffer)
                buffer->SetFrequency(hz);
    }
}

void BrelodyPlayer::keyOn(int track, int key)
{
    // The octave is key / 12 and the note is key % 12, so key 30 sounds note 6 in octave 2.
    MelodyTrack& t = m_melody[size_t(track)];
    // Keys beyond the eight octaves have no instrument, like a missing buffer.
    if (key >= kBrelodyKeyCount || !t.buffers[size_t(key / 12)][size_t(t.twin)])
        return;
    if (SoundBuffer* old = t.sounding()) {
        // The released note plays out its cycle on one twin while the new one starts on
        // the other.
        old->Play(false);
        t.twin ^= 1;
    }
    retune(track, key % 12);
    // After the swap the twin may differ from the one checked above, so the buffer is checked
    // again.
    if (SoundBuffer* b = t.buffers[size_t(key / 12)][size_t(t.twin)].get()) {
        b->Play(true);
        t.soundingKey = key;
    } else {
        t.soundingKey = kBrelodyNoKey;
    }
}

void BrelodyPlayer::keyOff(int track)
{
    MelodyTrack& t = m_melody[size_t(track)];
    // Play(false) lets the note finish its buffer rather than cutting it; the key is forgotten
    // either way.
    if (SoundBuffer* b = t.sounding())
        b->Play(false);
    t.soundingKey = kBrelodyNoKey;
}

void BrelodyPlayer::applyVolume(SoundBuffer* buffer, int track) const
{
    if (!buffer)
        return;
    // Master 100 and track 127 give v = 100 and a buffer volume of 100*8-2040 = -1240; a track
    // volume of 0 gives -2040.
    const int32_t v = m_masterVolume * m_trackVolume[size_t(track)] / 127;
    buffer->SetVolume(v * 8 - 2040);
}

void BrelodyPlayer::applyPan(SoundBuffer* buffer, int pan)
{
    // Indexes past the table's 13 entries are ignored.
    if (!buffer || pan >= int(kPanTable.size()))
        return;
    buffer->SetPan(kPanTable[size_t(pan)] * 10 - 2560);
}

void BrelodyPlayer::Tick()
{
    if (m_fading && m_masterVolume > 0)
        m_masterVolume = std::max(0, m_masterVolume - 2);

    // Melody tracks: a due note keys on and resets the length counter, then its pan and volume
    // changes apply; 255 in any field changes nothing.
    for (int t = 0; t < kBrelodyMelodyTrackCount; ++t) {
        MelodyTrack& track = m_melody[size_t(t)];
        int32_t& current = m_currentNote[size_t(t)];
        if (current >= 0) {
            const BrelodyNote& note = m_notes[size_t(t)][size_t(current)];
            if (note.tick == m_position) {
                if (note.key != kBrelodyNoChange) {
                    keyOn(t, note.key);
                    track.counter = note.length;
                }
                if (note.pan != kBrelodyNoChange)
                    applyPan(track.sounding(), note.pan);
                if (note.volume != kBrelodyNoChange)
                    m_trackVolume[size_t(t)] = note.volume;
                current = note.next;
            }
        }
        // The counter falls by one per tick and the note is released at 0: a note of length 3
        // keyed on at tick T is released at T+3, and a note of length 0 is released on its own
        // tick.
        if (track.counter == 0)
            keyOff(t);
        if (track.counter > 0)
            --track.counter;
        // Volume is applied on each tick while notes remain, so fades and master changes reach a
        // note that is held.
        if (current >= 0)
            applyVolume(track.sounding(), t);
    }

    // Drum tracks 8..15 restart their slot from the start, pitched by key: key 10 plays at
    // 10*800+100 = 8100.
    for (int d = 0; d < kBrelodyTrackCount - kBrelodyMelodyTrackCount; ++d) {
        const int t = kBrelodyMelodyTrackCount + d;
        SoundBuffer* slot = drumSlot(d);
        int32_t& current = m_currentNote[size_t(t)];
        if (current >= 0) {
            const BrelodyNote& note = m_notes[size_t(t)][size_t(current)];
            if (note.tick == m_position) {
                if (note.key != kBrelodyNoChange && slot) {
                    slot->Stop();
                    slot->SetPosition(0);
                    slot->SetFrequency(note.key * 800 + 100);
                    slot->Play(false);
                }
                if (note.pan != kBrelodyNoChange)
                    applyPan(slot, note.pan);
                if (note.volume != kBrelodyNoChange)
                    m_trackVolume[size_t(t)] = note.volume;
                current = note.next;
            }
        }
        if (current >= 0)
            applyVolume(slot, t);
    }

    // Unsigned steps: a song whose end lies behind its repeat tick counts on without
    // overflowing.
    m_position = static_cast<int32_t>(static_cast<uint32_t>(m_position) + 1);
    // Reaching the end tick jumps back to the repeat tick; an end tick the position never equals
    // lets it count on.
    if (m_position == m_header.endTick)
        seek(m_header.repeatTick);
}

namespace {
// The single player that the free functions below forward to.
BrelodyPlayer s_player;
} // namespace

BrelodyPlayer& GetBrelodyPlayer() { return s_player; }
void BrelodyStartup(const std::string& dataFolder) { s_player.Startup(dataFolder); }
void BrelodyShutdown() { s_player.Shutdown(); }
void BrelodyLoadSong(const std::string& path) { s_player.LoadSong(path); }
void BrelodyPlay() { s_player.Play(); }
void BrelodyStop() { s_player.Stop(); }
bool BrelodyIsPlaying() { return s_player.IsPlaying(); }
void BrelodySetPosition(int32_t tick) { s_player.SetPosition(tick); }
int32_t BrelodyGetPosition() { return s_player.GetPosition(); }
bool BrelodySetVolume(int volume) { return s_player.SetVolume(volume); }
void BrelodyFadeOut() { s_player.FadeOut(); }
void BrelodyTick() { s_player.Tick(); }

void InstallBrelodyPlayer()
{
    // The mixer's music hooks run start-up and shut-down together with the audio device.
    SetMusicPlayerHooks({BrelodyStartup, BrelodyShutdown});
}

} // namespace tolva::audio
