#include "model/TscCommandInfo.h"

#include "model/EditorSettings.h"
#include "model/EmbeddedResources.h"
#include "model/OpenModSource.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace tolva::model {

const char* const g_TscArgTypeNames[TSC_ARG_TYPE_COUNT] = {
    "",     "Arms",  "Ammo",   "Direction", "Event",   "Face",     "Flag",
    "Graphic", "Illustration", "Item", "Map", "Music", "NPC",  "NPC Type",
    "Sound", "Tile", "X Pos", "Y Pos", "Number", "Ticks", "Equip",
};

TscArgNameBlock g_TscArgNames[TSC_ARG_TYPE_COUNT];
TscCommandInfo* g_TscCommandInfoList = nullptr;

namespace {

constexpr const char* kEditorCatalogueName = "TE_TSC_Info.txt";
constexpr const char* kModCatalogueName = "TE_Commands.txt";
constexpr const char* kArgNamesName = "TE_TSC_argNames.txt";
// The built-in copy of the editor's catalogue.
constexpr const char* kBuiltInCatalogueId = "15";

void copyCut(char* field, size_t size, std::string_view text)
{
    size_t n = std::min(text.size(), size - 1);
    if (n > 0)
        std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// Text without its CRs; the view points into storage when a copy was needed.
std::string_view withoutCarriageReturns(std::string_view text, std::string& storage)
{
    if (text.empty() || std::memchr(text.data(), '\r', text.size()) == nullptr)
        return text;
    storage.resize(text.size());
    size_t n = 0;
    for (char c : text)
        if (c != '\r')
            storage[n++] = c;
    storage.resize(n);
    return storage;
}

enum class ReadResult { Read, Missing, Failed };

int g_catalogueFileReads = 0;

// The commands the catalogue files gave when last read, with what identified the files
// then: a script editor, event selector or preview made while the same files stay as
// they were takes these instead of reading a mod's catalogue (up to its size limit) again.
struct ReadCatalogues {
    bool valid = false;
    std::string startFolder, modFolder;
    std::optional<tolva::fs::FileStamp> editorFile, modFile;
    std::vector<TscCommandEntry> entries;
    int count = 0;
    std::string refusal;
};
ReadCatalogues g_lastRead;

std::optional<tolva::fs::FileStamp> stampOf(const std::string& folder, const char* name)
{
    if (folder.empty())
        return std::nullopt;
    return tolva::fs::fileStamp(tolva::fs::join(folder, name));
}

// Reads a catalogue file whole, with the messages of the editor's catalogue for a short
// read or a buffer that cannot be had.
ReadResult readCatalogueFile(const std::string& path, const char* shownName, std::string& out, std::string& refusal)
{
    tolva::fs::File file = tolva::fs::openRegular(path, "rb");
    if (!file)
        return ReadResult::Missing;
    std::FILE* f = file.get();
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        tolva::console::printf("ERROR: Failed to read entire file '%s'!\n", shownName);
        return ReadResult::Failed;
    }
    if (uint64_t(size) > tolva::fs::sizeLimit(tolva::fs::FileKind::Catalogue).maxBytes) {
        tolva::console::printf(
            "ERROR: %s\n", tolva::fs::tooLargeMessage(shownName, tolva::fs::FileKind::Catalogue, uint64_t(size)).c_str());
        // The window whose command read it shows this, naming the whole path.
        // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        refusal += (refusal.empty() ? "" : "\n") +
                   tolva::fs::tooLargeMessage(path, tolva::fs::FileKind::Catalogue, uint64_t(size));
#pragma GCC diagnostic pop
        return ReadResult::Failed;
    }
    ++g_catalogueFileReads;
    try {
        out.assign(static_cast<size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
        tolva::console::printf("ERROR: Failed to allocate buffer for '%s'!\n", shownName);
        return ReadResult::Failed;
    }
    if (size > 0 && std::fread(out.data(), 1, out.size(), f) != out.size()) {
        tolva::console::printf("ERROR: Failed to read entire file '%s'!\n", shownName);
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

} // namespace

namespace {
struct LetterTable {
    TscArgType types[256] = {};
    constexpr LetterTable()
    {
        for (size_t i = 0; i < kTscArgTypeLetters.size(); ++i)
            types[static_cast<uint8_t>(kTscArgTypeLetters[i])] = static_cast<TscArgType>(i);
    }
};
constexpr LetterTable kLetterTypes;
} // namespace

TscArgType TscArgTypeFromLetter(char letter)
{
    return kLetterTypes.types[static_cast<uint8_t>(letter)];
}

void ParseTscCommandLine(std::string_view line, TscCommandEntry& entry)
{
    std::memset(&entry, 0, sizeof entry);
    size_t start = 0;
    for (int field = 0; start <= line.size(); ++field) {
        size_t end = line.find('\t', start);
        if (end == std::string_view::npos)
            end = line.size();
        std::string_view text = line.substr(start, end - start);
        switch (field) {
        case 0:
            copyCut(entry.code, 5, text);
            break;
        case 1:
            entry.kind = tolva::text::leadingInt(text);
            break;
        case 2:
            entry.inspectDlgIdx = tolva::text::leadingInt(text);
            break;
        case 3:
            // Every reader walks argTypes by this count, so it never leaves the 32 slots.
            entry.argCount = std::clamp(tolva::text::leadingInt(text), 0, kTscMaxArgs);
            break;
        case 4: {
            size_t n = std::min<size_t>(text.size(), kTscMaxArgs);
            for (size_t i = 0; i < n; ++i)
                entry.argTypes[i] = TscArgTypeFromLetter(text[i]);
            break;
        }
        case 5:
            copyCut(entry.shortName, sizeof entry.shortName, text);
            break;
        default:
            // Any further field replaces the description: the last one counts.
            copyCut(entry.description, sizeof entry.description, text);
            break;
        }
        start = end + 1;
    }
}

tolva::model::TscCatalogueParseResult ParseTscCatalogueText(std::string_view rawText, TscCommandEntry* entries,
                                              int capacity, int count)
{
    std::string storage;
    std::string_view text = withoutCarriageReturns(rawText, storage);
    TscCatalogueParseResult result{count, false};
    size_t pos = 0;
    while (pos < text.size()) {
        const char* lineStart = text.data() + pos;
        const void* lf = std::memchr(lineStart, '\n', text.size() - pos);
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
        if (*lineStart == '<') {
            if (result.count >= capacity) {
                tolva::console::write("Reading too many commands from TE_TSC_Info.txt, skipping the rest...\n");
                result.skippedRest = true;
                break;
            }
            ParseTscCommandLine(text.substr(pos, end - pos), entries[result.count]);
            ++result.count;
        }
        pos = end + 1;
    }
    return result;
}

// ---- value names -------------------------------------------------------------------------

void ClearTscArgNames()
{
    std::memset(g_TscArgNames, 0, sizeof g_TscArgNames);
}

void ReadTscArgNames(std::string_view rawText)
{
    std::string storage;
    std::string_view text = withoutCarriageReturns(rawText, storage);
    size_t pos = 0;
    auto takeLine = [&](std::string_view& line) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        line = text.substr(pos, end - pos);
        pos = end + 1;   // the line end; past the text when there is none
    };
    auto skipOne = [&] {
        if (pos < text.size())
            ++pos;
    };
    while (pos < text.size()) {
        // Header: a type name up to the first space, then the count.
        std::string_view header;
        takeLine(header);
        size_t space = header.find(' ');
        std::string_view typeName = header.substr(0, space);
        int lines = space == std::string_view::npos ? 0 : tolva::text::leadingInt(header.substr(space + 1));
        int type = -1;
        for (int t = 1; t < TSC_ARG_TYPE_COUNT && !typeName.empty(); ++t)
            if (tolva::text::equalsNoCase(typeName, g_TscArgTypeNames[t])) {
                type = t;
                break;
            }
        if (type >= 0)
            g_TscArgNames[type].lastIndex = -1;
        // The header's line end has been taken; the value lines follow at once.
        for (int i = 0; i < lines && pos < text.size(); ++i) {
            std::string_view line;
            takeLine(line);
            // One further character after each value line: the files keep an empty line
            // after a block's last value, which this takes.
            skipOne();
            if (type < 0)
                continue;
            size_t tab = line.find('\t');
            std::string_view name = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
            if (type == TSC_ARG_MUSIC)
                name = name.substr(0, name.find('\t'));
            TscArgNameBlock& block = g_TscArgNames[type];
            // Names past the block's room are read and dropped, so the next header is
            // still found.
            if (block.lastIndex + 1 >= kTscArgNamesPerType)
                continue;
            ++block.lastIndex;
            copyCut(block.names[block.lastIndex], sizeof block.names[0], name);
        }
    }
}

// ---- the live catalogue ------------------------------------------------------------------

TscCommandInfo::TscCommandInfo() : entries(kTscMaxCommands)
{
    std::memset(entries.data(), 0, entries.size() * sizeof(TscCommandEntry));
    next = g_TscCommandInfoList;
    if (next)
        next->prev = this;
    g_TscCommandInfoList = this;
    const std::string modFolder = tolva::model::openModFolder();
    if (g_lastRead.valid && g_lastRead.startFolder == g_StartDirectory && g_lastRead.modFolder == modFolder
        && g_lastRead.editorFile == stampOf(g_StartDirectory, kEditorCatalogueName)
        && g_lastRead.modFile == stampOf(modFolder, kModCatalogueName)) {
        std::copy(g_lastRead.entries.begin(), g_lastRead.entries.end(), entries.begin());
        count = g_lastRead.count;
        m_refusal = g_lastRead.refusal;
    } else {
        Parse();
    }
    ClearTscArgNames();
    if (auto text = tolva::fs::readTextFile(tolva::fs::join(g_StartDirectory, kArgNamesName),
                                            tolva::fs::FileKind::Catalogue))
        ReadTscArgNames(*text);
    else if (tolva::fs::lastReadFailure() == tolva::fs::FileProblem::TooLarge)
        m_refusal += (m_refusal.empty() ? "" : "\n") + tolva::fs::lastRefusalMessage();
}

TscCommandInfo::~TscCommandInfo()
{
    if (prev)
        prev->next = next;
    else if (g_TscCommandInfoList == this)
        g_TscCommandInfoList = next;
    if (next)
        next->prev = prev;
    next = prev = nullptr;
}

void TscCommandInfo::Parse()
{
    count = 0;
    m_refusal.clear();
    // What the files are before they are read: a file that changes while it is read is
    // read again by the next catalogue.
    g_lastRead.valid = false;
    g_lastRead.startFolder = g_StartDirectory;
    g_lastRead.modFolder = tolva::model::openModFolder();
    g_lastRead.editorFile = stampOf(g_lastRead.startFolder, kEditorCatalogueName);
    g_lastRead.modFile = stampOf(g_lastRead.modFolder, kModCatalogueName);
    parseFiles();
    g_lastRead.entries.assign(entries.begin(), entries.begin() + count);
    g_lastRead.count = count;
    g_lastRead.refusal = m_refusal;
    g_lastRead.valid = true;
}

void TscCommandInfo::parseFiles()
{
    std::string text;
    switch (readCatalogueFile(tolva::fs::join(g_StartDirectory, kEditorCatalogueName), kEditorCatalogueName, text,
                              m_refusal)) {
    case ReadResult::Failed:
        return;
    case ReadResult::Missing: {
        size_t length = 0;
        auto data = LoadRcData(kBuiltInCatalogueId, length);
        if (!data) {
            tolva::console::write("ERROR: Failed to open 'TE_TSC_Info.txt' from disk & resources!\n");
            return;
        }
        text.assign(reinterpret_cast<const char*>(data.get()), length);
        break;
    }
    case ReadResult::Read:
        break;
    }
    count = ParseTscCatalogueText(text, entries.data(), kTscMaxCommands, count).count;

    // While no mod is open there is no mod command file to read.
    std::string folder = tolva::model::openModFolder();
    if (folder.empty())
        return;
    // Named by its path: the message must say which mod's file it was. A file that is
    // there but does not open as a file is reported too, or the mod's commands would go
    // missing without a sign.
    const std::string modFile = tolva::fs::join(folder, kModCatalogueName);
    switch (readCatalogueFile(modFile, modFile.c_str(), text, m_refusal)) {
    case ReadResult::Missing:
        if (tolva::fs::exists(modFile))
            tolva::console::printf("ERROR: Failed to open '%s'!\n", modFile.c_str());
        return;
    case ReadResult::Failed:
        return;
    case ReadResult::Read:
        break;
    }
    count = ParseTscCatalogueText(text, entries.data(), kTscMaxCommands, count).count;
}

int TscCommandInfo::FindCommand(std::string_view code) const
{
    for (int i = 0; i < count; ++i)
        if (code == std::string_view(entries[i].code))
            return i;
    return -1;
}

void ReparseAllTscCommandInfo()
{
    // The files are read once; every other live catalogue takes what they gave.
    TscCommandInfo* first = g_TscCommandInfoList;
    if (!first)
        return;
    first->Parse();
    for (TscCommandInfo* info = first->next; info; info = info->next) {
        std::fill(info->entries.begin(), info->entries.end(), TscCommandEntry{});
        std::copy(first->entries.begin(), first->entries.begin() + first->count, info->entries.begin());
        info->count = first->count;
    }
}

int TscCatalogueFileReads() { return g_catalogueFileReads; }

} // namespace tolva::model
