#pragma once
// The sequenced music player: one song of 16 tracks in memory, advanced one tick at a time
// from the mixer's tick, so that the music stays locked to the mixed audio. Tracks 0..7
// are melodies on instruments built from Wave.dat's single-cycle waveforms (8 octaves x 2
// twin buffers each, so that a released note plays out its cycle while the next one
// starts); tracks 8..15 are drums on the sound-effect slots 150..157.
//
// Threads: the tick runs on the audio thread under the device lock; everything else runs
// on the UI thread, and a load stops the tick before it replaces the song.
#include "audio/BrelodySong.h"
#include "audio/SoundBuffer.h"
#include "audio/WaveTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolva::audio {

constexpr int kBrelodyOctaveCount = 8;
constexpr int kBrelodyKeyCount = kBrelodyOctaveCount * 12;   // keys from here on are ignored
constexpr int kBrelodyFirstDrumSlot = 150;
constexpr int kBrelodyNoKey = 255;

// One note in a track's store, linked in file order.
struct BrelodyNote {
    int32_t previous = -1;   // index in the track's store; -1 for none
    int32_t next = -1;
    int32_t tick = 0;
    uint8_t length = 0;
    uint8_t key = kBrelodyNoChange;
    uint8_t volume = kBrelodyNoChange;
    uint8_t pan = kBrelodyNoChange;
};
static_assert(sizeof(BrelodyNote) == 16);

class BrelodyPlayer {
public:
    BrelodyPlayer();
    ~BrelodyPlayer();
    BrelodyPlayer(const BrelodyPlayer&) = delete;
    BrelodyPlayer& operator=(const BrelodyPlayer&) = delete;

    void Startup(const std::string& dataFolder);
    void Shutdown();
    void LoadSong(const std::string& path);
    void Play();
    void Stop();
    bool IsPlaying() const;
    void SetPosition(int32_t tick);
    int32_t GetPosition() const;
    bool SetVolume(int volume);
    void FadeOut();
    void Tick();

    // What a song and its tracks are doing, for the tests and the benchmarks.
    bool started() const { return m_started; }
    bool playable() const { return m_playable; }
    bool fading() const { return m_fading; }
    int32_t masterVolume() const { return m_masterVolume; }
    const BrelodySongFile& header() const { return m_header; }   // header and track headers; no notes
    int soundingKey(int track) const { return m_melody[size_t(track)].soundingKey; }
    int twin(int track) const { return m_melody[size_t(track)].twin; }
    int32_t lengthCounter(int track) const { return m_melody[size_t(track)].counter; }
    int32_t trackVolume(int track) const { return m_trackVolume[size_t(track)]; }
    SoundBuffer* instrument(int track, int octave, int twinIndex) const
    {
        return m_melody[size_t(track)].buffers[size_t(octave)][size_t(twinIndex)].get();
    }
    const tolva::audio::WaveTable& waves() const { return m_waves; }

private:
    struct MelodyTrack {
        std::array<std::array<std::unique_ptr<SoundBuffer>, 2>, kBrelodyOctaveCount> buffers;
        int soundingKey = kBrelodyNoKey;
        int twin = 0;
        int32_t counter = 0;
        SoundBuffer* sounding() const
        {
            return soundingKey == kBrelodyNoKey ? nullptr
                                                : buffers[size_t(soundingKey / 12)][size_t(twin)].get();
        }
    };

    void clearSong();
    void buildInstrument(int track, int wave, bool repeat);
    void seek(int32_t tick);
    void keyOn(int track, int key);
    void keyOff(int track);
    void retune(int track, int note);
    void applyVolume(SoundBuffer* buffer, int track) const;
    static void applyPan(SoundBuffer* buffer, int pan);

    tolva::audio::WaveTable m_waves{};
    bool m_started = false;
    BrelodySongFile m_header;
    std::array<std::vector<BrelodyNote>, kBrelodyTrackCount> m_notes;
    std::array<int32_t, kBrelodyTrackCount> m_firstNote{};
    std::array<int32_t, kBrelodyTrackCount> m_currentNote{};
    std::array<MelodyTrack, kBrelodyMelodyTrackCount> m_melody;
    std::array<int32_t, kBrelodyTrackCount> m_trackVolume{};   // carries over from song to song
    int32_t m_position = 0;
    int32_t m_masterVolume = 100;
    bool m_fading = false;
    bool m_playable = false;
};

// The one player.
BrelodyPlayer& GetBrelodyPlayer();

// Reads Wave.dat and installs BrelodyTick as the mixer's tick. A missing or malformed
// Wave.dat shows "Failed to open wave" and keeps the waveforms as they were.
void BrelodyStartup(const std::string& dataFolder);
// Stops the tick, frees the song and destroys the instruments. Safe to run again, and
// before any start-up.
void BrelodyShutdown();
// Loads a song and seeks it to tick 0; an unreadable or malformed file leaves an empty
// song that never starts the tick. Does nothing while the player is not started (no
// audio device).
void BrelodyLoadSong(const std::string& path);
// Ticks the song from its position every tickMs of mixed audio.
void BrelodyPlay();
// Stops the tick and releases every melody note; the position stays.
void BrelodyStop();
bool BrelodyIsPlaying();
void BrelodySetPosition(int32_t tick);
int32_t BrelodyGetPosition();
bool BrelodySetVolume(int volume);   // 0..100; false otherwise
void BrelodyFadeOut();
void BrelodyTick();

// Makes the audio device start and shut down the player (the mixer's music hooks).
void InstallBrelodyPlayer();

} // namespace tolva::audio
