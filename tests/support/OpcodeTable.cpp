/*
 * Joins a header line, the given rows and NOP filler rows into one text, with every line ended by
 * lineEnd.
 */
#include "tests/support/OpcodeTable.h"

const char* const kNopOpcodeRow = "144 90 NOP 0 100 0 0 0 0 0 0 0 ......... NOP\tNo operation.";

std::string opcodeTableText(const std::vector<std::string>& rows, int rowCount, const char* lineEnd)
{
    std::string text = std::string("opcode token mnemonic modrm reg operands switch further flags text") + lineEnd;
    int written = 0;
    for (const std::string& row : rows) {
        text += row + lineEnd;
        ++written;
    }
    // Filler rows are added only while fewer than rowCount rows have been written.
    for (; written < rowCount; ++written)
        text += std::string(kNopOpcodeRow) + lineEnd;
    return text;
}
