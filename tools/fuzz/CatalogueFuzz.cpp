// libFuzzer target: any text through the script command catalogue parser and the
// argument-name reader. Every command line (a line that starts with "<", CRs ignored) fills
// one entry, in order, as that line alone fills it, up to the table's size; the text read
// in two pieces cut at a line end (the editor's catalogue, then a mod's) gives the same
// table; every field of an entry and every value name ends inside its field.
#include "model/TscCommandInfo.h"

#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace tolva::model;

// A full catalogue, with the descriptions of its 300 and more commands, runs far past
// 4096 bytes; a table that overflows its 512 entries longer still.
TOLVA_FUZZ_MAX_LEN(128u << 10)

namespace {
void fail(const char* what, size_t at = 0)
{
    std::fprintf(stderr, "%s (entry %zu)\n", what, at);
    std::abort();
}

bool ends(const char* field, size_t size)
{
    return std::memchr(field, 0, size) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the readers' ERROR lines would flood the run
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    std::string text;
    for (char c : raw)
        if (c != '\r')
            text += c;
    std::vector<std::string_view> commandLines;
    std::vector<size_t> lineEnds;   // after each '\n'
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        if (text[pos] == '<')
            commandLines.push_back(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        lineEnds.push_back(std::min(pos, text.size()));
    }

    static std::vector<TscCommandEntry> entries(kTscMaxCommands), pieces(kTscMaxCommands);
    std::memset(entries.data(), 0xA5, entries.size() * sizeof entries[0]);
    const TscCatalogueParseResult whole = ParseTscCatalogueText(raw, entries.data(), kTscMaxCommands, 0);
    const size_t expected = std::min(commandLines.size(), size_t(kTscMaxCommands));
    if (whole.count != int(expected) || whole.skippedRest != (commandLines.size() > size_t(kTscMaxCommands)))
        fail("the entries filled are not the text's command lines", size_t(whole.count));
    TscCommandEntry alone;
    for (size_t i = 0; i < expected; ++i) {
        const TscCommandEntry& e = entries[i];
        ParseTscCommandLine(commandLines[i], alone);
        if (std::memcmp(&alone, &e, sizeof e) != 0)
            fail("an entry differs from the one its line alone fills", i);
        if (!ends(e.code, sizeof e.code) || std::strlen(e.code) > 4 || !ends(e.shortName, sizeof e.shortName) ||
            !ends(e.description, sizeof e.description))
            fail("an entry's text runs past its field", i);
        if (e.argCount < 0 || e.argCount > kTscMaxArgs)
            fail("an entry's argument count out of 0..32", i);
        for (TscArgType t : e.argTypes)
            if (t >= TSC_ARG_TYPE_COUNT)
                fail("an entry's argument type out of range", i);
    }

    // The same text in two pieces, cut at a line end taken from the input.
    if (!lineEnds.empty()) {
        const size_t cut = lineEnds[size_t(data[0]) % lineEnds.size()];
        std::memset(pieces.data(), 0xA5, pieces.size() * sizeof pieces[0]);
        const std::string_view all(text);
        const TscCatalogueParseResult first = ParseTscCatalogueText(all.substr(0, cut), pieces.data(), kTscMaxCommands, 0);
        const TscCatalogueParseResult second =
            ParseTscCatalogueText(all.substr(cut), pieces.data(), kTscMaxCommands, first.count);
        if (second.count != whole.count ||
            std::memcmp(pieces.data(), entries.data(), size_t(whole.count) * sizeof entries[0]) != 0)
            fail("the text read in two pieces gives another table", size_t(second.count));
    }

    ClearTscArgNames();
    ReadTscArgNames(raw);
    for (int t = 0; t < TSC_ARG_TYPE_COUNT; ++t) {
        const TscArgNameBlock& block = g_TscArgNames[t];
        if (block.lastIndex < -1 || block.lastIndex >= kTscArgNamesPerType)
            fail("a value-name block's last index out of range", size_t(t));
        for (const auto& name : block.names)
            if (!ends(name, sizeof name))
                fail("a value name runs past its field", size_t(t));
    }
    return 0;
}
