// The stand-in game's exports: the interoperability layer the editor's mod code host calls
// (TE_*), and the engine services a mod calls, with small native bodies of their own.
//
// The host writes a jump over the entry of every engine service it replaces, so each one is
// built apart (noipa: never inlined, cloned or folded into its callers) and the folder's
// build gives every function a patchable entry long enough for that jump. Calls from inside
// the game (TE_RegisterDefaults registering its NPCs, an act asking for the time) then
// reach the host's replacement as well.
//
// Variants, one per failure the host must survive, are built from this file with:
//   GAME_NO_TE_FREE            TE_Free is not exported
//   GAME_NO_REGISTER_CARET     Rul_RegisterCaret is not exported
//   GAME_TE_INIT_FALSE         TE_Init reports failure
//   GAME_TE_INIT_FAULT         TE_Init writes through a null pointer
//   GAME_TE_FREE_FAULT         TE_Free writes through a null pointer after releasing its state
//   GAME_TE_FREE_TOUCHES_MOD   TE_Free calls the mod's OnShutdown through the interface it
//                              handed out, so it faults when the mod was released first
#include "game/GameNpcs.h"
#include "game/StandIns.h"
#include "modhost/abi/GameApi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

using namespace tolva::game;

#define GAME_HOOKABLE __attribute__((noipa))

namespace {

constexpr int kNativeTableSize = 64;
constexpr int kPoolSize = 64;

// Only zero-initialised state: the program form runs no constructors.
struct GameState {
    TeCallocFunc callocFn;
    TeMallocFunc mallocFn;
    TeReallocFunc reallocFn;
    TeFreeFunc freeFn;
    NpChar* pool;                 // NPCs the game's own SetNpChar spawns, from the host's heap
    int32_t magnification;
    BaseModInterface* handedOut;  // the interface TE_GetCurrentModInterface last gave out
};
GameState g;

NpcActFunc gNativeActs[kNativeTableSize];
int32_t gNativeCounts[standin::kNativeRecordKinds];

// A pointer the compiler cannot see through, for the faulting variants.
[[maybe_unused]] int* volatile gNowhere = nullptr;

const char* directionName(int32_t direction)
{
    switch (direction) {
    case 0: return "left";
    case 1: return "up";
    case 2: return "right";
    default: return "down";
    }
}

void vlogLine(const char* level, const char* tag, const char* format, va_list args, bool newline)
{
    std::printf("Merrowin | %s | %s: ", level, tag ? tag : "");
    std::vprintf(format ? format : "", args);
    if (newline)
        std::fputc('\n', stdout);
}

void spawn(bool backwards, int32_t type, int32_t x, int32_t y, int32_t xm, int32_t ym,
           int32_t direction, int32_t index, NpChar** out)
{
    if (out)
        *out = nullptr;
    if (!g.pool)
        return;
    int start = index < 0 ? 0 : (index >= kPoolSize ? kPoolSize - 1 : index);
    for (int step = 0; step < kPoolSize; ++step) {
        int i = backwards ? (start - step + kPoolSize) % kPoolSize : (start + step) % kPoolSize;
        NpChar& n = g.pool[i];
        if (n.status & tolva::abi::kNpcAlive)
            continue;
        std::memset(&n, 0, sizeof n);
        n.status = tolva::abi::kNpcAlive;
        n.type = type;
        n.x = x;
        n.y = y;
        n.xm = xm;
        n.ym = ym;
        n.direct = direction;
        n.pNpc = g.pool;
        ++gNativeCounts[standin::kNativeSpawn];
        if (out)
            *out = &n;
        return;
    }
}

// Releases the pool when the game is unloaded without TE_Free (a variant without it, or a
// host that gave up half-way), so that nothing of the host's heap stays behind.
[[gnu::destructor]] void releaseLeftovers()
{
    if (g.pool && g.freeFn)
        g.freeFn(g.pool);
    g = GameState{};
}

} // namespace

