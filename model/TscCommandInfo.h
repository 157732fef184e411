#pragma once
// The event-script command catalogue: for every command its code, kind, argument count and
// argument types, a short name and a description, read from the editor's catalogue file
// TE_TSC_Info.txt (or the built-in copy) followed by the open mod's TE_Commands.txt.
// Also the one table of names for argument values, read from TE_TSC_argNames.txt.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::model {

// The type of a script command argument: the position of its letter in kTscArgTypeLetters.
enum TscArgType : uint8_t {
    TSC_ARG_NONE = 0,
    TSC_ARG_ARMS,
    TSC_ARG_AMMO,
    TSC_ARG_DIRECTION,
    TSC_ARG_EVENT,
    TSC_ARG_FACE,
    TSC_ARG_FLAG,
    TSC_ARG_GRAPHIC,
    TSC_ARG_ILLUSTRATION,
    TSC_ARG_ITEM,
    TSC_ARG_MAP,
    TSC_ARG_MUSIC,
    TSC_ARG_NPC,
    TSC_ARG_NPC_TYPE,
    TSC_ARG_SOUND,
    TSC_ARG_TILE,
    TSC_ARG_X_POS,
    TSC_ARG_Y_POS,
    TSC_ARG_NUMBER,
    TSC_ARG_TICKS,
    TSC_ARG_EQUIP,
    TSC_ARG_TYPE_COUNT
};

// "", "Arms", "Ammo", ... "Equip": the names value-name blocks are headed by.
extern const char* const g_TscArgTypeNames[TSC_ARG_TYPE_COUNT];

enum TscCommandKind : int32_t {
    TSC_KIND_PLAIN = 0,
    TSC_KIND_EVENT = 1,      // jumps to or calls an event
    TSC_KIND_TRANSFER = 2,   // transfers to a map
};

// One command. The layout is shared with mod code, which registers commands in this form.
struct TscCommandEntry {
    char code[8];               // "<" and three characters, at most 4 kept
    int32_t argCount;           // 0..32 for every entry the parser fills
    TscArgType argTypes[32];
    char shortName[32];         // at most 31 characters
    char description[256];      // at most 255 characters
    int32_t inspectDlgIdx;      // 1 = the map-transfer command editor, 0 = none
    int32_t kind;               // TscCommandKind
    int32_t value;              // only for commands registered by mod code
};
static_assert(sizeof(TscCommandEntry) == 344);

// Names for argument values: one block per argument type, 100 names of up to 127
// characters each. lastIndex is the index of the last name stored by the type's block
// (-1 for a block without names); a type whose block the file lacks keeps the cleared 0.
struct TscArgNameBlock {
    char names[100][128];
    int32_t lastIndex;
};
extern TscArgNameBlock g_TscArgNames[TSC_ARG_TYPE_COUNT];

inline constexpr std::string_view kTscArgTypeLetters = "-aAdefFglimuNnstxy#.E";
inline constexpr int kTscMaxArgs = 32;
inline constexpr int kTscMaxCommands = 512;
inline constexpr int kTscArgNamesPerType = 100;

// The type of a letter; a letter outside kTscArgTypeLetters is TSC_ARG_NONE.
TscArgType TscArgTypeFromLetter(char letter);

// Fills one entry from a catalogue line that starts with "<" (no line end, no CR). The
// entry is cleared first, so a field the line lacks reads as 0 or empty.
void ParseTscCommandLine(std::string_view line, TscCommandEntry& entry);

struct TscCatalogueParseResult {
    int count;           // entries filled after this text, including those before it
    bool skippedRest;    // the table was full and further command lines were met
};
// The one catalogue parser every reader uses: every CR of the text is ignored, lines end
// with LF, each line that starts with "<" fills entries[count] and counts it. When
// capacity entries are filled and another command line comes, prints the skipping line
// and stops.
TscCatalogueParseResult ParseTscCatalogueText(std::string_view text, TscCommandEntry* entries,
                                              int capacity, int count);

// Zero-fills the whole table.
void ClearTscArgNames();
// Reads the blocks of a value-name file into g_TscArgNames (CRs ignored).
void ReadTscArgNames(std::string_view text);

class TscCommandInfo {
public:
    // Links itself at the head of g_TscCommandInfoList, parses the catalogues, then clears
    // g_TscArgNames and reads TE_TSC_argNames.txt from the start folder into it.
    TscCommandInfo();
    ~TscCommandInfo();
    TscCommandInfo(const TscCommandInfo&) = delete;
    TscCommandInfo& operator=(const TscCommandInfo&) = delete;

    // Reads the editor's catalogue and then the open mod's command file again. A catalogue
    // made later, while the same files stay as they are, takes what this read.
    void Parse();
    // Index of the first entry whose code equals the text exactly, or -1.
    int FindCommand(std::string_view code) const;
    int FindCommandByString(const std::string& code) const { return FindCommand(code); }

    // True when event n of the script, or an event it jumps to or calls, holds a command of
    // the wanted kind; result then holds that command's text. All commands of an event are
    // looked at before any jump is followed; the jumps are followed in their order, depth
    // first, and every event is searched at most once per lookup.
    static bool FindCommandOfKind(const TscCommandInfo& catalogue, std::string_view script, int n, int kind,
                                  std::string& result);

    // The catalogue files refused for their size at the last read, one message (naming the
    // file, its size and the limit) a line; empty when none was.
    const std::string& refusal() const { return m_refusal; }

    TscCommandInfo* next = nullptr;
    TscCommandInfo* prev = nullptr;
    std::vector<TscCommandEntry> entries;   // always kTscMaxCommands slots
    int count = 0;

private:
    void parseFiles();

    std::string m_refusal;
};

// Every live catalogue, the one constructed last first.
extern TscCommandInfo* g_TscCommandInfoList;
// Parse on every live catalogue (after a mod was loaded).
void ReparseAllTscCommandInfo();
// How many catalogue files (the editor's and the mods') have been read so far.
int TscCatalogueFileReads();

} // namespace tolva::model
