#pragma once
// The layouts that the game (Merrowin.exe), a mod's code library and the editor's mod code
// host share byte for byte. Each side is built separately, so every size and offset the
// others rely on is pinned here; a change that moves one fails to compile.
//
// The editor includes this header only for the layouts and the function types: it never
// links against the game, it reaches the game's exports by name at run time.
#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define TOLVA_GAME_API __attribute__((visibility("default")))
#else
#define TOLVA_GAME_API
#endif

struct FocusRecord;

// A box around an NPC's position, in 1/512 pixel: the front extent, the top, the back and
// the bottom.
struct NpcBox {
    int32_t front;
    int32_t top;
    int32_t back;
    int32_t bottom;
};

// One NPC slot, 288 bytes. The host fills the named fields when it places an NPC and reads
// them around every tick; the act functions of the game and the mod may change any field.
// The bytes named hosted* and the act state fields belong to the hosted code alone: the
// host zeroes them when it places an NPC and never reads them.
// Positions, speeds and boxes are in 1/512 pixel; a 16-pixel tile is 8192 units.
struct NpChar {
    uint8_t hosted0[8];
    uint64_t dirtyNodeMask;       // copied from the NPC type's record
    uint64_t transmitNodeMask;    // copied from the NPC type's record
    uint8_t status;               // 0x80 alive, 0x40 shown, 0x20 redraw requested
    uint8_t hosted25[3];
    int32_t flag;                 // hit flags, rebuilt by every collision pass
    int32_t x;
    int32_t y;
    int32_t xm;
    int32_t ym;
    int32_t act_no;               // act state of the hosted code
    int32_t act_wait;
    int32_t ani_no;
    int32_t ani_wait;
    int32_t type;                 // index into the mod's NPC records and into the act table
    int32_t code_flag;
    int32_t code_event;
    int32_t surf;
    int32_t hit_voice;
    int32_t destroy_voice;
    int32_t life;
    int32_t exp;
    int32_t size;
    int32_t direct;               // nonzero faces right
    uint32_t bits;                // NPC flag bits of the type
    int32_t rect_left;            // sprite rectangle in its picture, in pixels
    int32_t rect_top;
    int32_t rect_right;
    int32_t rect_bottom;
    int32_t count1;               // counters of the hosted code
    int32_t count2;
    int32_t tgt_x;
    int32_t tgt_y;
    uint8_t hosted140[16];
    NpcBox hit;
    NpcBox view;
    uint8_t shock;                // shake counter
    uint8_t hosted189[7];
    int32_t damage;
    NpChar* pNpc;                 // the first of the host's slots
    void (*releaseCallback)(NpChar*);  // called once after the NPC died
    uint8_t initialised;          // set on the first live tick
    uint8_t hosted217[15];
    int32_t hosted232;            // placed at -1
    uint8_t hosted236[12];
    FocusRecord* focus;           // the target hosted NPCs follow (the player)
    uint8_t hosted256[16];
    int32_t hosted272;            // placed at -1
    uint8_t hosted276[12];
};

// What hosted NPCs follow, standing for the player. The host writes x and y only.
struct FocusRecord {
    uint8_t hosted0[40];
    int32_t x;
    int32_t y;
    uint8_t hosted48[364];
};

// An NPC that must be redrawn, with the position it had before the tick.
struct NpcRedrawEntry {
    uint16_t index;
    int32_t oldX;
    int32_t oldY;
};

// The host's growable tables of registered callbacks, reached by NPC type, bullet or
// weapon number or caret number. The entries are addresses.
struct ModCallbackTable {
    uintptr_t* data;
    int32_t capacity;
    int32_t count;
};

namespace tolva::abi {

inline constexpr int kNpcSlotCount = 640;
inline constexpr int kUnitsPerPixel = 512;
inline constexpr int kUnitsPerTile = 8192;

// NpChar::status
inline constexpr uint8_t kNpcAlive = 0x80;
inline constexpr uint8_t kNpcShown = 0x40;
inline constexpr uint8_t kNpcRedraw = 0x20;

// NpChar::flag, as the collision pass sets it
inline constexpr int32_t kHitLeftWall = 0x01;
inline constexpr int32_t kHitCeiling = 0x02;
inline constexpr int32_t kHitRightWall = 0x04;
inline constexpr int32_t kHitFloor = 0x08;
inline constexpr int32_t kHitWater = 0x100;

} // namespace tolva::abi

