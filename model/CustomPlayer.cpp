/*
 * Reads, holds and edits a playable character. LoadPlayer and LoadPlayerFromBytes both reach
 * loadStream, which checks the seven-byte header and lets a BodyReader fill a fresh, unlinked
 * CustomPlayer in file order. It then fixes up faces and box B, and only at the end moves the
 * result into this object with takeContentFrom. BodyReader checks, before each list, that the
 * list's records could fit in the bits left, and it fails on any overrun, so a short file leaves
 * the target untouched. PlayerAnimation keeps its keyframes in key order; between BeginUpdates and
 * EndUpdates it only appends, and EndUpdates sorts them and drops duplicates once. Characters
 * built with linking form a singly linked list from g_listHead through next, which the static list
 * functions search.
 */
#include "model/CustomPlayer.h"

#include "model/SharedBitStream.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace tolva::model {

namespace {

// Head of the list of linked characters. The constructor pushes at the head, so the most recently
// linked character comes first, and the destructor unlinks.
CustomPlayer* g_listHead = nullptr;

// Default offsetA y of the built-in frames after a reset.
struct OffsetDefault {
    int frame;
    int32_t y;
};
// Reset applies these after zeroing every offset; only y is set, and x stays 0.
constexpr OffsetDefault kOffsetADefaults[] = {
    {2, 1},  {3, 1},  {4, 4},  {5, 5},  {6, 5},  {7, -4}, {21, 1}, {22, 1},
    {23, 4}, {24, -4}, {36, 1}, {37, 4}, {38, -4}, {39, 1}, {40, 5}, {41, -5},
};

// The name part of a sound's path: no folder, no extension.
std::string_view soundName(std::string_view path)
{
    // Both separators count, so "snd\\hit.wav" and "snd/hit.wav" both give "hit". The folder is
    // cut before the dot is looked for, so a dot in a folder name is never taken as the extension.
    size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? path : path.substr(0, dot);
}

// Gives 0 for ".qvt" and 1 for ".wav" in any letter case, and -1 for any other extension or none.
// The text after the last dot of the whole path is what gets compared.
int soundKind(std::string_view path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return -1;
    std::string_view ext = path.substr(dot);
    if (tolva::text::equalsNoCase(ext, ".qvt"))
        return 0;
    if (tolva::text::equalsNoCase(ext, ".wav"))
        return 1;
    return -1;
}

// The 32 raw bits are reinterpreted as a signed value, so negative coordinates come back as
// stored.
int32_t signedBits(SharedBitStream& s)
{
    return static_cast<int32_t>(s.ReadInt(32));
}

// Fields are read in left, top, right, bottom order, 128 bits in all, which the size checks below
// count on.
PlayerRect readRect(SharedBitStream& s)
{
    PlayerRect r;
    r.left = signedBits(s);
    r.top = signedBits(s);
    r.right = signedBits(s);
    r.bottom = signedBits(s);
    return r;
}

PlayerPoint readPoint(SharedBitStream& s)
{
    PlayerPoint p;
    p.x = signedBits(s);
    p.y = signedBits(s);
    return p;
}

// Bits a string field takes at the least: its 9-bit length.
constexpr uint64_t kStringBits = 9;

// Reads the body of a character file into a CustomPlayer in the file's fixed order. The readers
// must run in the order read() calls them, because readAnimations uses the frame map and the
// counts that readBuiltInFrames and readCustomFrames leave.
class BodyReader {
public:
    BodyReader(SharedBitStream& stream, int version, CustomPlayer& player)
        : s(stream), v(version), p(player)
    {
    }
    // False when the file ends before its data does.
    bool read();

private:
    // A count of records of at least minBits each must fit in what remains.
    bool fits(uint64_t count, uint64_t minBits) const { return count * minBits <= s.bitsRemaining(); }
    bool readSoundSlots();
    bool readCustomFrames(int count);
    bool readSounds(int count);
    bool readBuiltInFrames(int count);
    bool readFaces(int count);
    bool readAnimations(int count);

