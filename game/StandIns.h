#pragma once
// What the stand-in game and its sample mod libraries register, and the few queries the
// tests use to look inside them. Shared by game/ and the tests; the editor never uses it.
#include "modhost/abi/ModAbi.h"

#include <cstdint>

namespace tolva::game {

namespace standin {

// NPC types the game registers in TE_RegisterDefaults.
inline constexpr int kGameWalker = 1;   // walks, falls, turns at walls
inline constexpr int kGameFaller = 2;   // falls until it lands
inline constexpr int kGameSpawner = 3;  // drops a faller every kSpawnInterval ticks
inline constexpr int kSpawnInterval = 50;

// NPC types the sample mod registers in OnInit.
inline constexpr int kModWalker = 4;
inline constexpr int kModFaller = 5;
inline constexpr int kModShortLived = 6;  // dies on its third tick; has a release callback
inline constexpr int kModFollower = 7;    // steps towards the focus record
inline constexpr int kModFaulty = 9;      // writes through a null pointer (the sample mod only)
inline constexpr int kModLateType = 10;   // registered first by the "type ten first" variant

inline constexpr int kWalkSpeed = 0x200;    // one pixel a tick
inline constexpr int kGravity = 0x40;
inline constexpr int kMaxFallSpeed = 0x5FF;
inline constexpr int kFollowStep = 0x100;

inline constexpr char kSampleWeaponName[] = "Spark Rifle";
inline constexpr char kSampleCommandName[] = "XYZW";
inline constexpr uint32_t kNativeTicks = 0xDEADBEEF;  // what the game's own GetTicks returns

// What the game's own (unredirected) registration bodies recorded.
enum NativeRecord : int32_t {
    kNativeNpc,
    kNativeBullet,
    kNativeWeapon,
    kNativeCaret,
    kNativeCommand,
    kNativePlayerState,
    kNativeScoreType,
    kNativeSpawn,
    kNativeRecordKinds
};

// The movement both the game's and the sample mod's NPCs share: gravity until the floor,
// and a 16 x 16 sprite cell.
inline void fall(NpChar* n)
{
    if (n->flag & tolva::abi::kHitFloor) {
        n->ym = 0;
        return;
    }
    n->ym += kGravity;
    if (n->ym > kMaxFallSpeed)
        n->ym = kMaxFallSpeed;
    n->y += n->ym;
}

inline void setRect(NpChar* n, int left, int top)
{
    n->rect_left = left;
    n->rect_top = top;
    n->rect_right = left + 16;
    n->rect_bottom = top + 16;
}

} // namespace standin

// Exported by the game for the tests: counts of the records above, and the act its own
// Rul_RegisterNpc body keeps for a type (null for none).
using Game_NativeCount_fn = int32_t(int32_t kind);
using Game_NativeNpcAct_fn = NpcActFunc(int32_t type);

// Exported by every sample mod library: how often OnInit, the release callback and
// OnShutdown ran since the library was loaded.
using SampleMod_Count_fn = int32_t();

} // namespace tolva::game
