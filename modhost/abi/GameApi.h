#pragma once
// What the game exports, declared for the game itself and for mod code libraries built
// against it. The editor does not include this: it never links against the game, it
// reaches these names at run time (ModAbi.h gives it their types).
#include "modhost/abi/ModAbi.h"

extern "C" {
#define TOLVA_GAME_DECLARE_EXPORT(name, result, parameters) TOLVA_GAME_API result name parameters;
TOLVA_TE_EXPORTS(TOLVA_GAME_DECLARE_EXPORT)
TOLVA_HOOKED_EXPORTS(TOLVA_GAME_DECLARE_EXPORT)
#undef TOLVA_GAME_DECLARE_EXPORT
}

// Warnings and errors carry where they were raised.
#define Rul_LogWarn(tag, ...) __Rul__LogWarn(__FILE__, __LINE__, tag, __VA_ARGS__)
#define Rul_LogError(tag, ...) __Rul__LogError(__FILE__, __LINE__, tag, __VA_ARGS__)

// The game's font manager. LoadFont returns a font handle, 0 when the font is missing.
class TOLVA_GAME_API FontManager {
public:
    int LoadFont(const char* name, int32_t size);

    int32_t loadedCount;
};

// The game's cache of picture surfaces. Surface numbers below 48 belong to the mod.
class TOLVA_GAME_API CacheSurface {
public:
    CacheSurface();
    ~CacheSurface();
    int GetNextFreeSurfaceID(int32_t value, uint8_t a, uint8_t b);
    void Reset();
    int Count();

    static int32_t sCount;

    int32_t used;
};

// Takes a cache but is no member of it.
TOLVA_GAME_API int CountCachedSurfaces(CacheSurface& cache);