    SharedBitStream& s;
    int v;
    CustomPlayer& p;
    // The built-in frame each record of the file stands for (0 for an unknown id).
    std::vector<int> m_recordFrame;
    // The built-in record count from the header; together with the custom frame count it sets the
    // range of file frame numbers.
    int m_builtInRecords = 0;
};

bool BodyReader::read()
{
    p.name = s.ReadStdString(256);
    p.info = s.ReadStdString(256);
    // Files before version 2 store no faces, and files before version 8 store no custom frames,
    // sounds or animations; those counts stay 0.
    m_builtInRecords = static_cast<int>(s.ReadInt(8));
    int faceCount = v >= 2 ? static_cast<int>(s.ReadInt(8)) : 0;
    int customFrameCount = 0, soundCount = 0, animationCount = 0;
    if (v >= 8) {
        customFrameCount = static_cast<int>(s.ReadInt(8));
        soundCount = static_cast<int>(s.ReadInt(8));
        animationCount = static_cast<int>(s.ReadInt(8));
    }
    if (v >= 3) {
        p.settingA = signedBits(s);
        p.settingB = signedBits(s);
    }
    if (v >= 4) {
        p.settingC = signedBits(s);
        p.settingD = signedBits(s);
    }
    // For versions before 14 nothing is read here, and the slots keep their defaults.
    if (!readSoundSlots())
        return false;
    if (v >= 3) {
        for (int i = 0; i < 4; ++i) {
            int32_t value = signedBits(s);
            // Even entries end up in 5..24 and odd ones in 8..24. For example, 3 at index 0
            // becomes 5, 6 at index 1 becomes 8, and 30 at any index becomes 24.
            int32_t low = (i % 2 == 0) ? 4 : 7;
            value = value > low ? value : low + 1;
            p.boxA[i] = std::min(value, 24);
        }
        for (int i = 0; i < 4; ++i)
            p.boxB[i] = signedBits(s);
    }
    // Checked here so that a truncated header fails before the list readers rely on its counts.
    if (s.overrun())
        return false;
    // The && chain stops at the first reader that fails, and the final overrun check catches a
    // file that runs out inside the last list.
    return readCustomFrames(customFrameCount) && readSounds(soundCount) && readBuiltInFrames(m_builtInRecords) &&
           readFaces(faceCount) && readAnimations(animationCount) && !s.overrun();
}

bool BodyReader::readSoundSlots()
{
    // Versions 14 and 15 store two slots after two unused bits. Version 16 and later store a
    // count, then records of a 16-bit id, one unused bit and a 16-bit value, 33 bits each.
    if (v == 14 || v == 15) {
        s.ReadInt(2);
        p.soundSlots[0] = static_cast<int32_t>(s.ReadInt(16));
        p.soundSlots[1] = static_cast<int32_t>(s.ReadInt(16));
    } else if (v >= 16) {
        uint32_t count = s.ReadInt(16);
        if (!fits(count, 33))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = s.ReadInt(16);
            s.ReadInt(1);
            int32_t value = static_cast<int32_t>(s.ReadInt(16));
            int slot = FindSoundSlotById(id);
            // A record with an unknown id has already been read in full, so the records after it
            // stay aligned.
            if (slot < 0) {
                tolva::console::printf("ERROR: CustomPlayer::LoadPlayer() - Failed to resolve sound ID 0x%04X!", id);
                continue;
            }
            p.soundSlots[g_SoundSlotInfo[slot].slot] = value;
        }
    }
    return !s.overrun();
}

bool BodyReader::readCustomFrames(int count)
{
    // At the least, 9 bits for the name, 32 for the flags, 128 for the rectangle and 64 for each
    // stored point; at version 12 that is 361 bits a frame.
    uint64_t minBits = kStringBits + 32 + 128 + 64 + (v >= 11 ? 64 : 0) + (v >= 12 ? 64 : 0);
    if (!fits(count, minBits))
        return false;
    p.customFrames.reserve(count);
    for (int i = 0; i < count; ++i) {
        PlayerFrame f;
        f.name = s.ReadStdString(256);
        f.nameHash = PlayerNameHash(f.name);
        f.flags = s.ReadInt(32);
        f.rect = readRect(s);
        f.offsetA = readPoint(s);
        // Files before version 11 get fixed offsets B and C and are marked with kFrameOldOffsets.
        f.offsetB = v >= 11 ? readPoint(s) : PlayerPoint{4, 10};
        f.offsetC = v >= 12 ? readPoint(s) : PlayerPoint{7, 3};
        if (v < 11)
            f.flags |= kFrameOldOffsets;
        p.customFrames.push_back(std::move(f));
    }
    return !s.overrun();
}

