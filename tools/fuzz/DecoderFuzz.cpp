// libFuzzer target: any bytes measured as code against our opcode table, and read as an
// opcode table of their own.
#include "modhost/InstructionDecoder.h"
#include "platform/console.h"
#include "tools/SampleOpcodes.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    static const tolva::modhost::X86Disassembler table = [] {
        tolva::modhost::X86Disassembler d;
        d.ParseOpcodeTable(sample::opcodeTable());
        return d;
    }();
    std::span<const uint8_t> code(data, size);
    std::string out;
    table.MeasureBuffer(code, out);
    // Every start within the first bytes: a cut, a prefix run or an escape at each place.
    for (size_t at = 0; at < size && at < 64; ++at)
        table.MeasureInstruction(code.subspan(at));

    tolva::modhost::X86Disassembler own;
    if (own.ParseOpcodeTable(std::string_view(reinterpret_cast<const char*>(data), size)))
        own.MeasureBuffer(code, out);
    return 0;
}
