#pragma once
// Music files (.wav, .ogg, .mp3) and program sounds, decoded with libsndfile and played on
// a second SDL output device of their own, beside the mixer's (or, where the driver gives
// only one device, mixed on the mixer's device). One MciFilePlayer per music
// file that has been played, kept in a list (newest first) for reuse. A music file streams
// from disk while it plays: the device's callback decodes a block at a time, and a stopped
// piece (or one that has ended when another starts) keeps nothing decoded.
//
// Threads: the device's callback mixes (and decodes) under that device's lock; every
// operation below runs on the UI thread and takes the same lock.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tolva::audio {

// A decoded piece: interleaved stereo 16-bit frames at the media device's rate.
struct MediaClip {
    std::vector<int16_t> samples;
    uint64_t frames() const { return samples.size() / 2; }
};

class MediaStream;

// Decodes a whole file image (any format libsndfile reads) for the given output rate, as a
// stream of it plays (the short program sounds are kept decoded).
// Nothing, with libsndfile's error number (or -1 for a piece too long or a rate that cannot
// be converted), when it cannot be decoded.
std::optional<MediaClip> DecodeMediaBytes(std::span<const uint8_t> bytes, uint32_t outputRate, int& error);

class MciFilePlayer {
public:
    // Links the player at the front of the list.
    MciFilePlayer();
    // Closes the media and unlinks the player.
    ~MciFilePlayer();
    MciFilePlayer(const MciFilePlayer&) = delete;
    MciFilePlayer& operator=(const MciFilePlayer&) = delete;

    // Opens the file and checks that it decodes (the media device opens on first use). False,
    // with the console line "SetFile() - Failed to set file to ...", when it cannot be played.
    bool SetFile(const std::string& file);
    void Close();
    // These act only while a file is open.
    void Play();     // from the start
    void Stop();     // releases the stream; Play opens it again
    void Pause();
    void Resume();
    void Rewind();
    void SetVolume(int percent);   // 0..100, taken as a byte

    MciFilePlayer* next = nullptr;
    MciFilePlayer* prev = nullptr;
    bool playing = false;
    bool paused = false;
    // The open file's name; nothing while no file is open.
    const std::optional<std::string>& file() const { return m_file; }

    // Where the play head is, in frames of the media device (for the tests).
    uint64_t framePosition() const;
    // Whether the file is open for playing (decoder state held), for the tests.
    bool streaming() const;
    // Adds this player's sound into a stereo accumulator (media device lock held).
    void mix(int32_t* accumulator, uint32_t frames);
    // Releases the stream of a piece that has played to its end (not while it plays).
    void releaseIfEnded();

private:
    bool canPlay() const { return m_file.has_value(); }
    // Opens the file again and puts the stream in place with the head at 'head'.
    bool reopen(uint64_t head);
    std::optional<std::string> m_file;
    std::unique_ptr<MediaStream> m_stream;
    uint64_t m_head = 0;
    int m_volume = 1000;   // per mille
};

// The newest player of the list, or none.
MciFilePlayer* MciFilePlayerList();
// Players are owned here: a new one is linked at the front of the list, a destroyed one
// unlinked.
MciFilePlayer& NewMciFilePlayer();
void DestroyMciFilePlayer(MciFilePlayer* player);
// Destroys every player and the program-sound voice and closes the media device (at exit).
void DestroyMediaPlayers();

// The one program-sound voice (the sound previews of a resource or a file): a new sound
// replaces the one playing; with noStop it does not start while one plays.
// False when nothing was started.
bool PlayPreviewSound(std::span<const uint8_t> fileBytes, bool loop, bool noStop);
void StopPreviewSounds();
bool PreviewSoundPlaying();

// The media device: 0 while closed; its granted rate once opened. When the driver gives
// no second device, the pieces play on the sound system's device instead.
uint32_t MediaDevice();
bool MediaSharesTheMixerDevice();
uint32_t MediaOutputRate();
// Renders frames of the media device's output (stereo 16-bit, clamped), as its callback
// does. The caller holds the media device lock (MediaDeviceLock), or no device is open.
void MediaRender(int16_t* out, uint32_t frames);

class MediaDeviceLock {
public:
    MediaDeviceLock();
    ~MediaDeviceLock();
    MediaDeviceLock(const MediaDeviceLock&) = delete;
    MediaDeviceLock& operator=(const MediaDeviceLock&) = delete;

private:
    uint32_t m_device;
};

} // namespace tolva::audio