bool BodyReader::readSounds(int count)
{
    if (!fits(count, kStringBits + 8))
        return false;
    // Every record is read so the stream stays aligned, but only the first kMaxCustomSounds
    // records are kept.
    if (count > kMaxCustomSounds)
        tolva::console::printf("WARNING: CustomPlayer::LoadPlayer() - %d custom sounds; only the first %d are kept\r\n",
                               count, kMaxCustomSounds);
    for (int i = 0; i < count; ++i) {
        PlayerSound sound;
        sound.name = s.ReadStdString(256);
        // Any stored kind above 1 is read as 1; for example, 5 gives a .wav sound.
        sound.kind = std::min<int32_t>(static_cast<int32_t>(s.ReadInt(8)), 1);
        sound.nameHash = PlayerNameHash(sound.name);
        if (i < kMaxCustomSounds)
            p.sounds.push_back(std::move(sound));
    }
    return !s.overrun();
}

bool BodyReader::readBuiltInFrames(int count)
{
    // Version 6 added offsetA, version 11 offsetB and version 12 offsetC; each adds 64 bits to a
    // record's minimum size.
    uint64_t minBits = 32 + 128 + (v >= 6 ? 64 : 0) + (v >= 11 ? 64 : 0) + (v >= 12 ? 64 : 0);
    if (!fits(count, minBits))
        return false;
    // Each record's entry stays 0 until its id is resolved, so a keyframe that names a record with
    // an unknown id shows frame 0.
    m_recordFrame.assign(count, 0);
    for (int i = 0; i < count; ++i) {
        uint32_t id = s.ReadInt(32);
        PlayerRect rect = readRect(s);
        // Before version 6, a listed frame's offsetA becomes (0, 0), replacing the reset default;
        // frames absent from the file keep theirs.
        PlayerPoint offsetA = v >= 6 ? readPoint(s) : PlayerPoint{};
        PlayerPoint offsetB, offsetC;
        if (v >= 11)
            offsetB = readPoint(s);
        if (v >= 12)
            offsetC = readPoint(s);
        int frame = FindFrameById(id);
        if (frame < 0)
            continue;   // read and dropped
        m_recordFrame[i] = frame;
        // If two records have the same id, the later one wins.
        p.frameRects[frame] = rect;
        p.frameOffsetA[frame] = offsetA;
        p.frameOffsetB[frame] = v >= 11 ? offsetB : gAnimFrameInfo[frame].defaultOffsetB;
        p.frameOffsetC[frame] = v >= 12 ? offsetC : gAnimFrameInfo[frame].defaultOffsetC;
    }
    return !s.overrun();
}

bool BodyReader::readFaces(int count)
{
    // Before version 5, faces have no id and are placed by position. From version 5 on, each face
    // has a 32-bit id before x and y.
    const uint64_t bits = v < 5 ? 64 : 96;
    if (!fits(count, bits))
        return false;
    // Faces past the ninth are read and dropped so that the animations after them still
    // line up.
    for (int i = 0; i < count; ++i) {
        int face = i;
        if (v >= 5)
            face = FindFaceById(s.ReadInt(32));
        int32_t x = signedBits(s);
        int32_t y = signedBits(s);
        // A face with an unknown id is skipped the same way, after its coordinates have been read.
        if (i >= kFaceCount || face < 0)
            continue;
        p.SetFaceRect(face, x, y);
    }
    return !s.overrun();
}

