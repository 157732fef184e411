#pragma once
// The built-in default tables: the NPC types, bullets and weapons a new mod starts with
// (and that a mod file from before the bullet and weapon lists receives), and the weapon
// templates. Look them up through GetDefaultNpc, GetDefaultBullet, GetDefaultWeapon and
// GetWeaponTemplate (ModConfigResource.h).
#include <string_view>

namespace tolva::model {

inline constexpr int kDefaultNpcCount = 408;
inline constexpr int kDefaultBulletCount = 51;
inline constexpr int kDefaultWeaponCount = 17;
inline constexpr int kWeaponTemplateCount = 11;

// The dirty and transmit masks that the built-in NPC types carry.
inline constexpr unsigned long long kDefaultNpcDirtyNodes = 0x1FFFFFFull;
inline constexpr unsigned long long kDefaultNpcTransmitNodes = 0x63FF41Eull;

// The weapon record that holds the special move.
inline constexpr int kSpecialMoveWeapon = 14;

// The names of the game's two built-in special moves. Mod files from before weapons had a
// type take the type from the name: these give the special move.
inline constexpr std::string_view kSpecialMoveNames[2] = {"Surge Strike", "Tempest Spin"};

} // namespace tolva::model