extern "C" {

// ---- Interoperability layer -------------------------------------------------------------

TOLVA_GAME_API bool TE_Init(TeCallocFunc callocFn, TeMallocFunc mallocFn, TeReallocFunc reallocFn,
                            TeFreeFunc freeFn)
{
#ifdef GAME_TE_INIT_FAULT
    *gNowhere = 1;
#endif
#ifdef GAME_TE_INIT_FALSE
    return false;
#else
    if (!callocFn || !mallocFn || !reallocFn || !freeFn)
        return false;
    if (g.pool)  // a second start keeps the first one's state
        return true;
    g.callocFn = callocFn;
    g.mallocFn = mallocFn;
    g.reallocFn = reallocFn;
    g.freeFn = freeFn;
    g.pool = static_cast<NpChar*>(callocFn(kPoolSize, sizeof(NpChar)));
    g.magnification = 1;
    return g.pool != nullptr;
#endif
}

TOLVA_GAME_API BaseModInterface* TE_GetCurrentModInterface()
{
    g.handedOut = BaseModInterface::gsModInterface;
    return g.handedOut;
}

TOLVA_GAME_API void TE_RegisterDefaults()
{
    // Through the registration export itself, so a redirected one sees these too.
    Rul_RegisterNpc(standin::kGameWalker, gameActWalker);
    Rul_RegisterNpc(standin::kGameFaller, gameActFaller);
    Rul_RegisterNpc(standin::kGameSpawner, gameActSpawner);
}

TOLVA_GAME_API bool TE_SetMagnification(int32_t magnification)
{
    if (magnification < 1)
        return false;
    g.magnification = magnification;
    return true;
}

#ifndef GAME_NO_TE_FREE
TOLVA_GAME_API void TE_Free()
{
    Rul_LogInfo("Merrowin", "TE_Free()");
#ifdef GAME_TE_FREE_TOUCHES_MOD
    if (g.handedOut)
        g.handedOut->OnShutdown();
#endif
    if (g.pool && g.freeFn)
        g.freeFn(g.pool);
    g = GameState{};
    std::memset(gNativeActs, 0, sizeof gNativeActs);
    std::memset(gNativeCounts, 0, sizeof gNativeCounts);
#ifdef GAME_TE_FREE_FAULT
    // The state above is released before the fault, not merely in the program's order.
    __asm__ __volatile__("" ::: "memory");
    *gNowhere = 2;
#endif
}
#endif

// ---- Engine services a mod calls; the host replaces each of them ------------------------

GAME_HOOKABLE TOLVA_GAME_API uint32_t GetTicks() { return standin::kNativeTicks; }

GAME_HOOKABLE TOLVA_GAME_API void Rul_Explode(int32_t line, const char* expression, const char* file,
                                              const char* function, bool fatal)
{
    std::printf("Merrowin | EXPLODE | %s:%d %s: %s%s\n", file ? file : "", line,
                function ? function : "", expression ? expression : "", fatal ? " (fatal)" : "");
}

GAME_HOOKABLE TOLVA_GAME_API int Rul_LogInfoNoNL(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = std::printf("Merrowin | info | %s: ", tag ? tag : "");
    written += std::vprintf(format ? format : "", args);
    va_end(args);
    return written;
}

GAME_HOOKABLE TOLVA_GAME_API void __Rul__LogWarn(const char* file, int32_t line, const char* tag,
                                                 const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogLine("warning", tag, format, args, true);
    va_end(args);
}

GAME_HOOKABLE TOLVA_GAME_API void __Rul__LogError(const char* file, int32_t line, const char* tag,
                                                  const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogLine("error", tag, format, args, true);
    va_end(args);
}

GAME_HOOKABLE TOLVA_GAME_API void Rul_LogInfo(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogLine("info", tag, format, args, true);
    va_end(args);
}

GAME_HOOKABLE TOLVA_GAME_API void Rul_Log_EnableStackLines(bool enable)
{
    std::printf("Merrowin | stack lines %s\n", enable ? "on" : "off");
}

GAME_HOOKABLE TOLVA_GAME_API void Rul_LogColor(uint32_t color)
{
    std::printf("Merrowin | colour 0x%06X\n", color);
}

GAME_HOOKABLE TOLVA_GAME_API void Rul_Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format ? format : "", args);
    va_end(args);
}

GAME_HOOKABLE TOLVA_GAME_API bool ProcessConsoleTextInput(const char* text)
{
    std::printf("Merrowin | console input \"%s\"\n", text ? text : "");
    return false;
}

