/*
 * Holds the fixed drop-list texts for surfaces and death graphics, and builds one text per sound
 * number from a sparse table of names.
 */
#include "tables/NpcTableLabels.h"

#include <cstdio>
#include <map>

namespace tolva::tables {

// Index k is surface k, and each text begins with that number, from 00 to 26.
const std::array<const char*, 27> kSurfaceLabels = {
    "00 - Title", "01 - Nemra", "02 - Map Tileset", "03 - <unused>", "04 - <unused>", "05 - <unused>",
    "06 - Fade", "07 - <unused>", "08 - ItemImage", "09 - Map", "10 - ScreenGrab", "11 - Arms",
    "12 - ArmsImage", "13 - RoomName", "14 - StageItem", "15 - Loading", "16 - MyChar", "17 - Bullet",
    "18 - <unused>", "19 - Caret", "20 - NpcSym", "21 - NPC Tileset 1", "22 - NPC Tileset 2", "23 - NpcRegu",
    "24 - <unused>", "25 - <unused>", "26 - TextBox",
};

const std::array<const char*, 4> kDeathGraphicLabels = {
    "00 - Nothing", "01 - Small Cloud", "02 - Medium Cloud", "03 - Large Cloud",
};

// The name map is built once, on the first call; every call builds and returns a new array of 256
// texts.
std::array<std::string, 256> SoundLabels()
{
    // Our own short names for the sounds the game's effects are known by; the rest are
    // unnamed.
    static const std::map<int, const char*> names = {
        {0, "<nothing>"}, {1, "[blip]"}, {2, "Message"}, {3, "[bonk]"}, {4, "Weapon switch"},
        {5, "[ping]"}, {6, "Jump"}, {7, "[ding]"}, {8, "[thud]"}, {11, "Door"},
        {12, "[destroy]"}, {14, "Experience"}, {15, "[click]"}, {16, "Take damage"}, {17, "Die"},
        {18, "[menu]"}, {20, "Health refill"}, {21, "[bubble]"}, {22, "Chest open"}, {23, "Hit ground"},
        {24, "Walk"}, {25, "Funny noise"}, {26, "Quake"}, {27, "Level up"}, {28, "Shot hit wall"},
        {29, "Teleport"}, {30, "Enemy jump"}, {31, "[tink]"}, {32, "Polar Star"}, {33, "Fireball"},
        {34, "Fireball bounce"}, {35, "Explosion"}, {37, "[click]"}, {38, "Get item"}, {39, "[bwomp]"},
        {40, "Water"}, {41, "Air tank"}, {42, "Bubbler"}, {43, "Missile"}, {44, "Missile hit"},
        {45, "[critter]"}, {46, "[bat]"}, {47, "[squeak]"}, {48, "Level down"}, {49, "[thump]"},
        {50, "Small enemy hurt"}, {51, "Enemy hurt"}, {52, "Big enemy hurt"}, {53, "Enemy dies"},
        {54, "Big enemy dies"}, {56, "[hiss]"}, {57, "[whoosh]"}, {58, "Spur charge"}, {70, "Big crash"},
        {71, "Small crash"}, {72, "Large crash"}, {100, "[growl]"}, {101, "[roar]"}, {150, "[chime]"},
    };
    std::array<std::string, 256> labels;
    for (int i = 0; i < 256; ++i) {
        const auto it = names.find(i);
        char text[64];
        std::snprintf(text, sizeof text, "%02d - %s", i, it == names.end() ? "???" : it->second);
        labels[size_t(i)] = text;
    }
    return labels;
}

} // namespace tolva::tables