static_assert(sizeof(NpcBox) == 16);
static_assert(sizeof(NpChar) == 288);
static_assert(alignof(NpChar) == 8);
static_assert(sizeof(NpChar[640]) == 184320, "the slots are walked as one array from pNpc");
static_assert(offsetof(NpChar, dirtyNodeMask) == 8);
static_assert(offsetof(NpChar, transmitNodeMask) == 16);
static_assert(offsetof(NpChar, status) == 24);
static_assert(offsetof(NpChar, flag) == 28);
static_assert(offsetof(NpChar, x) == 32);
static_assert(offsetof(NpChar, y) == 36);
static_assert(offsetof(NpChar, xm) == 40);
static_assert(offsetof(NpChar, ym) == 44);
static_assert(offsetof(NpChar, type) == 64);
static_assert(offsetof(NpChar, code_flag) == 68);
static_assert(offsetof(NpChar, code_event) == 72);
static_assert(offsetof(NpChar, surf) == 76);
static_assert(offsetof(NpChar, hit_voice) == 80);
static_assert(offsetof(NpChar, destroy_voice) == 84);
static_assert(offsetof(NpChar, life) == 88);
static_assert(offsetof(NpChar, exp) == 92);
static_assert(offsetof(NpChar, size) == 96);
static_assert(offsetof(NpChar, direct) == 100);
static_assert(offsetof(NpChar, bits) == 104);
static_assert(offsetof(NpChar, rect_left) == 108);
static_assert(offsetof(NpChar, rect_top) == 112);
static_assert(offsetof(NpChar, rect_right) == 116);
static_assert(offsetof(NpChar, rect_bottom) == 120);
static_assert(offsetof(NpChar, hit) == 156);
static_assert(offsetof(NpChar, view) == 172);
static_assert(offsetof(NpChar, shock) == 188);
static_assert(offsetof(NpChar, damage) == 196);
static_assert(offsetof(NpChar, pNpc) == 200);
static_assert(offsetof(NpChar, releaseCallback) == 208);
static_assert(offsetof(NpChar, initialised) == 216);
static_assert(offsetof(NpChar, hosted232) == 232);
static_assert(offsetof(NpChar, focus) == 248);
static_assert(offsetof(NpChar, hosted272) == 272);
static_assert(sizeof(NpChar::pNpc) == 8 && sizeof(NpChar::releaseCallback) == 8 &&
              sizeof(NpChar::focus) == 8, "pointers sit in 8-byte slots");

static_assert(sizeof(FocusRecord) == 412);
static_assert(offsetof(FocusRecord, x) == 40);
static_assert(offsetof(FocusRecord, y) == 44);

static_assert(sizeof(NpcRedrawEntry) == 12);
static_assert(offsetof(NpcRedrawEntry, oldX) == 4);
static_assert(offsetof(NpcRedrawEntry, oldY) == 8);

static_assert(sizeof(ModCallbackTable) == 16);
static_assert(offsetof(ModCallbackTable, capacity) == 8);
static_assert(offsetof(ModCallbackTable, count) == 12);

// The interface through which the game talks to a mod's code. A mod derives its own from
// it; the game hands the current one out through TE_GetCurrentModInterface. The class lives
// in the game (exported there); the editor has only this declaration and calls OnInit
// through the virtual table.
//
// The object holds only its virtual table pointer, and with no virtual destructor slot 0 is
// OnInit. The default constructor makes the new object the current one; the copy
// constructor does not; the destructor (not virtual) clears the current one whichever
// object it destroys, so destroying a copy leaves a live mod without an interface.
class TOLVA_GAME_API BaseModInterface {
public:
    BaseModInterface();
    BaseModInterface(const BaseModInterface& other);
    ~BaseModInterface();
    BaseModInterface& operator=(const BaseModInterface& other);