bool BodyReader::readAnimations(int count)
{
    // The fixed part of an animation record: the kind id, the loop bit, the optional second bit
    // and alias bit, and at the least a 16-bit count.
    const uint64_t minAnimationBits = 32 + 1 + (v >= 13 ? 1 : 0) + (v >= 9 ? 1 : 0) + 16;
    if (!fits(count, minAnimationBits))
        return false;
    const int customCount = p.customFrameCount();
    // File frame numbers run from 0 to lastFileFrame inclusive. With 40 built-in records and 3
    // custom frames they run 0..43: 40..42 map to frames 42..44, and 43 maps to frame 0.
    const int32_t lastFileFrame = m_builtInRecords + customCount;
    // The fewest bits a keyframe can take; it is checked against the count before any keyframe is
    // read.
    const uint64_t keyframeBits = 16 + static_cast<uint64_t>(RangeBitWidth(0, lastFileFrame)) + (v >= 14 ? 1 : 0) +
                                  32 + (v >= 10 ? 32 : 0);
    for (int a = 0; a < count; ++a) {
        uint32_t kindId = s.ReadInt(32);
        bool loops = s.ReadBool();
        bool hasSecond = v >= 13;
        bool second = hasSecond && s.ReadBool();
        bool isAlias = v >= 9 && s.ReadBool();
        uint32_t keyframeCount = 0, aliasId = 0;
        if (isAlias) {
            aliasId = s.ReadInt(32);
        } else {
            keyframeCount = s.ReadInt(16);
            if (v >= 9)
                s.ReadInt(16);
        }
        // This check also covers the alias case, where the keyframe count is 0.
        if (s.overrun() || !fits(keyframeCount, keyframeBits))
            return false;
        int kind = FindAnimKindById(kindId);
        // Animations of unknown kinds are still read through and then dropped, which keeps the
        // stream aligned.
        PlayerAnimation* anim = kind >= 0 ? &p.animations[kind] : nullptr;
        if (anim) {
            // Only the flags the file stores are changed; other bits keep the initial values from
            // the kind table.
            anim->flags = loops ? (anim->flags | kAnimationLoops) : (anim->flags & ~kAnimationLoops);
            if (hasSecond)
                anim->flags = second ? (anim->flags | kAnimationSecondFlag) : (anim->flags & ~kAnimationSecondFlag);
            if (isAlias)
                anim->aliasOf = FindAnimKindById(aliasId);
            // The file's keyframes are appended unsorted and sorted once by EndUpdates.
            anim->BeginUpdates(keyframeCount);
        }
        for (uint32_t k = 0; k < keyframeCount; ++k) {
            PlayerKeyframe kf;
            kf.key = s.ReadInt(16);
            int32_t fileFrame = s.ReadRangedInt(0, lastFileFrame);
            if (v >= 14)
                s.ReadInt(1);
            // 0xFFFF means none, so a stored value is capped at 0xFFFE and every keyframe read
            // from a file has a value.
            kf.value = static_cast<uint16_t>(std::min<uint32_t>(s.ReadInt(16), 0xFFFE));
            kf.length = static_cast<int32_t>(s.ReadInt(16));
            if (v >= 10) {
                kf.numberA = static_cast<uint16_t>(s.ReadInt(16));
                kf.numberB = static_cast<uint16_t>(s.ReadInt(16));
            }
            // File frame numbers: the built-in records in file order, then the custom
            // frames. The one past the last names no frame and shows frame 0.
            if (fileFrame < m_builtInRecords)
                kf.frame = m_recordFrame[fileFrame];
            else if (fileFrame < lastFileFrame)
                kf.frame = kBuiltInFrameCount + (fileFrame - m_builtInRecords);
            else
                kf.frame = 0;
            if (anim)
                anim->AddKeyframe(kf);
        }
        if (anim)
            anim->EndUpdates();
        if (s.overrun())
            return false;
    }
    return true;
}

} // namespace

// ---- animations ---------------------------------------------------------------------------

PlayerKeyframe& PlayerAnimation::AddKeyframe(const PlayerKeyframe& keyframe)
{
    if (deferUpdates) {
        // Put in order once by EndUpdates: inserting each in its place would move all those
        // after it, and a file's keyframes may come in falling key order.
        keyframes.push_back(keyframe);
        updatePending = true;
        return keyframes.back();
    }
    // Binary search for the first keyframe whose key is not less than the new one. It relies on
    // the vector being sorted, which holds outside deferred updates.
    auto at = std::lower_bound(keyframes.begin(), keyframes.end(), keyframe.key,
                               [](const PlayerKeyframe& k, uint32_t key) { return k.key < key; });
    // An equal key is replaced in place, so keys stay unique.
    if (at != keyframes.end() && at->key == keyframe.key)
        *at = keyframe;
    else
        at = keyframes.insert(at, keyframe);
    if (deferUpdates)
        updatePending = true;
    else
        recount();
    // The reference points into the vector, and a later insert or erase may move it.
    return *at;
}

bool PlayerAnimation::RemoveKeyframe(uint32_t key)
{
    // A linear search; outside deferred updates, at most one keyframe has this key.
    auto at = std::find_if(keyframes.begin(), keyframes.end(), [key](const PlayerKeyframe& k) { return k.key == key; });
    if (at == keyframes.end())
        return false;
    keyframes.erase(at);
    recount();
    return true;
}

void PlayerAnimation::ClearKeyframes()
{
    keyframes.clear();
    recount();
}

void PlayerAnimation::EndUpdates()
{
    // Deferral ends even when nothing was added.
    deferUpdates = false;
    if (!updatePending)
        return;
    // Key order, and of keyframes of one key the one added last, as AddKeyframe replaces.
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const PlayerKeyframe& a, const PlayerKeyframe& b) { return a.key < b.key; });
    // kept writes over the front of the vector while at reads ahead of it. For example, keys added
    // as 5, 3, 5′ sort to 3, 5, 5′, and the loop keeps 3 and 5′.
    auto kept = keyframes.begin();
    for (auto at = keyframes.begin(); at != keyframes.end(); ++at) {
        auto next = at + 1;
        if (next != keyframes.end() && next->key == at->key)
            continue;   // a later one of the same key follows
        *kept++ = *at;
    }
    keyframes.erase(kept, keyframes.end());
    recount();
}

