/*
 * Keeps the registered code loader and sound system in two file-local pointers; each setter
 * overwrites the last value, and the getters return null until set.
 */
#include "model/OpenModHooks.h"

namespace tolva::model {

namespace {
ModCodeLoader* g_modCodeLoader = nullptr;
SoundSystem* g_soundSystem = nullptr;
} // namespace

void SetModCodeLoader(ModCodeLoader* loader) { g_modCodeLoader = loader; }
ModCodeLoader* GetModCodeLoader() { return g_modCodeLoader; }
void SetSoundSystem(SoundSystem* sound) { g_soundSystem = sound; }
SoundSystem* GetSoundSystem() { return g_soundSystem; }

} // namespace tolva::model
