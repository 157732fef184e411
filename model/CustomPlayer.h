#pragma once
// A playable character: its name, the sprite rectangles of the 42 built-in player frames
// and of custom frames, nine face rectangles, fourteen sound slots and custom sounds, two
// boxes of four numbers and up to 99 animations made of keyframes, read from a character
// file (.qvchar).
#include "model/SuperFastHash.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::model {

struct PlayerRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PlayerRect&) const = default;
};

struct PlayerPoint {
    int32_t x = 0, y = 0;
    bool operator==(const PlayerPoint&) const = default;
};

inline constexpr int kBuiltInFrameCount = 42;
inline constexpr int kFaceCount = 9;
inline constexpr int kSoundSlotCount = 14;
inline constexpr int kAnimationKindCount = 99;
inline constexpr int kMaxCustomFrames = 511;
inline constexpr int kMaxCustomSounds = 63;
inline constexpr int kCharacterFileVersion = 17;
inline constexpr int kFaceSize = 48;
// The sound-slot value that means "no sound".
inline constexpr int32_t kNoSound = 0xFFFF;
// aliasOf of an animation that uses its own keyframes.
inline constexpr int kNoAlias = 99;

// Built-in frame flags.
inline constexpr uint32_t kFrameSetsBoxBounds = 0x1;   // its size bounds box B
inline constexpr uint32_t kFrameHoldsWeapon = 0x8;     // the weapon is drawn in it
// Animation flags.
inline constexpr uint32_t kAnimationLoops = 0x2;
inline constexpr uint32_t kAnimationSecondFlag = 0x8;
// Custom frames of files before offsetB was stored.
inline constexpr uint32_t kFrameOldOffsets = 0x800;

// The character model's built-in tables. Character files refer to frames, faces, sound
// slots and animations by these ids.
struct AnimFrameInfo {
    const char* identifier;
    uint32_t id;
    uint32_t flags;
    PlayerRect defaultRect;
    PlayerPoint defaultOffsetC;   // for files before offsetC was stored
    PlayerPoint defaultOffsetB;   // for files before offsetB was stored
};
extern const AnimFrameInfo gAnimFrameInfo[tolva::model::kBuiltInFrameCount];

struct SoundSlotInfo {
    const char* identifier;
    int slot;
    uint32_t id;
    int32_t defaultSound;
};
extern const SoundSlotInfo g_SoundSlotInfo[tolva::model::kSoundSlotCount];

struct FaceInfo {
    const char* identifier;
    uint32_t id;
    int firstVersion;   // the first file version that stores this face
    int fallback;       // the face whose rectangle it takes in older files; -1 for none
};
extern const FaceInfo g_FaceInfo[tolva::model::kFaceCount];

struct AnimKindInfo {
    const char* identifier;
    uint32_t id;
    uint32_t initialFlags;
};
extern const AnimKindInfo g_AnimKindInfo[tolva::model::kAnimationKindCount];

// Index of a table row by id, or -1.
int FindFrameById(uint32_t id);
int FindFaceById(uint32_t id);
int FindSoundSlotById(uint32_t id);
int FindAnimKindById(uint32_t id);

struct PlayerFrame {
    std::string name;
    uint32_t nameHash = 0;
    PlayerRect rect;
    PlayerPoint offsetA, offsetB, offsetC;
    uint32_t flags = 0;
};

struct PlayerSound {
    int32_t kind = 0;     // 0 a synthesized .qvt sound, 1 a .wav file
    std::string name;     // the file name without folder and extension
    uint32_t nameHash = 0;
    int32_t handle = -1;
};

struct PlayerKeyframe {
    uint32_t key = 0;         // the sort key
    int32_t frame = 42;       // a frame number: 0..41 built-in, 42 + i custom frame i
    uint16_t value = 0xFFFF;  // 0xFFFF for none
    int32_t length = 0;
    uint16_t numberA = 0, numberB = 0;
    bool operator==(const PlayerKeyframe&) const = default;
};

class CustomPlayer;
class SharedBitStream;

class PlayerAnimation {
public:
    // Adds the keyframe, or replaces the one of the same key, keeping key order.
    PlayerKeyframe& AddKeyframe(const PlayerKeyframe& keyframe);
    bool RemoveKeyframe(uint32_t key);
    void ClearKeyframes();
    // While deferred, additions are only put in key order (the last of one key kept) and
    // recounted by EndUpdates; Keyframes() is in key order only outside them.
    // expected: how many keyframes are about to be added (room is made for them at once).
    void BeginUpdates(size_t expected = 0)
    {
        deferUpdates = true;
        keyframes.reserve(keyframes.size() + expected);
    }
    void EndUpdates();
    const std::vector<PlayerKeyframe>& Keyframes() const { return keyframes; }
    int KeyframeCount() const { return static_cast<int>(keyframes.size()); }