GAME_HOOKABLE TOLVA_GAME_API void UpdateConsoleTextInputCursor()
{
    std::printf("Merrowin | console cursor\n");
}

GAME_HOOKABLE TOLVA_GAME_API void SetConsoleTextColor(uint32_t color)
{
    std::printf("Merrowin | console colour 0x%06X\n", color);
}

GAME_HOOKABLE TOLVA_GAME_API void Rul_Video_GetResolution(int32_t* width, int32_t* height)
{
    if (width)
        *width = 320;
    if (height)
        *height = 240;
}

GAME_HOOKABLE TOLVA_GAME_API void Rul_Video_SetResolution(int32_t width, int32_t height)
{
    std::printf("Merrowin | resolution %d x %d\n", width, height);
}

GAME_HOOKABLE TOLVA_GAME_API bool IsNpcOnScreen(NpChar* npc)
{
    return false;  // the game has no screen of its own here
}

GAME_HOOKABLE TOLVA_GAME_API void SetBullet(int32_t type, int32_t x, int32_t y, int32_t direction,
                                            int32_t owner, int32_t param1, int32_t param2)
{
    std::printf("Merrowin | bullet %d at (%d, %d) facing %s\n", type, x, y, directionName(direction));
}

GAME_HOOKABLE TOLVA_GAME_API void SetCaret(int32_t x, int32_t y, int32_t type, int32_t direction)
{
    std::printf("Merrowin | caret %d at (%d, %d) facing %s\n", type, x, y, directionName(direction));
}

GAME_HOOKABLE TOLVA_GAME_API void SetNpChar_Backwards(int32_t type, int32_t x, int32_t y, int32_t xm,
                                                      int32_t ym, int32_t direction, uint32_t value,
                                                      int32_t index, NpChar** out, bool transmit)
{
    spawn(true, type, x, y, xm, ym, direction, index, out);
}

GAME_HOOKABLE TOLVA_GAME_API void SetNpChar(int32_t type, int32_t x, int32_t y, int32_t xm, int32_t ym,
                                            int32_t direction, uint32_t value, int32_t index,
                                            NpChar** out, bool transmit)
{
    spawn(false, type, x, y, xm, ym, direction, index, out);
}

GAME_HOOKABLE TOLVA_GAME_API bool Rul_RegisterWeaponByName(const char* name, WeaponShootFunc callback)
{
    if (!name || !callback)
        return false;
    ++gNativeCounts[standin::kNativeWeapon];
    return true;
}

GAME_HOOKABLE TOLVA_GAME_API int Rul_RegisterNetScoreType(const char* name, const char* shortName,
                                                          const char* description, uint32_t value1,
                                                          uint32_t value2, uint32_t value3)
{
    ++gNativeCounts[standin::kNativeScoreType];
    return 1;
}

GAME_HOOKABLE TOLVA_GAME_API bool Rul_RegisterWeapon(int32_t number, WeaponShootFunc callback)
{
    if (number < 0 || number >= kNativeTableSize)
        return false;
    ++gNativeCounts[standin::kNativeWeapon];
    return true;
}

GAME_HOOKABLE TOLVA_GAME_API bool Rul_RegisterBullet(int32_t number, BulletActFunc callback)
{
    if (number < 0 || number >= kNativeTableSize)
        return false;
    ++gNativeCounts[standin::kNativeBullet];
    return true;
}

GAME_HOOKABLE TOLVA_GAME_API bool Rul_RegisterNpc(int32_t type, NpcActFunc act)
{
    if (type < 0 || type >= kNativeTableSize)
        return false;
    gNativeActs[type] = act;
    ++gNativeCounts[standin::kNativeNpc];
    return true;
}

#ifndef GAME_NO_REGISTER_CARET
GAME_HOOKABLE TOLVA_GAME_API int32_t Rul_RegisterCaret(CaretActFunc callback)
{
    return gNativeCounts[standin::kNativeCaret]++;
}
#endif

