// libFuzzer target: any bytes through the character file reader. A character that loads
// keeps to the file format's bounds (at most 511 custom frames and 63 sounds, names hashed,
// keyframes in key order and counted, boxes within their bounds); the header check agrees
// with the full read; and the load leaves nothing of the character loaded before it, so
// loading over the previous input gives the same model as loading into a new one.
#include "model/CustomPlayer.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tolva::model;

// A character with its custom frames and animations runs past 4096 bytes.
TOLVA_FUZZ_MAX_LEN(64u << 10)

namespace {
void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool sameFrames(const std::vector<PlayerFrame>& a, const std::vector<PlayerFrame>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PlayerFrame& x, const PlayerFrame& y) {
        return x.name == y.name && x.nameHash == y.nameHash && x.rect == y.rect && x.offsetA == y.offsetA &&
               x.offsetB == y.offsetB && x.offsetC == y.offsetC && x.flags == y.flags;
    });
}

bool sameSounds(const std::vector<PlayerSound>& a, const std::vector<PlayerSound>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PlayerSound& x, const PlayerSound& y) {
        return x.kind == y.kind && x.name == y.name && x.nameHash == y.nameHash && x.handle == y.handle;
    });
}

bool sameModel(CustomPlayer& a, CustomPlayer& b)
{
    if (a.folder != b.folder || a.name != b.name || a.info != b.info || a.soundSlots != b.soundSlots ||
        a.frameRects != b.frameRects || a.faceRects != b.faceRects || a.frameOffsetA != b.frameOffsetA ||
        a.frameOffsetB != b.frameOffsetB || a.frameOffsetC != b.frameOffsetC || !sameSounds(a.sounds, b.sounds) ||
        !sameFrames(a.customFrames, b.customFrames) || a.boxLow != b.boxLow || a.boxHigh != b.boxHigh ||
        a.settingA != b.settingA || a.settingB != b.settingB || a.settingC != b.settingC ||
        a.settingD != b.settingD || a.boxA != b.boxA || a.boxB != b.boxB)
        return false;
    for (int k = 0; k < tolva::model::kAnimationKindCount; ++k) {
        const PlayerAnimation &x = a.animations[size_t(k)], &y = b.animations[size_t(k)];
        if (x.kind != y.kind || x.aliasOf != y.aliasOf || x.flags != y.flags || x.totalLength != y.totalLength ||
            x.lastKey != y.lastKey || x.Keyframes() != y.Keyframes())
            return false;
    }
    return true;
}

void checkBounds(const CustomPlayer& p)
{
    using namespace tolva::model;
    if (p.customFrameCount() > kMaxCustomFrames)
        fail("more than 511 custom frames");
    if (p.soundCount() > kMaxCustomSounds)
        fail("more than 63 custom sounds");
    for (const PlayerFrame& f : p.customFrames)
        if (f.nameHash != PlayerNameHash(f.name))
            fail("a custom frame's hash is not that of its name");
    for (const PlayerSound& s : p.sounds)
        if (s.nameHash != PlayerNameHash(s.name) || (s.kind != 0 && s.kind != 1) || s.handle != -1)
            fail("a custom sound with a wrong hash, kind or handle");
    for (size_t i : {size_t(0), size_t(2)})
        if (p.boxA[i] < 5 || p.boxA[i] > 24)
            fail("boxA's first or third value out of 5..24");
    for (size_t i : {size_t(1), size_t(3)})
        if (p.boxA[i] < 8 || p.boxA[i] > 24)
            fail("boxA's second or fourth value out of 8..24");
    for (size_t i = 0; i < 4; ++i) {
        if (p.boxLow[i] != 8)
            fail("boxLow is not 8");
        const int32_t lo = std::min(p.boxLow[i], p.boxHigh[i]), hi = std::max(p.boxLow[i], p.boxHigh[i]);
        if (p.boxB[i] < lo || p.boxB[i] > hi)
            fail("boxB outside its bounds");
    }
    for (int k = 0; k < kAnimationKindCount; ++k) {
        const PlayerAnimation& a = p.animations[size_t(k)];
        if (a.kind != k)
            fail("an animation with another kind number than its place");
        if (a.aliasOf < -1 || a.aliasOf > kNoAlias)
            fail("an animation's alias out of range");
        if (a.deferUpdates || a.updatePending)
            fail("an animation left with updates deferred");
        int64_t total = 0;
        const std::vector<PlayerKeyframe>& keys = a.Keyframes();
        for (size_t i = 0; i < keys.size(); ++i) {
            const PlayerKeyframe& key = keys[i];
            if (i > 0 && keys[i - 1].key >= key.key)
                fail("keyframes out of key order");
            if (key.key > 0xFFFF || key.value > 0xFFFE || key.length < 0 || key.length > 0xFFFF)
                fail("a keyframe field beyond its 16 bits");
            if (key.frame < 0 || key.frame > kBuiltInFrameCount + p.customFrameCount())
                fail("a keyframe's frame beyond the frames");
            total += key.length;
        }
        if (a.totalLength != total || a.lastKey != (keys.empty() ? 0 : keys.back().key))
            fail("an animation's totals are not those of its keyframes");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the readers' ERROR lines would flood the run
    // Both hold the last input that loaded, so that each load goes over another character;
    // the twin shows what a failed load must leave.
    static std::unique_ptr<CustomPlayer> previous = std::make_unique<CustomPlayer>();
    static std::unique_ptr<CustomPlayer> twin = std::make_unique<CustomPlayer>();
    CustomPlayer header;
    const bool headerOk = header.LoadPlayerFromBytes({data, size}, "fuzz/a.qvchar", true);
    CustomPlayer player;
    if (!player.LoadPlayerFromBytes({data, size}, "fuzz/a.qvchar")) {
        if (previous->LoadPlayerFromBytes({data, size}, "fuzz/a.qvchar"))
            fail("a character that failed to load loads the second time");
        if (!sameModel(*previous, *twin))
            fail("a failed load changed the character it was loaded over");
        return 0;
    }
    if (!headerOk)
        fail("a character loads whose header check fails");
    checkBounds(player);
    if (!previous->LoadPlayerFromBytes({data, size}, "fuzz/a.qvchar") ||
        !twin->LoadPlayerFromBytes({data, size}, "fuzz/a.qvchar"))
        fail("a character that loaded once does not load again");
    if (!sameModel(player, *previous))
        fail("a character loaded over another differs from one loaded into a new model");
    return 0;
}
