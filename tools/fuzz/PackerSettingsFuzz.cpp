// libFuzzer target: any bytes as a mod's ModPacker.cfg, read as the packing utility reads
// it (at most the file size it takes, over its defaults). The settings must be the file's
// own (its path bytes and option bytes) when the file holds a whole path of an allowed
// length, else the defaults untouched; settings that were read must write and read again
// to the same fields.
#include "model/PackerSettings.h"
#include "platform/fs.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tolva::tools;
using namespace tolva::model;

namespace {

[[noreturn]] void broken(const char* rule)
{
    std::fprintf(stderr, "packer settings: %s\n", rule);
    std::abort();
}

bool same(const PackerSettings& a, const PackerSettings& b)
{
    return a.outputPath == b.outputPath && a.includeDebug == b.includeDebug &&
           a.includeUncompiled == b.includeUncompiled;
}

} // namespace

// Past the largest file the reader takes, so that the size limit is reached.
TOLVA_FUZZ_MAX_LEN(tolva::model::kPackerSettingsMaxBytes + 64)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PackerSettings defaults{"/mod/OUT/", true, false};
    const std::string path = fuzz::scratchFile(data, size, ".cfg");
    const std::optional<std::vector<uint8_t>> bytes =
        tolva::fs::readFile(path, tolva::model::kPackerSettingsMaxBytes);
    if (bytes.has_value() != (size <= tolva::model::kPackerSettingsMaxBytes))
        broken("the file size limit is not the reader's");
    if (!bytes)
        return 0;
    const PackerSettings read = tolva::model::DecodePackerSettings(*bytes, defaults);

    // The plain reading: a path of at most 259 bytes, with both option bytes after it.
    const size_t length = size >= 6 ? size_t(data[4]) | size_t(data[5]) << 8 : 0;
    const bool whole = size >= 6 && length <= tolva::model::kPackerMaxPath && 6 + length + 2 <= size;
    if (!whole) {
        if (!same(read, defaults))
            broken("a file without a whole path changed the defaults");
        return 0;
    }
    if (read.outputPath != std::string(reinterpret_cast<const char*>(data) + 6, length) ||
        read.includeDebug != (data[6 + length] != 0) || read.includeUncompiled != (data[7 + length] != 0))
        broken("the settings are not the file's");

    const std::optional<std::string> written = tolva::model::EncodePackerSettings(read);
    if (!written)
        broken("settings that were read do not write");
    const PackerSettings again = tolva::model::DecodePackerSettings(
        {reinterpret_cast<const uint8_t*>(written->data()), written->size()}, PackerSettings{});
    if (!same(read, again))
        broken("written settings read back otherwise");
    return 0;
}
