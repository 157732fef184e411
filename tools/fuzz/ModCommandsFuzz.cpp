// libFuzzer target: a mod's own command file (TE_Commands.txt) read after the editor's
// catalogue, as opening a mod reads it, and a script checked against the combined
// catalogue. The input is the command file, a NUL byte, then the script. The catalogue
// must hold the editor's commands followed by one entry per command line of the mod's file
// (up to the table's size), each entry as its line says (code, kind, argument count and
// types); the script's syntax check, colouring and event search must keep the rules of
// TscCheckOracle.h against it.
#include "model/EditorSettings.h"
#include "model/ModConfigResource.h"
#include "model/OpenModSource.h"
#include "model/TscCommandInfo.h"
#include "platform/console.h"
#include "platform/text.h"
#include "tools/fuzz/FuzzSupport.h"
#include "tools/fuzz/TscCheckOracle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace tolva::tools;
using namespace tolva::model;

namespace {

[[noreturn]] void broken(const std::string& rule)
{
    std::fprintf(stderr, "mod commands: %s\n", rule.c_str());
    std::abort();
}

// The command lines of a catalogue text read plainly: CRs dropped, LF-ended lines that
// start with "<".
std::vector<std::string> commandLines(std::string_view text)
{
    std::string plain;
    for (char c : text)
        if (c != '\r')
            plain += c;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < plain.size()) {
        size_t end = plain.find('\n', at);
        if (end == std::string::npos)
            end = plain.size();
        if (plain[at] == '<')
            lines.push_back(plain.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string field(const std::string& line, int n)
{
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = line.find('\t', at);
        if (at == std::string::npos)
            return {};
        ++at;
    }
    return line.substr(at, line.find('\t', at) - at);
}

void expectEntry(const TscCommandEntry& e, const std::string& line)
{
    const std::string code = field(line, 0).substr(0, 4);
    if (std::string(e.code, strnlen(e.code, sizeof e.code)) != code)
        broken("an entry's code is not its line's");
    if (e.kind != tolva::text::leadingInt(field(line, 1)) ||
        e.inspectDlgIdx != tolva::text::leadingInt(field(line, 2)))
        broken("an entry's kind or dialog is not its line's");
    const int count = std::clamp(tolva::text::leadingInt(field(line, 3)), 0, tolva::model::kTscMaxArgs);
    if (e.argCount != count)
        broken("an entry's argument count is not its line's");
    const std::string types = field(line, 4);
    for (int i = 0; i < tolva::model::kTscMaxArgs; ++i) {
        const TscArgType expected =
            size_t(i) < types.size() ? tolva::model::TscArgTypeFromLetter(types[size_t(i)]) : TSC_ARG_NONE;
        if (e.argTypes[i] != expected)
            broken("an entry's argument types are not its line's");
    }
    if (strnlen(e.shortName, sizeof e.shortName) == sizeof e.shortName ||
        strnlen(e.description, sizeof e.description) == sizeof e.description)
        broken("an entry's name or description is not ended");
}

struct Setup {
    std::string mod, start;
    ModConfigResource config;
    std::unique_ptr<TscCommandInfo> catalogue;
    int editorCount = 0;
    Setup() : mod(fuzz::scratchFolder("commands-mod")), start(fuzz::scratchFolder("commands-start"))
    {
        // The editor's catalogue from the start folder, as an installed editor reads it.
        fuzz::writeFile(start + "/TE_TSC_Info.txt", reinterpret_cast<const uint8_t*>(tscoracle::kCatalogue),
                        std::strlen(tscoracle::kCatalogue));
        g_StartDirectory = start;
        config.path = mod;
        tolva::model::setOpenModSource([this] { return &config; });
        tolva::console::Capture quiet;
        catalogue = std::make_unique<TscCommandInfo>();
        editorCount = catalogue->count;
        if (editorCount <= 0)
            broken("the editor's catalogue is empty");
    }
};

} // namespace

TOLVA_FUZZ_MAX_LEN(64u << 10)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    tolva::console::Capture quiet; // the reader's lines would flood the run
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string_view commands = input.substr(0, cut);
    const std::string_view script = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    fuzz::writeFile(setup.mod + "/TE_Commands.txt", reinterpret_cast<const uint8_t*>(commands.data()),
                    commands.size());

    ReparseAllTscCommandInfo();
    const TscCommandInfo& catalogue = *setup.catalogue;
    const std::vector<std::string> lines = commandLines(commands);
    const int room = tolva::model::kTscMaxCommands - setup.editorCount;
    const int expected = setup.editorCount + std::min(int(lines.size()), room);
    if (catalogue.count != expected)
        broken("the catalogue holds " + std::to_string(catalogue.count) + " entries, not " +
               std::to_string(expected));
    for (int i = setup.editorCount; i < catalogue.count; ++i)
        expectEntry(catalogue.entries[size_t(i)], lines[size_t(i - setup.editorCount)]);

    const std::string fault = tscoracle::checkAll(script, catalogue);
    if (!fault.empty())
        broken(fault);
    return 0;
}