GAME_HOOKABLE TOLVA_GAME_API int Rul_RegisterPlayerState(const char* stateName, uint64_t flags,
                                                         uint32_t transmitFlags, PlayerStateActFunc act,
                                                         PlayerStateAnimFunc anim,
                                                         PlayerStateDrawFunc draw,
                                                         int32_t playerStateIndex,
                                                         int32_t indexOverride, int32_t outputType)
{
    ++gNativeCounts[standin::kNativePlayerState];
    return 1;
}

GAME_HOOKABLE TOLVA_GAME_API int Rul_RegisterTextScriptCommand(const char* name, const char* shortName,
                                                               const char* description,
                                                               const char* pattern, int32_t value)
{
    ++gNativeCounts[standin::kNativeCommand];
    return 1;
}

GAME_HOOKABLE TOLVA_GAME_API int Rul_LoadCustomSound(const char* fileName)
{
    std::printf("Merrowin | sound file \"%s\"\n", fileName ? fileName : "");
    return 100;
}

GAME_HOOKABLE TOLVA_GAME_API int Rul_LoadSynthra(const char* fileName)
{
    std::printf("Merrowin | synthesis file \"%s\"\n", fileName ? fileName : "");
    return 100;
}

GAME_HOOKABLE TOLVA_GAME_API void PlaySoundObject2D(int32_t x, int32_t y, int32_t listenerX,
                                                    int32_t listenerY, int32_t soundNo, int32_t mode)
{
    PlaySoundObject(soundNo, mode);
}

GAME_HOOKABLE TOLVA_GAME_API void PlaySoundObject(int32_t soundNo, int32_t mode)
{
    std::printf("Merrowin | sound %d mode %d\n", soundNo, mode);
}

// ---- For the tests: what the native bodies above recorded -------------------------------

TOLVA_GAME_API int32_t Game_NativeCount(int32_t kind)
{
    return kind >= 0 && kind < standin::kNativeRecordKinds ? gNativeCounts[kind] : -1;
}

TOLVA_GAME_API NpcActFunc Game_NativeNpcAct(int32_t type)
{
    return type >= 0 && type < kNativeTableSize ? gNativeActs[type] : nullptr;
}

} // extern "C"

static_assert(std::is_same_v<decltype(Game_NativeCount), Game_NativeCount_fn>);
static_assert(std::is_same_v<decltype(Game_NativeNpcAct), Game_NativeNpcAct_fn>);

// ---- Font manager and picture cache -----------------------------------------------------

GAME_HOOKABLE int FontManager::LoadFont(const char* name, int32_t size)
{
    if (!name || !*name || size <= 0)
        return 0;
    return ++loadedCount;
}

int32_t CacheSurface::sCount = 0;

GAME_HOOKABLE CacheSurface::CacheSurface() : used(0) {}

GAME_HOOKABLE CacheSurface::~CacheSurface() { used = 0; }

GAME_HOOKABLE int CacheSurface::GetNextFreeSurfaceID(int32_t value, uint8_t a, uint8_t b)
{
    ++used;
    return 48 + sCount++;
}

GAME_HOOKABLE void CacheSurface::Reset()
{
    used = 0;
    sCount = 0;
}

GAME_HOOKABLE int CacheSurface::Count() { return sCount; }

GAME_HOOKABLE int CountCachedSurfaces(CacheSurface& cache) { return cache.Count(); }

// ---- The mod interface's defaults -------------------------------------------------------

BaseModInterface* BaseModInterface::gsModInterface = nullptr;

BaseModInterface::BaseModInterface() { gsModInterface = this; }
BaseModInterface::BaseModInterface(const BaseModInterface&) {}
BaseModInterface::~BaseModInterface() { gsModInterface = nullptr; }
BaseModInterface& BaseModInterface::operator=(const BaseModInterface&) { return *this; }

int BaseModInterface::OnInit() { return 0; }
void BaseModInterface::OnShutdown() {}
int BaseModInterface::OnEnterTitleScreen(bool&, unsigned char&) { return 0; }
bool BaseModInterface::IsMultiplayer() { return false; }
bool BaseModInterface::IsSingleplayer() { return true; }
bool BaseModInterface::HasIntroSequence() { return true; }
int BaseModInterface::GetIntroSequenceLength() { return 500; }
bool BaseModInterface::IsRevivingPlayersAllowed() { return true; }
bool BaseModInterface::DisableEveryoneDiedEvent() { return false; }