void PlayerAnimation::recount()
{
    updatePending = false;
    // Summed as int64. Since keys are sorted, the last keyframe holds the largest key; an empty
    // animation gives 0.
    totalLength = 0;
    for (const PlayerKeyframe& k : keyframes)
        totalLength += k.length;
    lastKey = keyframes.empty() ? 0 : keyframes.back().key;
}

// ---- the character -------------------------------------------------------------------------

CustomPlayer::CustomPlayer(bool linkIt)
{
    // The animations are set up first so they get their owner and kind. Each sound slot then gets
    // its table row's default, indexed by the row's slot field.
    initAnimations();
    for (const SoundSlotInfo& slot : g_SoundSlotInfo)
        soundSlots[slot.slot] = slot.defaultSound;
    if (linkIt) {
        // Pushed at the head, so a newly linked character takes list position 0 and every other
        // character's position goes up by one.
        next = g_listHead;
        g_listHead = this;
        linked = true;
    }
}

CustomPlayer::~CustomPlayer()
{
    Reset();
    // Walks the link fields by pointer to pointer, so the head needs no special case; a character
    // that was never linked is simply not found.
    for (CustomPlayer** link = &g_listHead; *link; link = &(*link)->next)
        if (*link == this) {
            *link = next;
            break;
        }
}

void CustomPlayer::initAnimations()
{
    // Every kind is reset to no keyframes, no alias, its table's initial flags and zero totals,
    // and its owner points back at this character.
    for (int i = 0; i < kAnimationKindCount; ++i) {
        PlayerAnimation& a = animations[i];
        a.keyframes.clear();
        a.deferUpdates = false;
        a.updatePending = false;
        a.owner = this;
        a.kind = i;
        a.aliasOf = kNoAlias;
        a.flags = g_AnimKindInfo[i].initialFlags;
        a.totalLength = 0;
        a.lastKey = 0;
    }
}

// Returns every part that a file fills to its default, so a load into a reset model starts from
// the same state whatever was there before.
void CustomPlayer::Reset()
{
    customFrames.clear();
    sounds.clear();
    for (FrameBuffer& b : frameBuffers)
        b = FrameBuffer{};
    folder.clear();
    name.clear();
    info.clear();
    frameRects.fill(PlayerRect{});
    faceRects.fill(PlayerRect{});
    frameOffsetA.fill(PlayerPoint{});
    frameOffsetB.fill(PlayerPoint{});
    frameOffsetC.fill(PlayerPoint{});
    initAnimations();
    for (const SoundSlotInfo& slot : g_SoundSlotInfo)
        soundSlots[slot.slot] = slot.defaultSound;
    settingA = settingB = settingC = settingD = 0;
    // These are the defaults that the file's box values replace from version 3 on.
    boxA = {5, 8, 5, 8};
    boxB = {8, 8, 8, 8};
    for (const OffsetDefault& d : kOffsetADefaults)
        frameOffsetA[d.frame].y = d.y;
}

// Strings, vectors and animations are moved out of other, while arrays are copied. next and linked
// are not touched, so this object keeps its place in the list.
void CustomPlayer::takeContentFrom(CustomPlayer& other)
{
    folder = std::move(other.folder);
    name = std::move(other.name);
    info = std::move(other.info);
    soundSlots = other.soundSlots;
    frameRects = other.frameRects;
    faceRects = other.faceRects;
    frameOffsetA = other.frameOffsetA;
    frameOffsetB = other.frameOffsetB;
    frameOffsetC = other.frameOffsetC;
    frameBuffers = std::move(other.frameBuffers);
    sounds = std::move(other.sounds);
    customFrames = std::move(other.customFrames);
    boxLow = other.boxLow;
    boxHigh = other.boxHigh;
    settingA = other.settingA;
    settingB = other.settingB;
    settingC = other.settingC;
    settingD = other.settingD;
    boxA = other.boxA;
    boxB = other.boxB;
    animations = std::move(other.animations);
    // The moved animations still point at other, so each owner is set back to this object.
    for (PlayerAnimation& a : animations)
        a.owner = this;
}

