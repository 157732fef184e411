// libFuzzer target: any text through the script command catalogue parser and the
// argument-name reader.
#include "model/TscCommandInfo.h"

#include "platform/console.h"

#include <cstdint>
#include <string_view>
#include <vector>

using namespace tolva::model;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the readers' ERROR lines would flood the run
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<TscCommandEntry> entries(tolva::model::kTscMaxCommands);
    tolva::model::ParseTscCatalogueText(text, entries.data(), static_cast<int>(entries.size()), 0);
    tolva::model::ReadTscArgNames(text);
    return 0;
}
