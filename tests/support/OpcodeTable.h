#pragma once
// Opcode tables for the instruction decoder's tests: a header line, the given rows, then
// copies of a harmless row up to the row count the decoder reads (the first match wins, so
// the copies change nothing).
#include <string>
#include <vector>

std::string opcodeTableText(const std::vector<std::string>& rows, int rowCount = 343,
                            const char* lineEnd = "\n");

// A row for NOP (0x90, no ModRM, no operands).
extern const char* const kNopOpcodeRow;