bool CustomPlayer::LoadPlayer(const std::string& path, bool checkOnly)
{
    // Read straight into the stream the body is read from: a file at its limit is held once.
    constexpr uint64_t kLimit = tolva::fs::sizeLimit(tolva::fs::FileKind::Character).maxBytes;
    SharedBitStream stream;
    tolva::fs::File f = tolva::fs::openRegular(path, "rb");
    struct stat st;
    // fstat on the open handle gives the size of the file that will then be read.
    const bool opened = f && ::fstat(fileno(f.get()), &st) == 0;
    // A file over the limit prints its size message and then the open failure message as well, and
    // the call returns false.
    if (opened && static_cast<uint64_t>(st.st_size) > kLimit) {
        tolva::console::printf("ERROR: %s\r\n",
                               tolva::fs::tooLargeMessage(path, tolva::fs::FileKind::Character,
                                                          static_cast<uint64_t>(st.st_size)).c_str());
    } else if (opened && stream.LoadFromStream(f.get(), false) && !stream.overrun()) {
        return loadStream(stream, path, checkOnly);
    }
    tolva::console::printf("ERROR: CustomPlayer::LoadPlayer() - Failed to open player file \"%s\"\r\n", path.c_str());
    return false;
}

bool CustomPlayer::LoadPlayerFromBytes(std::span<const uint8_t> bytes, const std::string& path, bool checkOnly)
{
    SharedBitStream stream;
    stream.LoadFromMemory(bytes.data(), bytes.size());
    return loadStream(stream, path, checkOnly);
}

bool CustomPlayer::loadStream(SharedBitStream& stream, const std::string& path, bool checkOnly)
{
    const std::span<const uint8_t> bytes = stream.GetBytes();
    // The seventh byte holds the version, so a buffer of fewer than 7 bytes fails just as a wrong
    // magic does.
    if (bytes.size() < 7 || std::memcmp(bytes.data(), "QVCHAR", 6) != 0) {
        tolva::console::write("ERROR: CustomPlayer::LoadPlayer() - Invalid magic!\r\n");
        return false;
    }
    const int version = bytes[6];
    // A different version is only reported; the body is still read, with the stored version
    // deciding which fields exist.
    if (version != kCharacterFileVersion)
        tolva::console::printf("ERROR: CustomPlayer::LoadPlayer() - Character version mismatch (expected: %d, got: %d) "
                               "-- Attempting to read anyways\r\n",
                               kCharacterFileVersion, version);
    // checkOnly stops after the header, so nothing is read or changed.
    if (checkOnly)
        return true;

    // Read into a fresh model, so that a file that ends early changes nothing.
    CustomPlayer loaded(false);
    // Reset also applies the offsetA defaults, which the constructor does not.
    loaded.Reset();
    std::string slashed = tolva::fs::toSlashes(path);
    size_t slash = slashed.rfind('/');
    // For example, "chars/hero.qvchar" gives the folder "chars", and a bare file name gives an
    // empty folder.
    loaded.folder = slash == std::string::npos ? std::string() : slashed.substr(0, slash);

    // 56 bits: past the six magic bytes and the version byte.
    stream.SetCursor(56);
    if (!BodyReader(stream, version, loaded).read()) {
        tolva::console::printf("ERROR: CustomPlayer::LoadPlayer() - The player file \"%s\" ends before its data\r\n",
                               path.c_str());
        return false;
    }

    // A face newer than the file copies its fallback's rectangle. Faces are handled in index
    // order, so a fallback with a lower index has already been handled itself.
    for (int i = 0; i < kFaceCount; ++i)
        if (g_FaceInfo[i].firstVersion > version && g_FaceInfo[i].fallback >= 0)
            loaded.faceRects[i] = loaded.faceRects[g_FaceInfo[i].fallback];

    // Box B is bounded by the largest of the frames that set its bounds.
    int64_t widest = 0, tallest = 0;
    // The differences are taken in 64 bits because right − left of two 32-bit values can overflow
    // int32; narrow clamps the result back.
    for (int i = 0; i < kBuiltInFrameCount; ++i)
        if (gAnimFrameInfo[i].flags & kFrameSetsBoxBounds) {
            const PlayerRect& r = loaded.frameRects[i];
            widest = std::max<int64_t>(widest, int64_t(r.right) - r.left);
            tallest = std::max<int64_t>(tallest, int64_t(r.bottom) - r.top);
        }
    auto narrow = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    loaded.boxLow = {8, 8, 8, 8};
    // If the widest such frame is 30 wide and the tallest is 40 tall, box B is bounded to 8..15,
    // 8..40, 8..15 and 8..8; the fourth entry always ends at 8.
    loaded.boxHigh = {narrow(widest / 2), narrow(tallest), narrow(widest / 2), 8};
    for (int i = 0; i < 4; ++i) {
        if (loaded.boxB[i] < loaded.boxLow[i])
            loaded.boxB[i] = loaded.boxLow[i];
        else if (loaded.boxB[i] > loaded.boxHigh[i])
            loaded.boxB[i] = loaded.boxHigh[i];
    }

    // Reached only after the whole body has been read, so a failing load never touches this
    // object.
    takeContentFrom(loaded);
    return true;
}