    virtual int OnInit();                                                 // slot 0
    virtual void OnShutdown();                                            // slot 1
    virtual int OnEnterTitleScreen(bool& skipTitle, unsigned char& menu); // slot 2
    virtual bool IsMultiplayer();                                         // slot 3
    virtual bool IsSingleplayer();                                        // slot 4
    virtual bool HasIntroSequence();                                      // slot 5
    virtual int GetIntroSequenceLength();                                 // slot 6
    virtual bool IsRevivingPlayersAllowed();                              // slot 7
    virtual bool DisableEveryoneDiedEvent();                              // slot 8

    static BaseModInterface* gsModInterface;
};

static_assert(sizeof(BaseModInterface) == sizeof(void*), "only the virtual table pointer");

// Callbacks that hosted code registers. Only NPC acts and release callbacks are ever
// called by the host; the others are kept as addresses.
using NpcActFunc = void (*)(NpChar* npc);
using BulletActFunc = void (*)(void* bullet);
using WeaponShootFunc = void (*)(void* player, int level);
using CaretActFunc = void (*)(void* caret);
using PlayerStateActFunc = void (*)(void* player);
using PlayerStateAnimFunc = void (*)(void* player);
using PlayerStateDrawFunc = void (*)(void* player, int x, int y);

// Rul_RegisterPlayerState's output type.
enum PlayerStateOutputType : int32_t {
    PSAOT_PLAYER_FRAME = 0,
    PSAOT_PLAYER_ANIMATION = 1,
    PSAOT_CUSTOM = 2,
};

// The heap functions the host hands to TE_Init.
using TeCallocFunc = void* (*)(size_t count, size_t size);
using TeMallocFunc = void* (*)(size_t size);
using TeReallocFunc = void* (*)(void* block, size_t size);
using TeFreeFunc = void (*)(void* block);

// The game's interoperability exports, which the host looks up and calls:
// X(name, result, parameters), in the order the host looks them up.
#define TOLVA_TE_EXPORTS(X)                                                                  \
    X(TE_Init, bool, (TeCallocFunc callocFn, TeMallocFunc mallocFn, TeReallocFunc reallocFn,  \
                      TeFreeFunc freeFn))                                                     \
    X(TE_GetCurrentModInterface, BaseModInterface*, ())                                       \
    X(TE_RegisterDefaults, void, ())                                                          \
    X(TE_SetMagnification, bool, (int32_t magnification))                                     \
    X(TE_Free, void, ())

