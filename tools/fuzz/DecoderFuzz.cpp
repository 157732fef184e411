// libFuzzer target: any bytes measured as code against our opcode table, and read as an
// opcode table of their own. An instruction's length does not depend on the bytes after
// it: cut right after it, it measures the same, cut one byte shorter, it does not fit. The
// buffer measure is the sum of the instructions measured one after another. A table that
// reads has every row and every field in range; one that does not keeps the table before.
#include "modhost/X86Disassembler.h"
#include "platform/console.h"
#include "tools/fuzz/FuzzSupport.h"
#include "tools/SampleOpcodes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace tolva::tools;

// The opcode table is about 30 KB.
TOLVA_FUZZ_MAX_LEN(128u << 10)

using tolva::modhost::X86Disassembler;

namespace {
void fail(const char* what, size_t at = 0)
{
    std::fprintf(stderr, "%s (at byte %zu)\n", what, at);
    std::abort();
}

void checkMeasures(const X86Disassembler& table, std::span<const uint8_t> code)
{
    std::string out;
    const int whole = table.MeasureBuffer(code, out);
    if (whole < 0 || size_t(whole) > code.size())
        fail("the buffer measure is beyond the buffer");
    size_t at = 0;
    while (at < code.size()) {
        int row = -1;
        const int n = table.MeasureInstruction(code.subspan(at), &row);
        if (n < 0)
            break;
        if (n == 0 || size_t(n) > code.size() - at)
            fail("an instruction of no length or beyond the code", at);
        if (row < 0 || size_t(row) >= table.Rows().size())
            fail("an instruction measured by no row", at);
        if (table.MeasureInstruction(code.subspan(at, size_t(n))) != n)
            fail("an instruction cut right after itself measures otherwise", at);
        if (table.MeasureInstruction(code.subspan(at, size_t(n) - 1)) != -1)
            fail("an instruction cut one byte short still fits", at);
        at += size_t(n);
    }
    if (at != size_t(whole))
        fail("the buffer measure is not the sum of its instructions", at);
}

void checkRows(const X86Disassembler& table)
{
    if (table.Rows().size() != size_t(tolva::modhost::kOpcodeRowCount))
        fail("a table that reads without its rows");
    for (const tolva::modhost::OpcodeRow& r : table.Rows()) {
        if (r.twoByte > 1 || (r.regField > 7 && r.regField != tolva::modhost::kAnyRegField))
            fail("a row's escape or reg field out of range");
        for (uint8_t k : r.operands)
            if (k >= tolva::modhost::kOperandKindCount)
                fail("a row's operand kind out of range");
        if (!memchr(r.mnemonic, 0, sizeof r.mnemonic) || !memchr(r.description, 0, sizeof r.description) ||
            !memchr(r.text, 0, sizeof r.text))
            fail("a row's text fills its field without an end");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    static const X86Disassembler table = [] {
        X86Disassembler d;
        d.ParseOpcodeTable(sample::opcodeTable());
        return d;
    }();
    std::span<const uint8_t> code(data, size);
    checkMeasures(table, code);
    // Every start within the first bytes: a cut, a prefix run or an escape at each place.
    for (size_t at = 1; at < size && at < 64; ++at)
        checkMeasures(table, code.subspan(at, std::min<size_t>(size - at, 32)));

    X86Disassembler own = table;
    if (own.ParseOpcodeTable(std::string_view(reinterpret_cast<const char*>(data), size))) {
        checkRows(own);
        checkMeasures(own, code);
    } else if (own.Rows().size() != table.Rows().size() ||
               std::memcmp(own.Rows().data(), table.Rows().data(), table.Rows().size() * sizeof(table.Rows()[0])) != 0) {
        fail("a table that does not read changed the table loaded before");
    }
    return 0;
}