const PlayerRect* CustomPlayer::GetFrameRect(int frame, PlayerRect* copy) const
{
    const PlayerRect* r = nullptr;
    // Built-in numbers index frameRects, and numbers from 42 on index customFrames; for example,
    // 44 is customFrames[2].
    if (frame >= 0 && frame < kBuiltInFrameCount)
        r = &frameRects[frame];
    else if (frame >= kBuiltInFrameCount && frame < kBuiltInFrameCount + customFrameCount())
        r = &customFrames[frame - kBuiltInFrameCount].rect;
    // For a custom frame, the pointer is valid only while customFrames is unchanged; copy gives a
    // value that outlasts that.
    if (r && copy)
        *copy = *r;
    return r;
}

const PlayerRect* CustomPlayer::GetFaceRect(int index, PlayerRect* copy) const
{
    if (index < 0 || index >= kFaceCount)
        return nullptr;
    if (copy)
        *copy = faceRects[index];
    return &faceRects[index];
}

namespace {
// Shared by the three offset getters: builtIn is the array for frames 0..41, and custom selects
// the PlayerFrame member for custom frames.
template <typename Member>
const PlayerPoint* frameOffset(const CustomPlayer& p, int frame, PlayerPoint* copy,
                               const std::array<PlayerPoint, kBuiltInFrameCount>& builtIn, Member custom)
{
    const PlayerPoint* r = nullptr;
    if (frame >= 0 && frame < kBuiltInFrameCount)
        r = &builtIn[frame];
    else if (frame >= kBuiltInFrameCount && frame < kBuiltInFrameCount + p.customFrameCount())
        r = &(p.customFrames[frame - kBuiltInFrameCount].*custom);
    if (r && copy)
        *copy = *r;
    return r;
}
} // namespace

const PlayerPoint* CustomPlayer::GetFrameOffsetA(int frame, PlayerPoint* copy) const
{
    return frameOffset(*this, frame, copy, frameOffsetA, &PlayerFrame::offsetA);
}

const PlayerPoint* CustomPlayer::GetFrameOffsetB(int frame, PlayerPoint* copy) const
{
    return frameOffset(*this, frame, copy, frameOffsetB, &PlayerFrame::offsetB);
}

const PlayerPoint* CustomPlayer::GetFrameOffsetC(int frame, PlayerPoint* copy) const
{
    return frameOffset(*this, frame, copy, frameOffsetC, &PlayerFrame::offsetC);
}

PlayerAnimation* CustomPlayer::GetAnimation(int kind, bool followAlias)
{
    // For example, -3 gives kind 0 and 200 gives kind 98.
    kind = std::clamp(kind, 0, kAnimationKindCount - 1);
    PlayerAnimation* a = &animations[kind];
    if (!followAlias)
        return a;
    // An alias outside the kinds means none; a circle ends where it started, and one that
    // misses the start ends after as many steps as there are kinds.
    for (int steps = 0; steps < kAnimationKindCount; ++steps) {
        int to = a->aliasOf;
        // kNoAlias is 99, outside 0..98, so an unaliased kind ends the walk here; so does an alias
        // to itself.
        if (to < 0 || to >= kAnimationKindCount || to == a->kind)
            break;
        a = &animations[to];
        if (to == kind)
            break;
    }
    return a;
}

bool CustomPlayer::SetFrameRect(int frame, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Only built-in frames are set here; a custom frame's rectangle is set through the PlayerFrame
    // that AddCustomFrame returns.
    if (frame < 0 || frame >= kBuiltInFrameCount)
        return false;
    frameRects[frame] = {left, top, right, bottom};
    return true;
}

bool CustomPlayer::SetFaceRect(int face, int32_t x, int32_t y)
{
    if (face < 0 || face >= kFaceCount)
        return false;
    // Computed without overflow for coordinates at the ends of the 32-bit range.
    auto plus = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) + kFaceSize); };
    faceRects[face] = {x, y, plus(x), plus(y)};
    return true;
}

