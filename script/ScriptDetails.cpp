#include "script/ScriptDetails.h"

#include "model/EditorMod.h"
#include "model/ModConfigResource.h"
#include "model/NpcNameTable.h"
#include "model/TolvaMap.h"
#include "model/TscLanguage.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace tolva::model;

namespace tolva::script {

const std::array<const char*, 42> kItemNames = {
    "None",          "Signal Flare",  "Brass Key",      "Lantern",       "Rope Coil",    "Old Map",
    "Iron Key",      "Healing Herb",  "Silver Bell",    "Letter",        "Compass",      "Torn Page",
    "Feather",       "Water Flask",   "Gear Wheel",     "Crystal Shard", "Fishing Rod",  "Bone Charm",
    "Seed Pouch",    "Tin Whistle",   "Cog Spring",     "Red Gem",       "Blue Gem",     "Green Gem",
    "Wax Seal",      "Lockpick",      "Mirror",         "Telescope",     "Amber Stone",  "Ration Pack",
    "Bandage",       "Oil Can",       "Pocket Watch",   "Rune Tablet",   "Moth Jar",     "Star Chart",
    "Captain's Badge", "Miner's Helmet", "Glass Eye",   "Music Box",     "Ember Core",   "Unknown"};

const std::array<const char*, 9> kEquipNames = {
    "Boots",  "Map Scope", "Arms Barrier", "Turbo Charge", "Air Tank",
    "Counter", "Booster A", "Booster B",   "Nemra Mask"};

namespace {

std::string format(const char* pattern, auto... values)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

// The value names of a type: the name at v when the type has more than one name.
std::string argumentNameText(TscArgType type, int v, std::string_view raw)
{
    const TscArgNameBlock& block = g_TscArgNames[type];
    // A type with no names, or a single one, shows the characters as read.
    const int last = block.lastIndex;
    if (last == 0)
        return std::string(raw);
    if (v >= 0 && v <= last && v < tolva::model::kTscArgNamesPerType)
        return std::string(block.names[v], strnlen(block.names[v], sizeof block.names[v]));
    return "???";
}

// Whether an argument stands in the text at a position: its four characters are there and
// form a number, with no line break in them or in the separator before them. A command
// runs no further than its last such argument.
bool argumentStands(std::string_view text, int at, bool first)
{
    if (at < 0 || static_cast<size_t>(at) + 4 > text.size())
        return false;
    auto lineBreak = [](char c) { return c == '\n' || c == '\r' || c == '\v'; };
    if (!first && (at == 0 || lineBreak(text[static_cast<size_t>(at) - 1])))
        return false;
    const std::string_view field = text.substr(static_cast<size_t>(at), 4);
    if (std::any_of(field.begin(), field.end(), lineBreak))
        return false;
    return ReadTscNumber(field).has_value();
}

std::string npcLines(const NpcNameTable* names, int type)
{
    if (!names || type < 0 || type >= static_cast<int>(names->entries.size()))
        return "(null)\n(null)";
    const NpcNameEntry& entry = names->entries[static_cast<size_t>(type)];
    return entry.shortName1 + "\n" + entry.shortName2;
}

} // namespace

std::string InsertTemplate(const TscCommandEntry& entry)
{
    static constexpr char kLetters[] = "XYZWVUTSRQPONMLKJIHGFEDCBA";
    std::string out(entry.code, strnlen(entry.code, sizeof entry.code));
    const int args = std::clamp(entry.argCount, 0, tolva::model::kTscMaxArgs);
    for (int i = 0; i < args; ++i) {
        if (i > 0)
            out += ':';
        // Past the 26 letters the last one repeats.
        out.append(4, kLetters[std::min(i, 25)]);
    }
    return out;
}

CommandDetails DescribeCommand(const TscCommandEntry& entry, std::string_view text, int textPosition,
                               const DetailsContext& context)
{
    CommandDetails details;
    details.shortName.assign(entry.shortName, strnlen(entry.shortName, sizeof entry.shortName));
    details.description.assign(entry.description, strnlen(entry.description, sizeof entry.description));
    details.insertTemplate = InsertTemplate(entry);
    if (textPosition == -1)
        return details;

    details.commandButtonEnabled = entry.inspectDlgIdx != 0;
    const ModConfigResource* mod = context.mod;
    const std::string modFolder = mod ? mod->path : std::string();
    int q = textPosition;
    auto read4 = [&](int at) -> std::string_view {
        if (at < 0 || static_cast<size_t>(at) >= text.size())
            return {};
        return text.substr(static_cast<size_t>(at), 4);
    };
    // The arguments read that stand in the text, counted up to the first one that does not:
    // the command's length covers only those, so that a command cut short is replaced
    // without the text after it.
    int standing = 0;
    bool broken = false;
    auto counted = [&](int at) {
        if (!broken && argumentStands(text, at, at == textPosition))
            ++standing;
        else
            broken = true;
    };
    // The same fields as the command's own line holds them, read as loosely as above: a
    // field stops at a line break or the next command's '<', and one in which no number can
    // be read (a word) is no argument. Nothing after any of them belongs to the command.
    bool lineEnded = false;
    auto holdsNumber = [](std::string_view field) {
        size_t i = 0;
        while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\f'))
            ++i;
        if (i < field.size() && (field[i] == '-' || field[i] == '+'))
            ++i;
        return i < field.size() && field[i] >= '0' && field[i] <= '9';
    };
    auto readOnLine = [&](int at, int index) {
        auto lineBreak = [](char c) { return c == '\n' || c == '\r' || c == '\v'; };
        if (lineEnded || at < 0 || static_cast<size_t>(at) >= text.size() ||
            (at != textPosition && (at == 0 || lineBreak(text[static_cast<size_t>(at) - 1])))) {
            lineEnded = true;
            return;
        }
        std::string_view field = text.substr(static_cast<size_t>(at), 4);
        if (const size_t cut = field.find_first_of("\r\n\v<"); cut != std::string_view::npos) {
            field = field.substr(0, cut);
            lineEnded = true;
        }
        if (!holdsNumber(field)) {
            lineEnded = true;
            return;
        }
        details.readLength = at + static_cast<int>(field.size()) - textPosition + 4;
        if (index < tolva::model::kTscMaxArgs)
            details.readValues[static_cast<size_t>(index)] = tolva::text::leadingInt(field);
    };
    const int args = std::clamp(entry.argCount, 0, tolva::model::kTscMaxArgs);
    for (int i = 0; i < args && details.argSlots.size() < 3; ++i) {
        const TscArgType type = entry.argTypes[i];
        if (type == TSC_ARG_Y_POS)
            continue;   // read with the X before it
        const std::string_view raw = read4(q);
        const int v = tolva::text::leadingInt(raw);
        counted(q);
        readOnLine(q, i);
        q += 5;
        details.argValues[static_cast<size_t>(i)] = v;
        ArgumentSlot slot;
        const char* typeName = type < TSC_ARG_TYPE_COUNT ? g_TscArgTypeNames[type] : "";
        slot.label = typeName;
        bool endWalk = false;
        switch (type) {
        case TSC_ARG_SOUND:
            slot.label.clear();
            slot.button = ArgumentSlot::Button::Sound;
            slot.slotSound = v;
            slot.previewNow = context.playSoundOnCaret;
            slot.value = argumentNameText(type, v, raw);
            break;
        case TSC_ARG_MUSIC:
            slot.label.clear();
            slot.button = ArgumentSlot::Button::Music;
            slot.slotSound = v + context.soundCount;
            slot.value = mod && v >= 0 && v < static_cast<int>(mod->musicCount())
                             ? std::string(mod->music[static_cast<size_t>(v)].name,
                                           strnlen(mod->music[static_cast<size_t>(v)].name, 16))
                             : "???";
            break;
        case TSC_ARG_X_POS: {
            const int y = tolva::text::leadingInt(read4(q));
            counted(q);
            readOnLine(q, i + 1);
            q += 5;
            // A mod catalogue may put the X in the last place: y has no room then.
            if (i + 1 < tolva::model::kTscMaxArgs)
                details.argValues[static_cast<size_t>(i) + 1] = y;
            slot.label = "(x, y)";
            slot.value = format("%d, %d", v, y);
            break;
        }
        case TSC_ARG_FACE:
            slot.label.clear();
            slot.valueShown = false;
            slot.pictureShown = true;
            // The face sheet is the mod's face picture, which may come from the base data.
            slot.picture = {modFolder + "/Face.png", v, 48, 48, SURFACE_ID_FACE};
            endWalk = true;
            break;
        case TSC_ARG_GRAPHIC:
            slot.label.clear();
            slot.valueShown = false;
            slot.pictureShown = true;
            // The weapon and item sheets are the mod's own pictures of them, as the face is.
            if (v < 1000)
                slot.picture = {modFolder + "/ArmsImage.png", v, 16, 16, SURFACE_ID_ARMS_IMAGE};
            else
                slot.picture = {modFolder + "/ItemImage.png", v - 1000, 32, 16, SURFACE_ID_ITEM_IMAGE};
            endWalk = true;
            break;
        case TSC_ARG_TILE:
            slot.label = "Tile";
            if (mod && context.mapIndex >= 0 && context.mapIndex < static_cast<int>(mod->mapCount())) {
                const char* tileset = mod->tilesetName(mod->maps[static_cast<size_t>(context.mapIndex)].tileset);
                const std::string name = tileset ? tileset : "";
                slot.valueShown = false;
                // The tileset's name builds a path: only a plain name may.
                if (tolva::fs::isSafeName(name)) {
                    slot.pictureShown = true;
                    slot.picture = {modFolder + "/Stage/Prt" + name + ".png", v, 16, 16};
                }
                endWalk = true;
            } else {
                slot.value = argumentNameText(type, v, raw);
            }
            break;
        case TSC_ARG_ARMS: {
            const int w = std::max(v, 0);
            slot.value = mod && w < static_cast<int>(mod->weaponCount())
                             ? std::string(mod->weapons[static_cast<size_t>(w)].name,
                                           strnlen(mod->weapons[static_cast<size_t>(w)].name, 64))
                             : "Invalid";
            break;
        }
        case TSC_ARG_DIRECTION: {
            static constexpr const char* kDirections[] = {"Left", "Up", "Right", "Down", "Center", "Invalid"};
            slot.value = kDirections[std::clamp(v, 0, 5)];
            break;
        }
        case TSC_ARG_ITEM:
            slot.value = kItemNames[v >= 0 && v < 42 ? static_cast<size_t>(v) : 41];
            break;
        case TSC_ARG_MAP:
            slot.value = mod && v >= 0 && v < static_cast<int>(mod->mapCount())
                             ? std::string(mod->maps[static_cast<size_t>(v)].caption,
                                           strnlen(mod->maps[static_cast<size_t>(v)].caption, 34))
                             : "???";
            break;
        case TSC_ARG_NPC:
            slot.value = "???";
            if (context.map) {
                for (const MapEntity& entity : context.map->entities)
                    if (entity.event == v) {
                        slot.value = npcLines(context.npcNames, entity.type);
                        break;
                    }
            }
            break;
        case TSC_ARG_NPC_TYPE:
            slot.value = v >= 0 && v < 1000 ? npcLines(context.npcNames, v) : "(null)\n(null)";
            break;
        case TSC_ARG_NUMBER:
            slot.value = format("%04d", v);
            break;
        case TSC_ARG_EQUIP: {
            std::string names;
            for (int bit = 0; bit < 9; ++bit)
                if (v & (1 << bit)) {
                    if (!names.empty())
                        names += '\n';
                    names += kEquipNames[static_cast<size_t>(bit)];
                }
            slot.value = names;
            break;
        }
        default:
            slot.value = argumentNameText(type, v, raw);
            break;
        }
        details.argSlots.push_back(std::move(slot));
        if (endWalk)
            break;
    }
    details.commandLength = 3 + 5 * standing;
    return details;
}

} // namespace tolva::script
