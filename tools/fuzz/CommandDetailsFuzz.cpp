// libFuzzer target: the script editor's details pane describing commands of a mod's
// catalogue at their places in a script, with the names of a mod. The input is three parts
// (see fuzz::splitParts): a mod file, catalogue lines (a mod's TE_Commands.txt) and a
// script; one more byte picks the map whose tileset the tile slots show. The insert
// template follows the argument count; a command described alone has no slots; at most
// three slots, a length that covers only arguments standing whole in the text, and a tile
// picture only for a tileset name that is a plain file name.
#include "script/ScriptDetails.h"

#include "model/ModFile.h"
#include "model/NpcNameTable.h"
#include "model/TscCommandInfo.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tolva::tools;
using namespace tolva::model;

TOLVA_FUZZ_MAX_LEN(256u << 10)

namespace {
void fail(const char* what, const TscCommandEntry& entry, int at)
{
    std::fprintf(stderr, "%s (%.4s at %d)\n", what, entry.code, at);
    std::abort();
}

void check(const TscCommandEntry& entry, std::string_view text, int at, const tolva::script::DetailsContext& context)
{
    const tolva::script::CommandDetails d = tolva::script::DescribeCommand(entry, text, at, context);
    const int args = std::clamp(entry.argCount, 0, tolva::model::kTscMaxArgs);
    const size_t code = strnlen(entry.code, sizeof entry.code);
    if (d.insertTemplate.size() != code + 4 * size_t(args) + size_t(std::max(args - 1, 0)) ||
        d.insertTemplate.compare(0, code, entry.code, code) != 0)
        fail("the insert template does not follow the command", entry, at);
    if (at == -1) {
        if (!d.argSlots.empty() || d.commandLength != 0)
            fail("a command described alone has slots", entry, at);
        return;
    }
    if (d.argSlots.size() > 3)
        fail("more than three slots", entry, at);
    if (d.commandLength < 3 || (d.commandLength - 3) % 5 != 0)
        fail("a command length not of whole arguments", entry, at);
    const int standing = (d.commandLength - 3) / 5;
    if (standing > 0 && size_t(at) + 5 * size_t(standing) - 1 > text.size())
        fail("a command length past the end of the text", entry, at);
    const std::string folder = context.mod ? context.mod->path : std::string();
    for (const tolva::script::ArgumentSlot& slot : d.argSlots)
        if (slot.pictureShown) {
            const std::string& sheet = slot.picture.sheet;
            if (sheet.compare(0, folder.size(), folder) != 0)
                fail("a slot's picture outside the mod", entry, at);
            const std::string rest = sheet.substr(folder.size());
            const bool tileset = rest.rfind("/Stage/Prt", 0) == 0 && rest.size() >= 14 &&
                                 rest.compare(rest.size() - 4, 4, ".png") == 0 &&
                                 rest.find_first_of("/\\", 10) == std::string::npos;
            if (!tileset && rest != "/Face.png" && rest != "/ArmsImage.png" && rest != "/ItemImage.png")
                fail("a slot's picture by a path that leaves the mod's picture files", entry, at);
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    const std::vector<std::string_view> parts = fuzz::splitParts(data, size, 3);
    const std::string_view modBytes = parts[0], lines = parts[1], text = parts[2];

    auto mod = std::make_unique<ModConfigResource>();
    const bool modOk =
        tolva::model::ParseModFile({reinterpret_cast<const uint8_t*>(modBytes.data()), modBytes.size()},
                                   "/nonexistent-tolva-fuzz", *mod) == tolva::model::ModFileStatus::Ok;
    std::unique_ptr<NpcNameTable> names;
    tolva::script::DetailsContext context;
    if (modOk) {
        names = std::make_unique<NpcNameTable>(*mod);
        context.mod = mod.get();
        context.npcNames = names.get();
        context.mapIndex = size > 0 ? int(data[size - 1]) % (int(mod->mapCount()) + 1) - 1 : -1;
        context.soundCount = 100;
    }

    std::vector<TscCommandEntry> entries(16);
    const int count = tolva::model::ParseTscCatalogueText(lines, entries.data(), int(entries.size()), 0).count;
    for (int i = 0; i < count; ++i) {
        const TscCommandEntry& entry = entries[size_t(i)];
        check(entry, text, -1, context);
        const std::string_view code(entry.code, strnlen(entry.code, sizeof entry.code));
        if (code.empty())
            continue;
        int found = 0;
        for (size_t at = text.find(code); at != std::string_view::npos && found < 64; at = text.find(code, at + 1)) {
            check(entry, text, int(at + 4), context);
            ++found;
        }
        // And places where no such command stands: the caret may be anywhere.
        check(entry, text, int(text.size()), context);
        check(entry, text, int(text.size() / 2), context);
    }
    return 0;
}