// The game exports the host redirects to its own replacements, in redirection order:
// X(name, result, parameters). A replacement must have exactly this type.
#define TOLVA_HOOKED_EXPORTS(X)                                                              \
    X(GetTicks, uint32_t, ())                                                                 \
    X(Rul_Explode, void, (int32_t line, const char* expression, const char* file,             \
                          const char* function, bool fatal))                                  \
    X(Rul_LogInfoNoNL, int, (const char* tag, const char* format, ...))                       \
    X(__Rul__LogWarn, void, (const char* file, int32_t line, const char* tag,                 \
                             const char* format, ...))                                        \
    X(__Rul__LogError, void, (const char* file, int32_t line, const char* tag,                \
                              const char* format, ...))                                       \
    X(Rul_LogInfo, void, (const char* tag, const char* format, ...))                          \
    X(Rul_Log_EnableStackLines, void, (bool enable))                                          \
    X(Rul_LogColor, void, (uint32_t color))                                                   \
    X(Rul_Log, void, (const char* format, ...))                                               \
    X(ProcessConsoleTextInput, bool, (const char* text))                                      \
    X(UpdateConsoleTextInputCursor, void, ())                                                 \
    X(SetConsoleTextColor, void, (uint32_t color))                                            \
    X(Rul_Video_GetResolution, void, (int32_t* width, int32_t* height))                       \
    X(Rul_Video_SetResolution, void, (int32_t width, int32_t height))                         \
    X(IsNpcOnScreen, bool, (NpChar* npc))                                                     \
    X(SetBullet, void, (int32_t type, int32_t x, int32_t y, int32_t direction, int32_t owner,  \
                        int32_t param1, int32_t param2))                                      \
    X(SetCaret, void, (int32_t x, int32_t y, int32_t type, int32_t direction))                \
    X(SetNpChar_Backwards, void, (int32_t type, int32_t x, int32_t y, int32_t xm, int32_t ym,  \
                                  int32_t direction, uint32_t value, int32_t index,            \
                                  NpChar** out, bool transmit))                                \
    X(SetNpChar, void, (int32_t type, int32_t x, int32_t y, int32_t xm, int32_t ym,            \
                        int32_t direction, uint32_t value, int32_t index, NpChar** out,        \
                        bool transmit))                                                       \
    X(Rul_RegisterWeaponByName, bool, (const char* name, WeaponShootFunc callback))           \
    X(Rul_RegisterNetScoreType, int, (const char* name, const char* shortName,                \
                                      const char* description, uint32_t value1,               \
                                      uint32_t value2, uint32_t value3))                      \
    X(Rul_RegisterWeapon, bool, (int32_t number, WeaponShootFunc callback))                   \
    X(Rul_RegisterBullet, bool, (int32_t number, BulletActFunc callback))                     \
    X(Rul_RegisterNpc, bool, (int32_t type, NpcActFunc act))                                  \
    X(Rul_RegisterCaret, int32_t, (CaretActFunc callback))                                    \
    X(Rul_RegisterPlayerState, int, (const char* stateName, uint64_t flags,                   \
                                     uint32_t transmitFlags, PlayerStateActFunc act,          \
                                     PlayerStateAnimFunc anim, PlayerStateDrawFunc draw,      \
                                     int32_t playerStateIndex, int32_t indexOverride,         \
                                     int32_t outputType))                                     \
    X(Rul_RegisterTextScriptCommand, int, (const char* name, const char* shortName,           \
                                           const char* description, const char* pattern,      \
                                           int32_t value))                                    \
    X(Rul_LoadCustomSound, int, (const char* fileName))                                       \
    X(Rul_LoadSynthra, int, (const char* fileName))                                           \
    X(PlaySoundObject2D, void, (int32_t x, int32_t y, int32_t listenerX, int32_t listenerY,    \
                                int32_t soundNo, int32_t mode))                               \
    X(PlaySoundObject, void, (int32_t soundNo, int32_t mode))

namespace tolva::abi {

// Function types: TE_Init_fn, GetTicks_fn, Rul_RegisterNpc_fn, ...
#define TOLVA_ABI_FUNCTION_TYPE(name, result, parameters) using name##_fn = result parameters;
TOLVA_TE_EXPORTS(TOLVA_ABI_FUNCTION_TYPE)
TOLVA_HOOKED_EXPORTS(TOLVA_ABI_FUNCTION_TYPE)
#undef TOLVA_ABI_FUNCTION_TYPE

#define TOLVA_ABI_FUNCTION_NAME(name, result, parameters) #name,
inline constexpr const char* kTeExportNames[] = {TOLVA_TE_EXPORTS(TOLVA_ABI_FUNCTION_NAME)};
inline constexpr const char* kHookedExportNames[] = {TOLVA_HOOKED_EXPORTS(TOLVA_ABI_FUNCTION_NAME)};
#undef TOLVA_ABI_FUNCTION_NAME

inline constexpr int kTeExportCount = int(sizeof(kTeExportNames) / sizeof(kTeExportNames[0]));
inline constexpr int kHookedExportCount =
    int(sizeof(kHookedExportNames) / sizeof(kHookedExportNames[0]));
static_assert(kTeExportCount == 5);
static_assert(kHookedExportCount == 31);

// The game's font and picture-cache members the host redirects, and the plain-function
// form their replacements take: the object comes first and is ignored. Every other
// CacheSurface member returns an integer, a pointer or nothing, so a replacement
// returning 0 suits all of them.
//   int FontManager::LoadFont(const char* name, int32_t size)
//   int CacheSurface::GetNextFreeSurfaceID(int32_t value, uint8_t a, uint8_t b)
using FontManager_LoadFont_fn = int(void* self, const char* name, int32_t size);
using CacheSurface_GetNextFreeSurfaceID_fn = int(void* self, int32_t value, uint8_t a, uint8_t b);
using CacheSurface_Member_fn = intptr_t(void* self);

// Bytes the host writes over an export's entry: an absolute indirect jump
// (FF 25 00000000, then the 8-byte target). Every redirected export is at least this long.
inline constexpr int kRedirectBytes = 14;

} // namespace tolva::abi
