#pragma once
// Names of the base game's data that a new mod copies: which backgrounds, sprite sheets,
// tilesets, music pieces and areas the base data folder offers, and its lobby map. The
// sample game folder is laid out with exactly these names.
#include <array>
#include <string_view>

namespace tolva::model {

namespace basegame {

// Always copied: background "bk0.png" as "0", "Npc/NpcGuest.png" as "Guest", "Npc/Npc0.png"
// as "0", tileset "Stage/Prt0.png" with "Stage/0.qva" as "0", and music "XXXX".
inline constexpr std::string_view kFirstMusic = "XXXX";

// The lobby map of a mod made without the game's assets, and the tileset it uses.
inline constexpr std::string_view kLobbyMap = "Plaza";
inline constexpr std::string_view kLobbyCaption = "Meeting Plaza";
inline constexpr std::string_view kLobbyTileset = "Plaza";
// The music piece copied besides "XXXX" without assets; with them it comes last of 42.
inline constexpr std::string_view kLobbyMusic = "Gather";

inline constexpr std::array<std::string_view, 11> kBackgrounds = {
    "Blue", "Dusk", "Fog", "Green", "Grid", "Moon", "Rain", "Sand", "Stars", "Stone", "Water"};

inline constexpr std::array<std::string_view, 34> kSpriteSheets = {
    "Acorn",  "Bat",    "Beetle", "Bird",   "Bones",  "Boss1",  "Boss2",  "Boss3",  "Cave",
    "Crab",   "Crow",   "Eel",    "Fish",   "Frog",   "Ghost",  "Golem",  "Guard",  "Hermit",
    "Ice",    "Knight", "Lamp",   "Mole",   "Moth",   "Ogre",   "Plant",  "Rat",    "Robot",
    "Slime",  "Snake",  "Spider", "Statue", "Toad",   "Wisp",   "Worm"};

// The lobby's tileset is one of them.
inline constexpr std::array<std::string_view, 20> kTilesets = {
    "Cave",  "Cliff", "Dock",  "Field", "Fort",  "Garden", "Hall", "Hut",  "Lab",   "Lake",
    "Mine",  "Moss",  "Pipe",  "Plaza", "Ruins", "Sand",  "Snow",  "Tomb", "Tower", "Vault"};

// With assets: these 41 pieces, then kLobbyMusic last.
inline constexpr std::array<std::string_view, 41> kMusic = {
    "Anthem", "Arrive", "Battle", "Bells",  "Breeze", "Calm",   "Chase",  "Climb",  "Clock",
    "Dawn",   "Deep",   "Drift",  "Drums",  "Echo",   "Ember",  "Fanfare", "Float", "Gale",
    "Glade",  "Halls",  "Hero",   "Hollow", "Hunt",   "Lament", "March",  "Mist",   "Night",
    "Omen",   "Pulse",  "Quest",  "Rapids", "Rise",   "Rumble", "Shade",  "Shrine", "Spire",
    "Storm",  "Tide",   "Valor",  "Waltz",  "Wind"};

// With assets: 14 places of the base game, then "System"; lobby maps 95 to 109.
inline constexpr std::array<std::string_view, 14> kAreaNames = {
    "Harbor Town", "Green Fields", "Old Mines",  "Sunken Halls", "Frost Ridge", "Red Canyon", "Clock Tower",
    "Misty Marsh", "Sky Garden",   "Iron Works", "Star Vault",   "Bone Desert", "Deep Woods", "Final Keep"};
inline constexpr std::string_view kSystemArea = "System";

// Copied with every new mod.
inline constexpr std::array<std::string_view, 5> kModFiles = {"npc.tbl", "StageSelect.tsc", "Head.tsc",
                                                             "ArmsItem.tsc", "Credit.tsc"};

// Maps of the base mod; the first 110 are copied with assets.
inline constexpr int kBaseMapCount = 110;

} // namespace basegame

} // namespace tolva::model
