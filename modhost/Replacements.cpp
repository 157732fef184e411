/*
 * Implements the functions handed to hosted mod code in place of the game's exports. Logging goes
 * to the console under a level and tag prefix. Registrations reach the host returned by
 * ModCodeHost::Current() and land in its callback tables, so they fail when no host is current.
 * Sound goes to the host's sink, and most other game services print their call and return a fixed
 * result. ReplacementFor finds a replacement by exact export name in a table built from
 * TOLVA_HOOKED_EXPORTS, whose types are checked at compile time. MemberReplacementFor demangles
 * C++ member names and matches them against class prefixes.
 */
#include "modhost/Replacements.h"

#include "audio/Mixer.h"
#include "modhost/ModCodeHost.h"
#include "platform/console.h"
#include "platform/text.h"

#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <string_view>
#include <type_traits>

using namespace tolva::audio;
using namespace tolva::model;

namespace tolva::modhost {

namespace {

namespace abi = tolva::abi;
using tolva::console::printf;

// Hosted code may pass null for any text.
const char* text(const char* s) { return s ? s : "(null)"; }

// The one record both spawn replacements hand out.
NpChar s_spawned;

// A null format prints just the prefix, plus the newline when one is asked for. The va_list is
// used up here, so callers must not read it again.
void logTagged(const char* level, const char* tag, const char* format, va_list args, bool newline)
{
    printf("[RULAPI | %s | %s] ", level, text(tag));
    if (format)
        tolva::console::vprintf(format, args);
    if (newline)
        tolva::console::write("\n");
}

// ---- Logging ------------------------------------------------------------------------------

void Repl_Rul_Log(const char* format, ...)
{
    // Rul_Log adds no prefix and no newline, and a null format prints nothing.
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    tolva::console::vprintf(format, args);
    va_end(args);
}

void Repl_Rul_LogInfo(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logTagged("INFO   ", tag, format, args, true);
    va_end(args);
}

int Repl_Rul_LogInfoNoNL(const char* tag, const char* format, ...)
{
    // The result is the count of the mod's own formatted text; the tag before it is ours.
    va_list args;
    va_start(args, format);
    // A va_list may be walked only once; the copy is walked by vsnprintf with a null buffer, which
    // counts the characters without writing them.
    va_list measure;
    va_copy(measure, args);
    const int body = format ? std::vsnprintf(nullptr, 0, format, measure) : 0;
    va_end(measure);
    logTagged("INFO   ", tag, format, args, false);
    va_end(args);
    return body;
}

// The file and line arguments are ignored.
void Repl___Rul__LogWarn(const char*, int32_t, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logTagged("WARNING", tag, format, args, true);
    va_end(args);
}

void Repl___Rul__LogError(const char*, int32_t, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logTagged("ERROR  ", tag, format, args, true);
    va_end(args);
}

// Both accept their argument and do nothing.
void Repl_Rul_Log_EnableStackLines(bool) {}
void Repl_Rul_LogColor(uint32_t) {}

// ---- Registrations ------------------------------------------------------------------------

bool Repl_Rul_RegisterNpc(int32_t type, NpcActFunc act)
{
    ModCodeHost* host = ModCodeHost::Current();
    // Fails when no host is current.
    return host && host->RegisterNpc(type, act);
}

bool Repl_Rul_RegisterBullet(int32_t number, BulletActFunc callback)
{
    ModCodeHost* host = ModCodeHost::Current();
    return host && host->RegisterBullet(number, reinterpret_cast<uintptr_t>(callback));
}

bool Repl_Rul_RegisterWeapon(int32_t number, WeaponShootFunc callback)
{
    ModCodeHost* host = ModCodeHost::Current();
    return host && host->RegisterWeapon(number, reinterpret_cast<uintptr_t>(callback));
}

bool Repl_Rul_RegisterWeaponByName(const char* name, WeaponShootFunc callback)
{
    ModCodeHost* host = ModCodeHost::Current();
    return host && host->RegisterWeaponByName(name, reinterpret_cast<uintptr_t>(callback));
}

int32_t Repl_Rul_RegisterCaret(CaretActFunc callback)
{
    ModCodeHost* host = ModCodeHost::Current();
    // −1 when no host is current.
    return host ? host->RegisterCaret(reinterpret_cast<uintptr_t>(callback)) : -1;
}

int Repl_Rul_RegisterTextScriptCommand(const char* name, const char* shortName, const char* description,
                                       const char* pattern, int32_t value)
{
    ModCodeHost* host = ModCodeHost::Current();
    // 0 when no host is current.
    return host ? host->RegisterTextScriptCommand(name, shortName, description, pattern, value) : 0;
}

// Only prints the registration; nothing is stored, and the result is always 1.
int Repl_Rul_RegisterPlayerState(const char* stateName, uint64_t flags, uint32_t transmitFlags,
                                 PlayerStateActFunc act, PlayerStateAnimFunc anim, PlayerStateDrawFunc draw,
                                 int32_t playerStateIndex, int32_t indexOverride, int32_t outputType)
{
    // Only the low 32 bits of the flags are printed.
    const uint32_t lowFlags = static_cast<uint32_t>(flags);
    printf("Rul_RegisterPlayerState()\n");
    printf("  > pStateName        = \"%s\"\n", text(stateName));
    printf("  > iFlags            = 0x%08X (%d)\n", lowFlags, static_cast<int32_t>(lowFlags));
    printf("  > iTransmitFlags    = 0x%08X (%d)\n", transmitFlags, static_cast<int32_t>(transmitFlags));
    // Addresses are shown whole: their low half alone names nothing on a 64-bit system.
    printf("  > pActFunc          = 0x%08" PRIXPTR "\n", reinterpret_cast<uintptr_t>(act));
    printf("  > pAnimFunc         = 0x%08" PRIXPTR "\n", reinterpret_cast<uintptr_t>(anim));
    printf("  > pDrawFunc         = 0x%08" PRIXPTR "\n", reinterpret_cast<uintptr_t>(draw));
    printf("  > pPlayerStateIndex = %d\n", playerStateIndex);
    printf("  > iIndexOverride    = %d\n", indexOverride);
    switch (outputType) {
    case PSAOT_PLAYER_FRAME: printf("  > iOutputType       = PSAOT_PLAYER_FRAME\n"); break;
    case PSAOT_PLAYER_ANIMATION: printf("  > iOutputType       = PSAOT_PLAYER_ANIMATION\n"); break;
    case PSAOT_CUSTOM: printf("  > iOutputType       = PSAOT_CUSTOM\n"); break;
    // Output types not listed are printed as their number.
    default: printf("  > iOutputType       = %d\n", outputType); break;
    }
    return 1;
}

// Prints the arguments and reports success; nothing is stored.
int Repl_Rul_RegisterNetScoreType(const char* name, const char* shortName, const char* description,
                                  uint32_t value1, uint32_t value2, uint32_t value3)
{
    printf("Rul_RegisterNetScoreType('%s', '%s', '%s', 0x%08X, 0x%08X, 0x%08X)\n", text(name), text(shortName),
           text(description), value1, value2, value3);
    return 1;
}

// ---- Other services ------------------------------------------------------------------------

uint32_t Repl_GetTicks()
{
    ModCodeHost* host = ModCodeHost::Current();
    // 0 when no host is current.
    return host ? host->tickCount() : 0;
}

bool Repl_IsNpcOnScreen(NpChar*)
{
    // Every NPC counts as on screen.
    printf("IsNpcOnScreen()\n");
    return true;
}

// Only the record pointed to through out is filled. The value, index and transmit arguments are
// just printed, and when out is null no record is touched.
void spawn(const char* name, int32_t type, int32_t x, int32_t y, int32_t xm, int32_t ym, int32_t direction,
           uint32_t value, int32_t index, NpChar** out, bool transmit)
{
    if (out) {
        // Each spawn zeroes and refills the same record, so a pointer handed out by an earlier
        // spawn now shows the later spawn's values.
        std::memset(static_cast<void*>(&s_spawned), 0, sizeof s_spawned);
        s_spawned.type = type;
        s_spawned.x = x;
        s_spawned.y = y;
        s_spawned.xm = xm;
        s_spawned.ym = ym;
        *out = &s_spawned;
    }
    printf("%s(%d, (%d, %d), <%d, %d>, %s, 0x%08X, %d, out, %s)\n", name, type, x, y, xm, ym,
           DirectionName(direction), value, index, transmit ? "true" : "false");
}

void Repl_SetNpChar(int32_t type, int32_t x, int32_t y, int32_t xm, int32_t ym, int32_t direction, uint32_t value,
                    int32_t index, NpChar** out, bool transmit)
{
    spawn("SetNpChar", type, x, y, xm, ym, direction, value, index, out, transmit);
}

void Repl_SetNpChar_Backwards(int32_t type, int32_t x, int32_t y, int32_t xm, int32_t ym, int32_t direction,
                              uint32_t value, int32_t index, NpChar** out, bool transmit)
{
    spawn("SetNpChar_Backwards", type, x, y, xm, ym, direction, value, index, out, transmit);
}

void Repl_SetBullet(int32_t value, int32_t x, int32_t y, int32_t direction, int32_t a, int32_t b, int32_t c)
{
    printf("SetBullet(%d, (%d, %d), %s, %d, %d, %d)\n", value, x, y, DirectionName(direction), a, b, c);
}

void Repl_SetCaret(int32_t x, int32_t y, int32_t value, int32_t direction)
{
    printf("SetCaret((%d, %d), %d, %s, out)\n", x, y, value, DirectionName(direction));
}

void Repl_Rul_Explode(int32_t value, const char* a, const char* b, const char* c, bool flag)
{
    printf("Rul_Explode(%d, \"%s\", \"%s\", \"%s\", %d)\n", value, text(a), text(b), text(c), flag ? 1 : 0);
}

void Repl_Rul_Video_SetResolution(int32_t, int32_t) { printf("Rul_Video_SetResolution()\n"); }

// Writes fixed sizes through whichever pointers are not null.
void Repl_Rul_Video_GetResolution(int32_t* width, int32_t* height)
{
    printf("Rul_Video_GetResolution()\n");
    if (width)
        *width = 428;
    if (height)
        *height = 600;
}

// Loads nothing and always reports 0, as does Rul_LoadCustomSound below.
int Repl_Rul_LoadSynthra(const char* fileName)
{
    printf("Rul_LoadSynthra(\"%s\")\n", text(fileName));
    return 0;
}

int Repl_Rul_LoadCustomSound(const char* fileName)
{
    printf("Rul_LoadCustomSound(\"%s\")\n", text(fileName));
    return 0;
}

void Repl_PlaySoundObject(int32_t soundNo, int32_t mode)
{
    // The sound is dropped when no host is current.
    if (ModCodeHost* host = ModCodeHost::Current())
        host->PlaySound(soundNo, mode);
}

void Repl_PlaySoundObject2D(int32_t, int32_t, int32_t, int32_t, int32_t soundNo, int32_t mode)
{
    // The position arguments are dropped.
    Repl_PlaySoundObject(soundNo, mode);
}

void Repl_SetConsoleTextColor(uint32_t) { printf("SetConsoleTextColor()\n"); }
void Repl_UpdateConsoleTextInputCursor() { printf("UpdateConsoleTextInputCursor()\n"); }

bool Repl_ProcessConsoleTextInput(const char*)
{
    printf("ProcessConsoleTextInput()\n");
    return true;
}

// ---- Members of the game's font manager and picture cache ---------------------------------

int Repl_FontManager_LoadFont(void*, const char* name, int32_t)
{
    // No font is loaded; the result is always 0.
    printf("Tried to load font %s!\n", text(name));
    return 0;
}

int Repl_CacheSurface_GetNextFreeSurfaceID(void*, int32_t value, uint8_t a, uint8_t b)
{
    printf("Rul_GetNextFreeSurfaceID(%d, %d, %d)\n", value, int(a), int(b));
    // The same fixed number comes back whatever the arguments are.
    return 856;
}

// Every other matched CacheSurface member ignores its object and returns 0.
intptr_t Repl_CacheSurface_Member(void*) { return 0; }

// The member replacements are found by demangled name, not through the table below, so their types
// are checked here one by one.
static_assert(std::is_same_v<decltype(Repl_FontManager_LoadFont), abi::FontManager_LoadFont_fn>);
static_assert(std::is_same_v<decltype(Repl_CacheSurface_GetNextFreeSurfaceID),
                             abi::CacheSurface_GetNextFreeSurfaceID_fn>);
static_assert(std::is_same_v<decltype(Repl_CacheSurface_Member), abi::CacheSurface_Member_fn>);

// Every replacement has exactly the type of the export it replaces.
struct Replacement {
    const char* name;
    const void* function;
};
// For each export in the list, the replacement's type is checked against abi::<name>_fn and its
// name and address are recorded. A replacement that is missing or has the wrong type stops the
// build.
#define TOLVA_REPLACEMENT(name, result, parameters)                                              \
    static_assert(std::is_same_v<decltype(Repl_##name), abi::name##_fn>, #name);                \
    const Replacement kRepl_##name{#name, reinterpret_cast<const void*>(&Repl_##name)};
TOLVA_HOOKED_EXPORTS(TOLVA_REPLACEMENT)
#undef TOLVA_REPLACEMENT

#define TOLVA_REPLACEMENT_ENTRY(name, result, parameters) kRepl_##name,
const Replacement kReplacements[] = {TOLVA_HOOKED_EXPORTS(TOLVA_REPLACEMENT_ENTRY)};
#undef TOLVA_REPLACEMENT_ENTRY

// The game's members by their C++ names (the original matched Windows decorated names:
// "?LoadFont@FontManager@@", "?GetNextFreeSurfaceID@CacheSurface@@", "@CacheSurface@@").
// The first rule whose prefix the demangled name starts with wins; starting with the class
// keeps out free functions that merely take a cache.
enum class MemberKind { Font, Surface, CacheMember };
struct MemberRule {
    std::string_view demangledPrefix;
    MemberKind kind;
};
// Order matters: the catch-all "CacheSurface::" rule comes last so it cannot take
// GetNextFreeSurfaceID.
constexpr MemberRule kMemberRules[] = {
    {"FontManager::LoadFont(", MemberKind::Font},
    {"CacheSurface::GetNextFreeSurfaceID(", MemberKind::Surface},
    {"CacheSurface::", MemberKind::CacheMember},
};

std::string demangle(const std::string& name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the unique_ptr frees it with std::free.
    std::unique_ptr<char, decltype(&std::free)> text(::abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    // A failed demangle gives an empty name, which no rule's prefix matches.
    return status == 0 && text ? std::string(text.get()) : std::string();
}

} // namespace

// Linear search by exact, case-sensitive name; a null or unknown name gives null.
const void* ReplacementFor(const char* exportName)
{
    if (!exportName)
        return nullptr;
    for (const Replacement& r : kReplacements)
        if (std::strcmp(r.name, exportName) == 0)
            return r.function;
    return nullptr;
}

const void* MemberReplacementFor(const std::string& mangledName)
{
    // Only names starting with _Z, the Itanium C++ mangling, are demangled; any other name returns
    // null.
    if (mangledName.rfind("_Z", 0) != 0)
        return nullptr;
    const std::string name = demangle(mangledName);
    for (const MemberRule& rule : kMemberRules) {
        if (name.compare(0, rule.demangledPrefix.size(), rule.demangledPrefix) != 0)
            continue;
        switch (rule.kind) {
        case MemberKind::Font: return reinterpret_cast<const void*>(&Repl_FontManager_LoadFont);
        case MemberKind::Surface: return reinterpret_cast<const void*>(&Repl_CacheSurface_GetNextFreeSurfaceID);
        case MemberKind::CacheMember: {
            // Constructors, destructors and operators build or copy the object: they keep
            // their own bodies (the Windows names of these never held the class's tag).
            const std::string_view member = std::string_view(name).substr(rule.demangledPrefix.size());
            // The text after the class prefix, such as "CacheSurface(int)" for a constructor or
            // "~CacheSurface()" for a destructor, is checked here.
            if (member.rfind("CacheSurface(", 0) == 0 || member.rfind("~", 0) == 0 ||
                member.rfind("operator", 0) == 0)
                return nullptr;
            return reinterpret_cast<const void*>(&Repl_CacheSurface_Member);
        }
        }
    }
    return nullptr;
}

// Sends the sound straight to the audio mixer.
void PlayEditorSound(int32_t soundNo, int32_t mode) { PlaySoundEffect(soundNo, mode); }

// ---- The registrations, kept in the host's tables -----------------------------------------

bool ModCodeHost::RegisterNpc(int32_t type, NpcActFunc act)
{
    // The result is whatever the table's Set reports.
    return m_npcActs.Set(type, reinterpret_cast<uintptr_t>(act));
}

bool ModCodeHost::RegisterBullet(int32_t number, uintptr_t callback) { return m_bullets.Set(number, callback); }

bool ModCodeHost::RegisterWeapon(int32_t number, uintptr_t callback) { return m_weapons.Set(number, callback); }

bool ModCodeHost::RegisterWeaponByName(const char* name, uintptr_t callback)
{
    if (name) {
        const std::vector<QVMOD_WEAPON_STRUCT>& records = ActiveConfig().weapons;
        for (size_t i = 0; i < records.size(); ++i) {
            const char* own = records[i].name;
            // The names are compared without regard to case, and each record name is read only up
            // to its field size, in case it has no terminator. The first matching record's index
            // becomes the weapon number.
            if (tolva::text::equalsNoCase(std::string_view(own, strnlen(own, sizeof records[i].name)), name))
                return m_weapons.Set(static_cast<int32_t>(i), callback);
        }
    }
    // A null or unknown name is logged and refused.
    tolva::console::printf("Failed to register weapon named '%s' (Not found in ModConfig)!\n", name ? name : "(null)");
    return false;
}

int32_t ModCodeHost::RegisterCaret(uintptr_t callback) { return m_carets.Append(callback); }

int ModCodeHost::RegisterTextScriptCommand(const char* name, const char* shortName, const char* description,
                                           const char* pattern, int32_t value)
{
    // A command needs its name; the table is bounded as the callback tables are.
    if (!name || m_commands.size() >= size_t(modhost::CallbackTable::kMaxEntries))
        return 0;
    // Capacity grows 32 entries at a time.
    if (m_commands.size() == m_commands.capacity())
        m_commands.reserve(m_commands.size() + 32);
    TscCommandEntry& entry = m_commands.emplace_back();
    // Zeroing first leaves unused argument types and any untouched text as zeros.
    std::memset(&entry, 0, sizeof entry);
    // "<" and the first three characters of the name.
    std::snprintf(entry.code, 5, "<%s", name);
    std::snprintf(entry.shortName, sizeof entry.shortName, "%s", shortName ? shortName : "");
    std::snprintf(entry.description, sizeof entry.description, "%s", description ? description : "");
    // Each letter of the pattern is one argument, up to kTscMaxArgs; for example, "nn" gives two
    // arguments.
    const size_t length = pattern ? strnlen(pattern, tolva::model::kTscMaxArgs) : 0;
    entry.argCount = static_cast<int32_t>(length);
    for (size_t i = 0; i < length; ++i)
        entry.argTypes[i] = tolva::model::TscArgTypeFromLetter(pattern[i]);
    entry.value = value;
    return 1;
}

void ModCodeHost::PlaySound(int32_t soundNo, int32_t mode)
{
    // With no sink set, the sound is silently dropped.
    if (m_soundSink)
        m_soundSink(soundNo, mode);
}

} // namespace tolva::modhost
