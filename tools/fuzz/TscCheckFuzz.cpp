// libFuzzer target: any text through the script syntax check, the colouring and the event
// search, against the rules of TscCheckOracle.h.
#include "model/EditorSettings.h"
#include "model/TscCommandInfo.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"
#include "tools/fuzz/TscCheckOracle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tolva::tools;
using namespace tolva::model;

// Scripts of the game's own length run to tens of kilobytes.
TOLVA_FUZZ_MAX_LEN(128u << 10)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<TscCommandInfo> catalogue = [] {
        tolva::console::Capture quiet;   // no catalogue file here: the oracle's own is parsed below
        auto info = std::make_unique<TscCommandInfo>();
        info->count = tolva::model::ParseTscCatalogueText(tscoracle::kCatalogue, info->entries.data(), tolva::model::kTscMaxCommands, 0).count;
        return info;
    }();
    const std::string broken =
        tscoracle::checkAll(std::string_view(reinterpret_cast<const char*>(data), size), *catalogue);
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
