#pragma once
// The opcode table "TE_Opcodes.txt" of the sample game folder, for the instruction decoder.
#include <string>

namespace tolva::tools {

namespace sample {

// A header line and one row per 32-bit x86 instruction form we describe.
std::string opcodeTable();

} // namespace sample

} // namespace tolva::tools
