// libFuzzer target: any bytes as the text of an event script, saved as the script editor
// saves it (.tsc) and read back as every reader reads one. The file holds as many bytes as
// the text; its middle byte is the text's own, and every other byte is the text's plus
// that middle byte (modulo 256). It reads back to the very text, and decoding and encoding
// in place give what the copying forms give.
#include "model/TscFile.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

using namespace tolva::tools;
using namespace tolva::model;

// Scripts of the game's own length run to tens of kilobytes; the editor reads ones up to
// its script limit, and refuses longer ones.
TOLVA_FUZZ_MAX_LEN((1u << 20) + 4096)

namespace {
// A script of the longest length the editor reads.
fuzz::GeneratedSeeds longScript()
{
    std::string text;
    // GCC 12 takes the inlined string concatenation for an overlapping copy; it copies into new room.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int event = 0; text.size() < (1u << 20); ++event)
        text += "#" + std::to_string(1000 + event % 9000) + "\r\n<MSG<FAC0001A line of the event.<NOD<CLR<END\r\n";
#pragma GCC diagnostic pop
    text.resize(tolva::fs::sizeLimit(tolva::fs::FileKind::Script).maxBytes);
    return {{"longest_script.txt", std::vector<uint8_t>(text.begin(), text.end())}};
}
} // namespace

TOLVA_FUZZ_GENERATED_SEEDS(longScript)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::InputCost cost(size, {.fixedBytes = 16u << 20, .bytesPerByte = 16});
    tolva::console::Capture quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::scratchFile(nullptr, 0, ".tsc");
    if (!SaveTscFile(path, text, false))
        fuzz::fail("a script does not save");
    std::ifstream in(path, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stored.size() != text.size())
        fuzz::fail("the saved script holds another count of bytes");
    const size_t middle = text.size() / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t key = uint8_t(text[middle]);
        const uint8_t expected = i == middle ? key : uint8_t(uint8_t(text[i]) + key);
        if (uint8_t(stored[i]) != expected)
            fuzz::fail("a saved byte is not the text's shifted by the middle byte");
    }
    std::string read;
    const bool readable = text.size() <= tolva::fs::sizeLimit(tolva::fs::FileKind::Script).maxBytes;
    if (LoadTscFile(path, read) != readable)
        fuzz::fail(readable ? "a saved script does not read" : "a script past the limit reads");
    if (readable && read != text)
        fuzz::fail("a saved script reads back to another text");
    std::string inPlace = text;
    EncodeTscInPlace(inPlace);
    if (inPlace != stored || EncodeTsc(text) != stored)
        fuzz::fail("encoding in place or as a copy gives other bytes");
    DecodeTscInPlace(inPlace);
    if (inPlace != text || DecodeTsc(stored) != text)
        fuzz::fail("decoding in place or as a copy gives another text");
    return 0;
}