bool CustomPlayer::ClearFrameOffsetA(int frame)
{
    if (frame < 0 || frame >= kBuiltInFrameCount)
        return false;
    frameOffsetA[frame] = {};
    return true;
}

PlayerFrame* CustomPlayer::AddCustomFrame(std::string_view frameName, bool always)
{
    // Without always, a frame of the same name is reused; with always, a duplicate name may be
    // added.
    if (!always)
        for (PlayerFrame& f : customFrames)
            if (f.name == frameName)
                return &f;
    // This limit holds with always set too. The returned pointer points into customFrames, and a
    // later add may move it.
    if (customFrameCount() >= kMaxCustomFrames)
        return nullptr;
    PlayerFrame f;
    f.name = frameName;
    f.nameHash = PlayerNameHash(frameName);
    customFrames.push_back(std::move(f));
    return &customFrames.back();
}

bool CustomPlayer::RemoveCustomFrame(std::string_view frameName)
{
    auto at = std::find_if(customFrames.begin(), customFrames.end(),
                           [&](const PlayerFrame& f) { return f.name == frameName; });
    if (at == customFrames.end())
        return false;
    // The frame's number as keyframes store it. For example, removing 43 out of 42..44 sends
    // keyframes on 43 to frame 1 and those on 44 to 43.
    const int removed = kBuiltInFrameCount + static_cast<int>(at - customFrames.begin());
    customFrames.erase(at);
    for (PlayerAnimation& a : animations)
        for (PlayerKeyframe& k : a.keyframes) {
            if (k.frame == removed)
                k.frame = 1;
            else if (k.frame > removed)
                --k.frame;
        }
    return true;
}

PlayerSound* CustomPlayer::FindOrAddSound(std::string_view path, bool add)
{
    // The extension is checked first, so a name already held but given with another extension
    // yields null.
    int kind = soundKind(path);
    if (kind < 0)
        return nullptr;
    std::string_view soundFile = soundName(path);
    // Matching is by name alone, so "hit.qvt" finds a sound that was added as "hit.wav".
    for (PlayerSound& s : sounds)
        if (s.name == soundFile)
            return &s;
    if (!add || soundCount() >= kMaxCustomSounds)
        return nullptr;
    PlayerSound s;
    s.kind = kind;
    s.name = soundFile;
    s.nameHash = PlayerNameHash(soundFile);
    s.handle = -1;
    sounds.push_back(std::move(s));
    return &sounds.back();
}

bool CustomPlayer::RemoveSound(std::string_view path)
{
    // The extension is not checked here, so "hit" and "hit.mp3" both remove "hit".
    std::string_view soundFile = soundName(path);
    auto at = std::find_if(sounds.begin(), sounds.end(), [&](const PlayerSound& s) { return s.name == soundFile; });
    if (at == sounds.end())
        return false;
    sounds.erase(at);
    return true;
}

// ---- the global character list -------------------------------------------------------------

int CustomPlayer::ListPosition() const
{
    // Counts from the head, so position 0 is the most recently linked character; -1 when this
    // character is not in the list.
    int i = 0;
    for (const CustomPlayer* p = g_listHead; p; p = p->next, ++i)
        if (p == this)
            return i;
    return -1;
}

CustomPlayer* CustomPlayer::AtListPosition(int position)
{
    CustomPlayer* p = g_listHead;
    // A negative position runs no steps and gives the head; a position at or past the end gives
    // null.
    for (int i = 0; p && i < position; ++i)
        p = p->next;
    return p;
}

CustomPlayer* CustomPlayer::FindByName(std::string_view characterName)
{
    // Letter case is ignored; with two characters of the same name, the one nearer the head, which
    // was linked later, wins.
    for (CustomPlayer* p = g_listHead; p; p = p->next)
        if (tolva::text::equalsNoCase(p->name, characterName))
            return p;
    return nullptr;
}

CustomPlayer* CustomPlayer::FindByNameHash(uint32_t hash)
{
    // The hash is recomputed from each current name, so a renamed character is found by the hash
    // of its new name.
    for (CustomPlayer* p = g_listHead; p; p = p->next)
        if (PlayerNameHash(p->name) == hash)
            return p;
    return nullptr;
}

CustomPlayer* CustomPlayer::First()
{
    return g_listHead;
}

CustomPlayer* CustomPlayer::Last()
{
    CustomPlayer* p = g_listHead;
    // Walks the whole list on each call.
    while (p && p->next)
        p = p->next;
    return p;
}

} // namespace tolva::model
