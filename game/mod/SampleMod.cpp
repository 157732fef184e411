// A sample mod code library, built against the stand-in game. Loading it constructs its
// interface object, which makes itself the game's current interface; the game hands it to
// the editor, which calls OnInit, where the mod registers what it adds to the game.
//
// One source, several libraries:
//   SAMPLE_MOD_TAG             the tag of its log lines (the folder name)
//   SAMPLE_MOD_FAULTY_ACT      also registers an NPC whose act writes through a null pointer
//   SAMPLE_MOD_INIT_RESULT     what OnInit returns (0 = success)
//   SAMPLE_MOD_INIT_FAULT      OnInit writes through a null pointer
//   SAMPLE_MOD_INIT_ABORT      OnInit gives up with abort(), as a failed assertion does
//   SAMPLE_MOD_NO_INTERFACE    builds no interface object: the game has none to hand out
//   SAMPLE_MOD_TYPE_TEN_FIRST  registers NPC type 10 before any other
#include "game/StandIns.h"
#include "modhost/abi/GameApi.h"

#include <cstdlib>
#include <type_traits>

using namespace tolva::game;

#ifndef SAMPLE_MOD_TAG
#define SAMPLE_MOD_TAG "SampleMod"
#endif
#ifndef SAMPLE_MOD_INIT_RESULT
#define SAMPLE_MOD_INIT_RESULT 0
#endif

namespace {

using namespace tolva::abi;
using namespace tolva::game::standin;

int32_t gInitCount;
int32_t gReleaseCount;
int32_t gShutdownCount;

// A pointer the compiler cannot see through, for the faulting variants.
[[maybe_unused]] int* volatile gNowhere = nullptr;

void actWalker(NpChar* n)
{
    if (n->direct == 0 && (n->flag & kHitLeftWall))
        n->direct = 2;
    else if (n->direct != 0 && (n->flag & kHitRightWall))
        n->direct = 0;
    n->xm = n->direct != 0 ? kWalkSpeed : -kWalkSpeed;
    n->x += n->xm;
    fall(n);
    if (++n->ani_wait > 4) {
        n->ani_wait = 0;
        n->ani_no = (n->ani_no + 1) % 4;
    }
    setRect(n, n->ani_no * 16, n->direct != 0 ? 48 : 32);
}

void actFaller(NpChar* n)
{
    fall(n);
    setRect(n, 64, (n->flag & kHitFloor) ? 48 : 32);
}

void releaseShortLived(NpChar* n)
{
    ++gReleaseCount;
    Rul_LogInfo(SAMPLE_MOD_TAG, "NPC of type %d released", n->type);
}

// Lives for three ticks.
void actShortLived(NpChar* n)
{
    n->releaseCallback = releaseShortLived;
    setRect(n, 80 + n->count1 * 16, 32);
    if (++n->count1 >= 3)
        n->status &= uint8_t(~kNpcAlive);
}

// Steps towards the focus (the player), one step per axis and tick.
void actFollower(NpChar* n)
{
    setRect(n, 128, 32);
    if (!n->focus)
        return;
    auto step = [](int32_t from, int32_t to) {
        int32_t d = to - from;
        return d > kFollowStep ? kFollowStep : (d < -kFollowStep ? -kFollowStep : d);
    };
    n->xm = step(n->x, n->focus->x);
    n->ym = step(n->y, n->focus->y);
    n->x += n->xm;
    n->y += n->ym;
    n->direct = n->xm > 0 ? 2 : (n->xm < 0 ? 0 : n->direct);
}

[[maybe_unused]] void actFaulty(NpChar* n) { *gNowhere = n->type; }

void bulletAct(void*) {}
void weaponShoot(void*, int) {}
void caretAct(void*) {}
void playerAct(void*) {}
void playerAnim(void*) {}
void playerDraw(void*, int, int) {}

class SampleMod final : public BaseModInterface {
public:
    int OnInit() override
    {
        ++gInitCount;
#ifdef SAMPLE_MOD_INIT_FAULT
        *gNowhere = 3;
#endif
#ifdef SAMPLE_MOD_INIT_ABORT
        std::abort();
#endif
#ifdef SAMPLE_MOD_TYPE_TEN_FIRST
        Rul_RegisterNpc(kModLateType, actWalker);
#endif
        Rul_RegisterNpc(kModWalker, actWalker);
        Rul_RegisterNpc(kModFaller, actFaller);
        Rul_RegisterNpc(kModShortLived, actShortLived);
        Rul_RegisterNpc(kModFollower, actFollower);
#ifdef SAMPLE_MOD_FAULTY_ACT
        Rul_RegisterNpc(kModFaulty, actFaulty);
#endif
        // A weapon the mod's configuration may lack: a miss is reported by the game and is
        // no reason to fail.
        Rul_RegisterWeaponByName(kSampleWeaponName, weaponShoot);
        Rul_RegisterWeapon(1, weaponShoot);
        Rul_RegisterBullet(1, bulletAct);
        int32_t caret = Rul_RegisterCaret(caretAct);
        Rul_RegisterTextScriptCommand(kSampleCommandName, "Short", "Desc", "aN-#", 7);
        Rul_RegisterPlayerState("SampleState", 0x100000002ull, 0x3, playerAct, playerAnim,
                                playerDraw, 0, -1, PSAOT_CUSTOM);
        Rul_RegisterNetScoreType("Rescues", "R", "Creatures rescued", 1, 2, 3);
        Rul_LogInfo(SAMPLE_MOD_TAG, "OnInit: caret %d registered", caret);
        Rul_LogWarn(SAMPLE_MOD_TAG, "sample warning %d", 1);
        Rul_LogError(SAMPLE_MOD_TAG, "sample error %d", 2);
        Rul_Log("[" SAMPLE_MOD_TAG "] ready\n");
        return SAMPLE_MOD_INIT_RESULT;
    }

    void OnShutdown() override
    {
        ++gShutdownCount;
        Rul_LogInfo(SAMPLE_MOD_TAG, "OnShutdown");
    }

    bool IsMultiplayer() override { return true; }
};

#ifndef SAMPLE_MOD_NO_INTERFACE
// The one interface object, built when the library is loaded and destroyed when it is
// released. Never copy it: the base destructor clears the game's current interface
// whichever object it destroys, so a destroyed copy would leave the live mod unreachable.
SampleMod gSampleMod;
#endif

} // namespace

extern "C" {
// For the tests: how often OnInit, the release callback and OnShutdown ran since loading.
TOLVA_GAME_API int32_t SampleMod_InitCount() { return gInitCount; }
TOLVA_GAME_API int32_t SampleMod_ReleaseCount() { return gReleaseCount; }
TOLVA_GAME_API int32_t SampleMod_ShutdownCount() { return gShutdownCount; }
}

static_assert(std::is_same_v<decltype(SampleMod_InitCount), SampleMod_Count_fn>);
