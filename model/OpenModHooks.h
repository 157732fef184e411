#pragma once
// What loading a mod starts beyond the model: the mod's code library and the sound
// system. Both live in higher folders, which register themselves here at start-up; while
// nothing is registered a load runs without code and without sound.
#include <string>

namespace tolva::model {

// Whether the user already agreed to run the mod's code library: the explicit Load Mod Code
// command is consent; a mod being opened asks first.
enum class ModCodeConsent { AskFirst, Given };

class ModCodeLoader {
public:
    virtual ~ModCodeLoader() = default;
    // Loads the game and the mod's code library for the mod folder; the result is only
    // reported, a load goes on either way.
    virtual bool LoadModCode(const std::string& modPath, bool useEditorConfig, ModCodeConsent consent) = 0;
};

class SoundSystem {
public:
    virtual ~SoundSystem() = default;
    virtual bool IsInitialised() const = 0;
    // Starts the sound system from the base data folder (builds the sound effects).
    virtual bool Init(const std::string& dataFolder) = 0;
};

void SetModCodeLoader(ModCodeLoader* loader);
ModCodeLoader* GetModCodeLoader();
void SetSoundSystem(SoundSystem* sound);
SoundSystem* GetSoundSystem();

} // namespace tolva::model
