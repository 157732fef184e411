#pragma once
// What the script editor's details pane shows for one command: its names, its insert
// template and up to three argument slots, each explained by its argument type. Plain data,
// worked out without any window.
#include "model/TscCommandInfo.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::model {
class ModConfigResource;
class NpcNameTable;
class TolvaMap;
}

namespace tolva::script {

// The 42 item names (0 "None", 41 "Unknown") and the nine equipment names, one per bit.
extern const std::array<const char*, 42> kItemNames;
extern const std::array<const char*, 9> kEquipNames;

// A cell of a picture sheet for a slot's frame.
struct SlotPicture {
    std::string sheet;   // path of the sheet
    int cell = 0;
    int cellWidth = 0, cellHeight = 0;
    // The open mod's own picture of that number, when not -1: the sheet is then the picture
    // the mod loaded (from its folder, else the base data), not the file above.
    int surface = -1;
};

struct ArgumentSlot {
    std::string label;          // control 3006 + n
    std::string value;          // control 3000 + n
    bool valueShown = true;
    bool pictureShown = false;
    SlotPicture picture;
    enum class Button { None, Sound, Music } button = Button::None;
    int slotSound = 0;          // what the slot's button plays
    bool previewNow = false;    // a Sound slot with play-on-caret set plays at once
};

struct CommandDetails {
    std::string shortName, description, insertTemplate;
    bool commandButtonEnabled = false;
    std::array<int, tolva::model::kTscMaxArgs> argValues{};
    int commandLength = 0;      // 3 + 5 x the arguments read that stand in the text
    // What the command's editor dialog takes and replaces: the characters from the '<' to the
    // end of the last argument read on the command's own line, and the values read from
    // them (0 for an argument past the line's or the text's end).
    int readLength = 4;
    std::array<int, tolva::model::kTscMaxArgs> readValues{};
    std::vector<ArgumentSlot> argSlots;   // at most three
};

// Everything the slots may name, borrowed from the window.
struct DetailsContext {
    const model::ModConfigResource* mod = nullptr;   // null: no mod open
    int mapIndex = -1;
    const model::TolvaMap* map = nullptr;            // the script's map, for NPC arguments
    const model::NpcNameTable* npcNames = nullptr;
    bool playSoundOnCaret = false;
    int soundCount = 0;                       // the first sound number that is music
};

// The insert template of an entry by its argument count ("%sXXXX:YYYY..." with the code);
// beyond four arguments the pattern goes on with the letters before X.
std::string InsertTemplate(const model::TscCommandEntry& entry);

// The pane for an entry; textPosition is the first argument of an occurrence of the
// command in text, or -1 for the entry alone (no slots then).
CommandDetails DescribeCommand(const model::TscCommandEntry& entry, std::string_view text, int textPosition,
                               const DetailsContext& context);

} // namespace tolva::script