    bool deferUpdates = false;
    bool updatePending = false;
    CustomPlayer* owner = nullptr;
    int kind = 0;              // 0..98
    int aliasOf = tolva::model::kNoAlias;    // the kind whose keyframes it uses
    uint32_t flags = 0;
    // Kept for the game: the sum of the keyframe lengths and the last key.
    int64_t totalLength = 0;
    uint32_t lastKey = 0;

private:
    friend class CustomPlayer;
    void recount();
    std::vector<PlayerKeyframe> keyframes;   // sorted by key
};

class CustomPlayer {
public:
    // With linked, the character goes to the head of the global character list.
    explicit CustomPlayer(bool linked = false);
    ~CustomPlayer();
    CustomPlayer(const CustomPlayer&) = delete;
    CustomPlayer& operator=(const CustomPlayer&) = delete;

    void Reset();
    // Reads a character file; true on success. With checkOnly only the header is checked.
    // A file that cannot be read whole fails and leaves the model as it was.
    bool LoadPlayer(const std::string& path, bool checkOnly = false);
    // The same for a file's bytes already in memory; path names it in messages and gives
    // the folder.
    bool LoadPlayerFromBytes(std::span<const uint8_t> bytes, const std::string& path, bool checkOnly = false);

    // The rectangle of a built-in or custom frame; null for a number outside
    // 0..41 + customFrameCount. With copy, the rectangle is also copied there.
    const PlayerRect* GetFrameRect(int frame, PlayerRect* copy = nullptr) const;
    const PlayerRect* GetFaceRect(int index, PlayerRect* copy = nullptr) const;
    const PlayerPoint* GetFrameOffsetA(int frame, PlayerPoint* copy = nullptr) const;
    const PlayerPoint* GetFrameOffsetB(int frame, PlayerPoint* copy = nullptr) const;
    const PlayerPoint* GetFrameOffsetC(int frame, PlayerPoint* copy = nullptr) const;
    // The animation of a kind (clamped to 0..98); with followAlias, the chain of aliases
    // is followed to a kind without alias, stopping when it comes back round.
    PlayerAnimation* GetAnimation(int kind, bool followAlias);

    bool SetFrameRect(int frame, int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool SetFaceRect(int face, int32_t x, int32_t y);
    bool ClearFrameOffsetA(int frame);
    // The custom frame of that name unless always; else a new one (null when 511 exist).
    PlayerFrame* AddCustomFrame(std::string_view name, bool always);
    // Keyframes that showed it show frame 1; those of later custom frames move down.
    bool RemoveCustomFrame(std::string_view name);
    // The custom sound of a file's name (".qvt" kind 0, ".wav" kind 1); with add, a new
    // one when there is none (at most 63). Null for another extension.
    PlayerSound* FindOrAddSound(std::string_view path, bool add);
    bool RemoveSound(std::string_view path);

    void SetName(std::string_view text) { name = text; }
    void SetInfo(std::string_view text) { info = text; }
    int customFrameCount() const { return static_cast<int>(customFrames.size()); }
    int soundCount() const { return static_cast<int>(sounds.size()); }

    // The global list of linked characters.
    int ListPosition() const;
    static CustomPlayer* AtListPosition(int position);   // negative: the first
    static CustomPlayer* FindByName(std::string_view name);
    static CustomPlayer* FindByNameHash(uint32_t hash);
    static CustomPlayer* First();
    static CustomPlayer* Last();

    CustomPlayer* next = nullptr;
    std::string folder;   // of the file last loaded: forward slashes, no trailing slash
    std::string name;
    std::string info;
    std::array<int32_t, tolva::model::kSoundSlotCount> soundSlots{};
    std::array<PlayerRect, tolva::model::kBuiltInFrameCount> frameRects{};
    std::array<PlayerRect, tolva::model::kFaceCount> faceRects{};
    std::array<PlayerPoint, tolva::model::kBuiltInFrameCount> frameOffsetA{}, frameOffsetB{}, frameOffsetC{};
    struct FrameBuffer {
        bool flag = false;
        std::vector<uint8_t> data;
    };
    std::array<FrameBuffer, tolva::model::kBuiltInFrameCount> frameBuffers{};
    std::vector<PlayerSound> sounds;
    std::vector<PlayerFrame> customFrames;
    std::array<int32_t, 4> boxLow{8, 8, 8, 8};
    std::array<int32_t, 4> boxHigh{24, 24, 24, 24};
    int32_t settingA = 0, settingB = 0, settingC = 0, settingD = 0;
    std::array<int32_t, 4> boxA{5, 8, 5, 8};
    std::array<int32_t, 4> boxB{8, 8, 8, 8};
    std::array<PlayerAnimation, tolva::model::kAnimationKindCount> animations;
    bool linked = false;

private:
    void initAnimations();
    void takeContentFrom(CustomPlayer& other);
    // LoadPlayerFromBytes on the file's bytes in a stream.
    bool loadStream(SharedBitStream& stream, const std::string& path, bool checkOnly);
};

// The hash of custom frame, sound and character names.
inline uint32_t PlayerNameHash(std::string_view text) { return SuperFastHash(text.data(), text.size()); }

} // namespace tolva::model
